// The fade of a secondary window and its close rule: opacity from 5 up to
// 255 when it opens, down again when it ends, and a close request refused
// until that fade-out has run to its end.
#pragma once

#include "fade/fade.h"

class QCloseEvent;
class QTimer;
class QWidget;

namespace lexor::kit {

// A window keeps one Fader, connects its timer to the window's tick handler
// and hands it every fade step:
//
//     TOptions::TOptions() : fader_(this, fadeState(), kCloseStart)
//     {
//         FadeTimer = fader_.timer();
//         ConnectGuarded(FadeTimer, &QTimer::timeout, this, &TOptions::FadeTimerTimer);
//         ...
//     }
//     void TOptions::FormCreate()  { fader_.begin(); ... }
//     void TOptions::FadeTimerTimer() { fader_.tick(); }
//     void TOptions::CancelButtonClick() { fader_.fadeOut(kCommandStart); }
//     void TOptions::closeEvent(QCloseEvent* e) { fader_.closeEvent(e); }
//
// The fade values stay with the window class (one window of a class at a
// time), so `state` refers to them; each begin() sets them afresh.
// One step per frame of a 60 Hz screen: the 25 steps of a fade take about
// 0.4 s, long enough to be seen (at 1 ms they were over in two frames).
inline constexpr int kFadeStepMs = 16;

class Fader {
public:
    // Makes the window's timer: a child named "FadeTimer", kFadeStepMs, left
    // for the window to connect. A refused close request fades out from
    // `closeStart`.
    Fader(QWidget* window, fade::State state, int closeStart);
    Fader(const Fader&) = delete;
    Fader& operator=(const Fader&) = delete;

    QTimer* timer() const { return timer_; }

    // At creation: MayClose false, opacity 5, fading in, timer on.
    void begin();
    // One timer tick: the next opacity, the end of the fade-in, or the close
    // at the end of the fade-out.
    void tick();
    // A command that ends the window: fade out from `from`; the window
    // closes at the end of it.
    void fadeOut(int from);
    // The close rule, for the window's closeEvent: the event passes once the
    // fade-out has run; otherwise it is refused and the fade-out starts. The
    // event is refused before the rule runs, so a failure keeps the window.
    void closeEvent(QCloseEvent* event);

private:
    QWidget* window_;
    QTimer* timer_;
    fade::State state_;
    int closeStart_;
};

// The window's opacity as 0..255.
int WindowAlpha(const QWidget* window);

}  // namespace lexor::kit
