#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cycle/cyclestate.h"

using namespace lexor::cycle;

namespace {

const char* name(State s)
{
    switch (s) {
    case State::Off:
        return "Off";
    case State::Waiting:
        return "Waiting";
    case State::QuietRetry:
        return "QuietRetry";
    case State::WordShown:
        return "WordShown";
    case State::WholeShown:
        return "WholeShown";
    case State::Paused:
        return "Paused";
    case State::WindowOpen:
        return "WindowOpen";
    }
    return "?";
}

std::string describe(const Step& s)
{
    static const char* timers[] = {"Same", "None", "Main", "Reveal", "Hide"};
    static const char* actions[] = {"None", "LookQuiet", "ShowWord", "ShowWhole", "HideWord"};
    return std::string(name(s.next.state)) + (s.next.paused ? " paused" : "") + " windows "
           + std::to_string(s.next.windows) + ", timer " + timers[int(s.timer)] + " " + std::to_string(s.ms)
           + ", action " + actions[int(s.action)];
}

constexpr int I = 120000, D = 7000, R = 4000, Q = kQuietRetryMs;

const Options plain{I, D, 0, false, true};
const Options reveal{I, D, R, false, true};
const Options quiet{I, D, 0, true, true};
const Options quietReveal{I, D, R, true, true};
const Options empty{I, D, 0, false, false};
const Options quietEmpty{I, D, 0, true, false};

Cycle at(State s, bool paused = false, int windows = 0) { return Cycle{s, paused, windows}; }

}  // namespace

TEST(CycleTable, EveryTransition)
{
    using S = State;
    using E = Event;
    using T = Timer;
    using A = Action;
    const struct {
        Cycle now;
        Event event;
        Options options;
        Step expected;
    } rows[] = {
        // The start: the first word one interval later, unless paused or a
        // window opened during the load is still open.
        {at(S::Off), E::Start, plain, {at(S::Waiting), T::Main, I}},
        {at(S::Off, true), E::Start, plain, {at(S::Paused, true), T::None}},
        {at(S::Off, false, 1), E::Start, plain, {at(S::WindowOpen, false, 1), T::None}},
        {at(S::Waiting), E::Start, plain, {at(S::Waiting), T::Same}},

        // A tick shows the entry (the word alone with a reveal), asks first
        // with QuietWhenBusy, or waits again when there is no line.
        {at(S::Waiting), E::Tick, plain, {at(S::WholeShown), T::Hide, D, A::ShowWord}},
        {at(S::Waiting), E::Tick, reveal, {at(S::WordShown), T::Reveal, R, A::ShowWord}},
        {at(S::Waiting), E::Tick, empty, {at(S::Waiting), T::Main, I}},
        {at(S::Waiting), E::Tick, quiet, {at(S::Waiting), T::None, 0, A::LookQuiet}},
        {at(S::QuietRetry), E::Tick, quiet, {at(S::QuietRetry), T::None, 0, A::LookQuiet}},
        {at(S::QuietRetry), E::Tick, plain, {at(S::WholeShown), T::Hide, D, A::ShowWord}},
        // A late tick anywhere else changes nothing.
        {at(S::Off), E::Tick, plain, {at(S::Off), T::Same}},
        {at(S::Paused, true), E::Tick, plain, {at(S::Paused, true), T::Same}},
        {at(S::WordShown), E::Tick, reveal, {at(S::WordShown), T::Same}},
        {at(S::WholeShown), E::Tick, plain, {at(S::WholeShown), T::Same}},
        {at(S::WindowOpen, false, 1), E::Tick, plain, {at(S::WindowOpen, false, 1), T::Same}},

        // The look's answer.
        {at(S::Waiting), E::QuietBusy, quiet, {at(S::QuietRetry), T::Main, Q}},
        {at(S::QuietRetry), E::QuietBusy, quiet, {at(S::QuietRetry), T::Main, Q}},
        {at(S::QuietRetry), E::QuietBusy, quietEmpty, {at(S::QuietRetry), T::Main, Q}},
        {at(S::Waiting), E::QuietFree, quiet, {at(S::WholeShown), T::Hide, D, A::ShowWord}},
        {at(S::QuietRetry), E::QuietFree, quietReveal, {at(S::WordShown), T::Reveal, R, A::ShowWord}},
        {at(S::QuietRetry), E::QuietFree, quietEmpty, {at(S::Waiting), T::Main, I}},
        {at(S::Paused, true), E::QuietBusy, quiet, {at(S::Paused, true), T::Same}},
        {at(S::WindowOpen, false, 1), E::QuietFree, quiet, {at(S::WindowOpen, false, 1), T::Same}},

        // The reveal: the Delay counts from it, also when paused meanwhile.
        {at(S::WordShown), E::Reveal, reveal, {at(S::WholeShown), T::Hide, D, A::ShowWhole}},
        {at(S::WordShown, true), E::Reveal, reveal, {at(S::WholeShown, true), T::Hide, D, A::ShowWhole}},
        {at(S::WholeShown), E::Reveal, reveal, {at(S::WholeShown), T::Same}},
        {at(S::Waiting), E::Reveal, reveal, {at(S::Waiting), T::Same}},

        // The hide: a full interval from now, nothing while paused.
        {at(S::WholeShown), E::Hide, plain, {at(S::Waiting), T::Main, I, A::HideWord}},
        {at(S::WholeShown, true), E::Hide, plain, {at(S::Paused, true), T::None, 0, A::HideWord}},
        {at(S::WordShown), E::Hide, reveal, {at(S::Waiting), T::Main, I, A::HideWord}},
        {at(S::Waiting), E::Hide, plain, {at(S::Waiting), T::Same}},
        {at(S::Paused, true), E::Hide, plain, {at(S::Paused, true), T::Same}},
        {at(S::WindowOpen, false, 1), E::Hide, plain, {at(S::WindowOpen, false, 1), T::Same}},

        // An answer ends the display as the hide would, before the reveal
        // too; with nothing on screen it changes nothing.
        {at(S::WholeShown), E::Answer, plain, {at(S::Waiting), T::Main, I, A::HideWord}},
        {at(S::WordShown), E::Answer, reveal, {at(S::Waiting), T::Main, I, A::HideWord}},
        {at(S::WholeShown, true), E::Answer, plain, {at(S::Paused, true), T::None, 0, A::HideWord}},
        {at(S::Waiting), E::Answer, plain, {at(S::Waiting), T::Same}},
        {at(S::QuietRetry), E::Answer, quiet, {at(S::QuietRetry), T::Same}},

        // "Пауза": a word on screen finishes; unchecked, a full interval.
        {at(S::Waiting), E::PauseOn, plain, {at(S::Paused, true), T::None}},
        {at(S::QuietRetry), E::PauseOn, quiet, {at(S::Paused, true), T::None}},
        {at(S::WordShown), E::PauseOn, reveal, {at(S::WordShown, true), T::Same}},
        {at(S::WholeShown), E::PauseOn, plain, {at(S::WholeShown, true), T::Same}},
        {at(S::WindowOpen, false, 1), E::PauseOn, plain, {at(S::WindowOpen, true, 1), T::Same}},
        {at(S::Off), E::PauseOn, plain, {at(S::Off, true), T::Same}},
        {at(S::Paused, true), E::PauseOn, plain, {at(S::Paused, true), T::Same}},
        {at(S::Paused, true), E::PauseOff, plain, {at(S::Waiting), T::Main, I}},
        {at(S::WholeShown, true), E::PauseOff, plain, {at(S::WholeShown), T::Same}},
        {at(S::WindowOpen, true, 1), E::PauseOff, plain, {at(S::WindowOpen, false, 1), T::Same}},
        {at(S::Off, true), E::PauseOff, plain, {at(S::Off), T::Same}},
        {at(S::Waiting), E::PauseOff, plain, {at(S::Waiting), T::Same}},

        // A window from the tray menu: the word goes at once, no timer runs
        // until the last window has closed, then a full interval.
        {at(S::Waiting), E::WindowOpened, plain, {at(S::WindowOpen, false, 1), T::None}},
        {at(S::WordShown), E::WindowOpened, reveal, {at(S::WindowOpen, false, 1), T::None, 0, A::HideWord}},
        {at(S::WholeShown), E::WindowOpened, plain, {at(S::WindowOpen, false, 1), T::None, 0, A::HideWord}},
        {at(S::QuietRetry), E::WindowOpened, quiet, {at(S::WindowOpen, false, 1), T::None}},
        {at(S::Paused, true), E::WindowOpened, plain, {at(S::WindowOpen, true, 1), T::None}},
        {at(S::WindowOpen, false, 1), E::WindowOpened, plain, {at(S::WindowOpen, false, 2), T::None}},
        {at(S::Off), E::WindowOpened, plain, {at(S::Off, false, 1), T::Same}},
        {at(S::WindowOpen, false, 2), E::WindowClosed, plain, {at(S::WindowOpen, false, 1), T::None}},
        {at(S::WindowOpen, false, 1), E::WindowClosed, plain, {at(S::Waiting), T::Main, I}},
        {at(S::WindowOpen, false, 1), E::WindowClosed, quiet, {at(S::Waiting), T::Main, I}},
        {at(S::WindowOpen, true, 1), E::WindowClosed, plain, {at(S::Paused, true), T::None}},
        {at(S::Off, false, 1), E::WindowClosed, plain, {at(S::Off), T::Same}},

        // Settings read again: the interval under way restarts at its new
        // length and a retry ends; a display or a stop goes on as it was.
        {at(S::Waiting), E::OptionsReloaded, plain, {at(S::Waiting), T::Main, I}},
        {at(S::QuietRetry), E::OptionsReloaded, quiet, {at(S::Waiting), T::Main, I}},
        {at(S::WholeShown), E::OptionsReloaded, plain, {at(S::WholeShown), T::Same}},
        {at(S::Paused, true), E::OptionsReloaded, plain, {at(S::Paused, true), T::Same}},
        {at(S::WindowOpen, false, 1), E::OptionsReloaded, plain, {at(S::WindowOpen, false, 1), T::Same}},
        {at(S::Off), E::OptionsReloaded, plain, {at(S::Off), T::Same}},

        // The end stops everything, wherever the cycle stood.
        {at(S::WholeShown), E::End, plain, {at(S::Off), T::None}},
        {at(S::WindowOpen, true, 1), E::End, plain, {at(S::Off, true, 1), T::None}},
    };
    for (const auto& row : rows) {
        const Step got = decide(row.now, row.event, row.options);
        EXPECT_EQ(describe(got), describe(row.expected))
            << "from " << name(row.now.state) << (row.now.paused ? " paused" : "") << " windows " << row.now.windows
            << ", event " << int(row.event);
    }
}

namespace {

// Runs a cycle as the word window does, on a clock of its own: the one
// timer a step names fires when the clock reaches it, and the quiet look
// answers from `busy`. Notes what the window would do, with the time.
struct FakeClock {
    WordCycle cycle;
    long now = 0;
    Timer running = Timer::None;
    long due = 0;
    bool busy = false;
    std::vector<std::string> log;

    explicit FakeClock(const Options& o) { cycle.setOptions(o); }

    void feed(Event e)
    {
        Step s = act(cycle.handle(e));
        if (s.action == Action::LookQuiet)
            act(cycle.handle(busy ? Event::QuietBusy : Event::QuietFree));
    }

    Step act(const Step& s)
    {
        if (s.timer != Timer::Same) {
            running = s.timer;
            due = now + s.ms;
        }
        static const char* actions[] = {"", "look", "word", "whole", "hide"};
        if (s.action != Action::None)
            log.push_back(std::string(actions[int(s.action)]) + "@" + std::to_string(now));
        return s;
    }

    // Moves the clock to `until`, firing every timer that falls due.
    void runTo(long until)
    {
        while (running != Timer::None && due <= until) {
            now = due;
            const Timer fired = running;
            running = Timer::None;
            feed(fired == Timer::Main ? Event::Tick : fired == Timer::Reveal ? Event::Reveal : Event::Hide);
        }
        now = until;
    }
};

}  // namespace

TEST(CycleClock, WordsComeAnIntervalAfterTheLastWasHidden)
{
    FakeClock c(plain);
    c.feed(Event::Start);
    c.runTo(2 * (I + D) + I);
    EXPECT_EQ(c.log,
              (std::vector<std::string>{"word@120000", "hide@127000", "word@247000", "hide@254000", "word@374000"}));
}

TEST(CycleClock, TheRevealComesFirstAndTheDelayCountsFromIt)
{
    FakeClock c(reveal);
    c.feed(Event::Start);
    c.runTo(I + R + D);
    EXPECT_EQ(c.log, (std::vector<std::string>{"word@120000", "whole@124000", "hide@131000"}));
}

TEST(CycleClock, PauseDuringAWordLetsItFinishAndUnpausingWaitsAFullInterval)
{
    FakeClock c(plain);
    c.feed(Event::Start);
    c.runTo(I + 1000);
    c.feed(Event::PauseOn);
    c.runTo(10 * I);
    EXPECT_EQ(c.log, (std::vector<std::string>{"word@120000", "hide@127000"}));
    c.feed(Event::PauseOff);
    c.runTo(11 * I);
    EXPECT_EQ(c.log.back(), "word@1320000");
}

TEST(CycleClock, QuietRetriesEveryMinuteAndAWindowEndsTheRetry)
{
    FakeClock c(quiet);
    c.busy = true;
    c.feed(Event::Start);
    c.runTo(I + 2 * Q);
    EXPECT_EQ(c.log, (std::vector<std::string>{"look@120000", "look@180000", "look@240000"}));

    // The user opens a window 10 s before the next retry; it closes 30 s
    // later, and the look comes a full interval after that.
    c.runTo(I + 3 * Q - 10000);
    c.feed(Event::WindowOpened);
    c.runTo(I + 3 * Q + 20000);
    c.busy = false;
    c.feed(Event::WindowClosed);
    c.runTo(I + 3 * Q + 20000 + I);
    EXPECT_EQ(c.log,
              (std::vector<std::string>{"look@120000", "look@180000", "look@240000", "look@440000", "word@440000"}));
}

TEST(CycleClock, TwoWindowsHoldTheCycleUntilTheLastCloses)
{
    FakeClock c(plain);
    c.feed(Event::Start);
    c.runTo(I + 1000);
    c.feed(Event::WindowOpened);
    c.feed(Event::WindowOpened);
    c.runTo(5 * I);
    c.feed(Event::WindowClosed);
    c.runTo(10 * I);
    EXPECT_EQ(c.log, (std::vector<std::string>{"word@120000", "hide@121000"}));
    c.feed(Event::WindowClosed);
    c.runTo(11 * I);
    EXPECT_EQ(c.log.back(), "word@1320000");
}
