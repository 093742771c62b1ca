#include "cycle/cyclestate.h"

#include <algorithm>

namespace lexor::cycle {

namespace {

bool shown(State s) { return s == State::WordShown || s == State::WholeShown; }

Step step(Cycle next, Timer timer, int ms = 0, Action action = Action::None) { return Step{next, timer, ms, action}; }

Step stay(const Cycle& now) { return step(now, Timer::Same); }

// A full interval from now, or nothing while paused or a window is open.
Step resume(Cycle c, const Options& o)
{
    if (c.windows > 0) {
        c.state = State::WindowOpen;
        return step(c, Timer::None);
    }
    if (c.paused) {
        c.state = State::Paused;
        return step(c, Timer::None);
    }
    c.state = State::Waiting;
    return step(c, Timer::Main, o.intervalMs);
}

// The user can see a word: the next entry, or the interval again when the
// dictionary has none.
Step showNext(Cycle c, const Options& o)
{
    if (!o.hasWords) {
        c.state = State::Waiting;
        return step(c, Timer::Main, o.intervalMs);
    }
    if (o.revealMs > 0) {
        c.state = State::WordShown;
        return step(c, Timer::Reveal, o.revealMs, Action::ShowWord);
    }
    c.state = State::WholeShown;
    return step(c, Timer::Hide, o.delayMs, Action::ShowWord);
}

}  // namespace

Step decide(const Cycle& now, Event event, const Options& o)
{
    Cycle c = now;
    const bool ticking = now.state == State::Waiting || now.state == State::QuietRetry;
    switch (event) {
    case Event::Start:
        return now.state == State::Off ? resume(c, o) : stay(now);

    case Event::End:
        c.state = State::Off;
        return step(c, Timer::None);

    case Event::Tick:
        // Only a waiting cycle shows; a tick anywhere else is a late one.
        if (!ticking)
            return stay(now);
        // Neither shown nor used up while the look is under way.
        if (o.quietWhenBusy)
            return step(c, Timer::None, 0, Action::LookQuiet);
        return showNext(c, o);

    case Event::QuietBusy:
        if (!ticking)
            return stay(now);
        c.state = State::QuietRetry;
        return step(c, Timer::Main, kQuietRetryMs);

    case Event::QuietFree:
        return ticking ? showNext(c, o) : stay(now);

    case Event::Reveal:
        if (now.state != State::WordShown)
            return stay(now);
        // The Delay counts from the reveal: the translation stays its time.
        c.state = State::WholeShown;
        return step(c, Timer::Hide, o.delayMs, Action::ShowWhole);

    case Event::Hide:
    case Event::Answer: {
        if (!shown(now.state))
            return stay(now);
        Step s = resume(c, o);
        s.action = Action::HideWord;
        return s;
    }

    case Event::PauseOn:
        c.paused = true;
        // A word on screen finishes its time; a window keeps the cycle still.
        if (ticking) {
            c.state = State::Paused;
            return step(c, Timer::None);
        }
        return stay(c);

    case Event::PauseOff:
        c.paused = false;
        // A full interval from now, also when a retry was due; a word on
        // screen or an open window starts the cycle itself when it goes.
        return now.state == State::Paused ? resume(c, o) : stay(c);

    case Event::WindowOpened: {
        ++c.windows;
        if (now.state == State::Off)
            return stay(c);
        c.state = State::WindowOpen;
        return step(c, Timer::None, 0, shown(now.state) ? Action::HideWord : Action::None);
    }

    case Event::WindowClosed:
        c.windows = std::max(0, c.windows - 1);
        // The user was at the desk: a pending quiet retry is over, and the
        // next word comes a full interval after the last window closed.
        return now.state == State::WindowOpen ? resume(c, o) : stay(c);

    case Event::OptionsReloaded:
        // The interval under way starts again at its new length, and a
        // pending quiet retry ends; anything else goes on as it was.
        return ticking ? resume(c, o) : stay(now);
    }
    return stay(now);
}

Step WordCycle::handle(Event event)
{
    const Step s = decide(now_, event, options_);
    now_ = s.next;
    return s;
}

}  // namespace lexor::cycle
