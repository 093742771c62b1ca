#include "about/Fade.h"

#include <QTimer>
#include <QWidget>
#include <cmath>

namespace lexor::ui {

namespace {
void applyAlpha(QWidget* window, int alpha)
{
    window->setWindowOpacity(alpha / 255.0);
    // An opacity change from a timer tick can sit unsent until the next
    // window-system event; an update makes it go out now.
    window->update();
}
}  // namespace

void FadeBegin(QWidget* window, QTimer* timer, fade::State state)
{
    applyAlpha(window, fade::start(state));
    timer->start();
}

void FadeTick(QWidget* window, QTimer* timer, fade::State state)
{
    const fade::TickResult r = fade::tick(state);
    switch (r.action) {
    case fade::Action::Apply:
        applyAlpha(window, r.alpha);
        break;
    case fade::Action::StopTimer:
        timer->stop();
        break;
    case fade::Action::Close:
        window->close();
        break;
    }
}

void FadeOutFrom(QTimer* timer, fade::State state, int from)
{
    fade::fadeOut(state, from);
    timer->start();
}

bool FadeCloseRequest(QTimer* timer, fade::State state, int closeStart)
{
    if (fade::closeRequest(state, closeStart))
        return true;
    timer->start();
    return false;
}

int WindowAlpha(const QWidget* window)
{
    return static_cast<int>(std::lround(window->windowOpacity() * 255.0));
}

}  // namespace lexor::ui
