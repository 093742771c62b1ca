// Fade-in and fade-out of the secondary windows: opacity in steps of 10,
// and close requests refused until a fade-out has run to its end.
#pragma once

namespace lexor::fade {

inline constexpr int kStep = 10;
inline constexpr int kCreateStart = 5;
inline constexpr int kOpaque = 255;

// The three values each window class keeps at module level.
struct State {
    int& alpha;  // opacity the next tick applies
    bool& fadingIn;
    bool& mayClose;
};

enum class Action {
    Apply,      // set the window's opacity to `alpha`
    StopTimer,  // fade-in complete; opacity stays 255
    Close       // fade-out complete; mayClose is now true, close the window
};
struct TickResult {
    Action action;
    int alpha = 0;  // the value to apply (Apply only)
};

// At creation: mayClose false, alpha 5, fading in. Returns the opacity to show first.
int start(State s);
// One timer tick.
TickResult tick(State s);
// A command that ends the window: fade out from `from`; mayClose unchanged.
void fadeOut(State s, int from);
// A close request. Returns true when it may pass; otherwise starts the
// fade-out from `closeStart` and returns false.
bool closeRequest(State s, int closeStart);

}  // namespace lexor::fade
