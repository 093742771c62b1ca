// The word cycle as states and events: where the cycle stands, and the one
// rule that says what comes next — which timer runs and for how long, and
// what the word window does. It holds no timer and touches no window: the
// word window runs the timer a step names and does its action.
#pragma once

namespace lexor::cycle {

enum class State {
    Off,         // before the start, and after the end: no timer
    Waiting,     // the interval to the next word runs
    QuietRetry,  // a tick found the user busy: the same word is due after kQuietRetryMs
    WordShown,   // the word alone is up until its reveal (RevealAfter)
    WholeShown,  // the whole entry is up for the Delay
    Paused,      // "Пауза" is checked and nothing is on screen: no timer
    WindowOpen,  // a window opened from the tray menu is open: no timer
};

enum class Event {
    Start,      // the settings and the dictionary are in
    Tick,       // the main timer
    QuietBusy,  // the look a tick asked for: the user cannot see a word now
    QuietFree,  // the look a tick asked for: the user can
    Reveal,     // the reveal timer
    Hide,       // the hide timer
    Answer,     // the learner answered the word on screen: it goes at once
    PauseOn,
    PauseOff,
    WindowOpened,
    WindowClosed,
    OptionsReloaded,  // the settings were read again (the new options given)
    End,              // the program ends
};

// The timer that runs after a step; every other one is stopped. Same: the
// timers go on as they are (a running one keeps its remaining time).
enum class Timer { Same, None, Main, Reveal, Hide };

enum class Action {
    None,
    LookQuiet,  // ask the desktop whether the user is busy; answer QuietBusy or QuietFree
    ShowWord,   // show the next entry (the word alone with a reveal)
    ShowWhole,  // show the whole entry of the word on screen
    HideWord,   // take the word off the screen
};

// A tick that finds the user busy tries again after this long.
inline constexpr int kQuietRetryMs = 60000;

struct Options {
    int intervalMs = 5000;       // from a hidden word to the next
    int delayMs = 3000;          // how long a whole entry stays
    int revealMs = 0;            // the word alone before its entry; 0: whole at once
    bool quietWhenBusy = false;  // a tick first asks whether the user is busy
    bool hasWords = false;       // the dictionary has a line to show
    bool operator==(const Options&) const = default;
};

// Where the cycle stands. The pause and the open windows outlast a word on
// screen and a window: a word shown when "Пауза" is checked finishes its
// time, and the cycle goes on only once the last window has closed.
struct Cycle {
    State state = State::Off;
    bool paused = false;
    int windows = 0;  // windows from the tray menu still open
    bool operator==(const Cycle&) const = default;
};

struct Step {
    Cycle next;
    Timer timer = Timer::Same;
    int ms = 0;  // the timer's length, when one is started
    Action action = Action::None;
    bool operator==(const Step&) const = default;
};

// The one rule of the cycle: what `event` does in `now`, with `options`.
Step decide(const Cycle& now, Event event, const Options& options);

// A cycle with its options, moved on by events.
class WordCycle {
public:
    const Cycle& now() const { return now_; }
    const Options& options() const { return options_; }
    // New options take effect from the next step that starts a timer.
    void setOptions(const Options& options) { options_ = options; }
    void setHasWords(bool hasWords) { options_.hasWords = hasWords; }
    Step handle(Event event);

private:
    Cycle now_;
    Options options_;
};

}  // namespace lexor::cycle
