/*
 * Fades a window in and out on a timer, and holds back its closing until the fade allows it. Each
 * tick asks fade::tick() for one action: set an opacity, stop the timer or close the window. A
 * close refused by closeEvent() starts the timer, and a later tick may close the window again.
 */
#include "ui/Fader.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "ui/ErrorReport.h"

namespace lexor::ui {

namespace {
// Maps alpha 0..255 to Qt's 0.0..1.0: 51 becomes 0.2.
void applyAlpha(QWidget* window, int alpha)
{
    window->setWindowOpacity(alpha / 255.0);
    // An opacity change from a timer tick can sit unsent until the next
    // window-system event; an update makes it go out now.
    window->update();
}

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

}  // namespace

Fader::Fader(QWidget* window, fade::State state, int closeStart)
    : window_(window), timer_(new QTimer(window)), state_(state), closeStart_(closeStart)
{
    timer_->setObjectName(QStringLiteral("FadeTimer"));
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kFadeStepMs);
    // With the window as context, the connection ends when the window is destroyed.
    ConnectGuarded(timer_, &QTimer::timeout, window, [this] { tick(); });
}

void Fader::begin() { FadeBegin(window_, timer_, state_); }

void Fader::tick() { FadeTick(window_, timer_, state_); }

void Fader::fadeOut(int from) { FadeOutFrom(timer_, state_, from); }

void Fader::closeEvent(QCloseEvent* event)
{
    // Refused first, so an exception before accept() leaves the window open.
    event->ignore();
    Guarded([&] {
        if (FadeCloseRequest(timer_, state_, closeStart_))
            event->accept();
    });
}

int WindowAlpha(const QWidget* window)
{
    // Undoes applyAlpha(). Rounding matters: a stored 127.999 must give 128, not 127.
    return static_cast<int>(std::lround(window->windowOpacity() * 255.0));
}

}  // namespace lexor::ui
