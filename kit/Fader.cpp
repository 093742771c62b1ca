/*
 * Fades a window by changing its opacity from a repeating timer. begin and fadeOut start that
 * timer, and tick applies whatever the shared fade state decides: a new alpha, a stop, or a close.
 * A close request is held back, with the timer running, until the state lets it through.
 */
#include "kit/Fader.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>

#include "kit/ErrorReport.h"

namespace lexor::kit {

namespace {
void applyAlpha(QWidget* window, int alpha)
{
    window->setWindowOpacity(alpha / 255.0);
    // An opacity change from a timer tick can sit unsent until the next
    // window-system event; an update makes it go out now.
    window->update();
}
}  // namespace

Fader::Fader(QWidget* window, fade::State state, int closeStart)
    : window_(window), timer_(new QTimer(window)), state_(state), closeStart_(closeStart)
{
    timer_->setObjectName(QStringLiteral("FadeTimer"));
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(kFadeStepMs);
}

void Fader::begin()
{
    applyAlpha(window_, fade::start(state_));
    timer_->start();
}

void Fader::tick()
{
    const fade::TickResult r = fade::tick(state_);
    switch (r.action) {
    case fade::Action::Apply:
        applyAlpha(window_, r.alpha);
        break;
    case fade::Action::StopTimer:
        timer_->stop();
        break;
    case fade::Action::Close:
        window_->close();
        break;
    }
}

void Fader::fadeOut(int from)
{
    fade::fadeOut(state_, from);
    timer_->start();
}

void Fader::closeEvent(QCloseEvent* event)
{
    // Refused first, so the window closes only when closeRequest returns true.
    event->ignore();
    Guarded([&] {
        if (fade::closeRequest(state_, closeStart_))
            event->accept();
        else
            timer_->start();
    });
}

// Rounded because 128 / 255.0 * 255.0 may land just under 128, which a plain cast would cut to
// 127.
int WindowAlpha(const QWidget* window) { return static_cast<int>(std::lround(window->windowOpacity() * 255.0)); }

}  // namespace lexor::kit
