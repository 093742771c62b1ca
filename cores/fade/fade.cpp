/*
 * State is passed by value, but its members are references, so a change made here lands in the
 * caller's own variables and carries over to the next tick.
 */
#include "fade/fade.h"

namespace lexor::fade {

int start(State s)
{
    s.mayClose = false;
    s.alpha = kCreateStart;
    s.fadingIn = true;
    return kCreateStart;
}

TickResult tick(State s)
{
    // The test comes before the value is applied, so every applied value
    // lies within 1..255.
    if (s.fadingIn) {
        if (s.alpha > kOpaque)
            return {Action::StopTimer};
        const int applied = s.alpha;
        // Starting at 5, the ticks apply 5, 15 and so on to 255; alpha is then 265, which stops
        // the timer.
        s.alpha += kStep;
        return {Action::Apply, applied};
    }
    if (s.alpha <= 0) {
        s.mayClose = true;
        return {Action::Close};
    }
    const int applied = s.alpha;
    s.alpha -= kStep;
    return {Action::Apply, applied};
}

void fadeOut(State s, int from)
{
    s.alpha = from;
    s.fadingIn = false;
}

bool closeRequest(State s, int closeStart)
{
    if (s.mayClose)
        return true;
    fadeOut(s, closeStart);
    return false;
}

}  // namespace lexor::fade
