#include "fade/fade.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

namespace fade = lexor::fade;

// The module-level values of one window class.
struct Window {
    int alpha = 0;
    bool fadingIn = false;
    bool mayClose = false;
    fade::State state() { return {alpha, fadingIn, mayClose}; }
};

// Ticks until something other than Apply happens; returns the applied values
// and stores the ending action. Stops after `limit` ticks.
std::vector<int> runTicks(Window& w, fade::Action& ending, int limit = 100)
{
    std::vector<int> applied;
    for (int i = 0; i < limit; ++i) {
        const fade::TickResult r = fade::tick(w.state());
        if (r.action != fade::Action::Apply) {
            ending = r.action;
            return applied;
        }
        applied.push_back(r.alpha);
    }
    ADD_FAILURE() << "fade did not end within " << limit << " ticks";
    return applied;
}

std::vector<int> steps(int from, int to, int step)
{
    std::vector<int> v;
    for (int a = from; step > 0 ? a <= to : a >= to; a += step)
        v.push_back(a);
    return v;
}

TEST(Fade, FadeInAppliesFiveTo255ThenStopsTimer)
{
    Window w;
    w.mayClose = true;
    EXPECT_EQ(fade::start(w.state()), 5);
    EXPECT_FALSE(w.mayClose);

    fade::Action ending{};
    const std::vector<int> applied = runTicks(w, ending);
    EXPECT_EQ(applied, steps(5, 255, 10));
    ASSERT_EQ(applied.size(), 26u);
    EXPECT_EQ(ending, fade::Action::StopTimer);  // the 27th tick
    EXPECT_FALSE(w.mayClose);
}

struct FadeOutCase {
    int from;
    bool byCloseRequest;  // otherwise by a command
    std::vector<int> applied;
};

void PrintTo(const FadeOutCase& c, std::ostream* os)
{
    *os << (c.byCloseRequest ? "close request from " : "command from ") << c.from;
}

class FadeOut : public ::testing::TestWithParam<FadeOutCase> {};

TEST_P(FadeOut, RunsDownThenCloses)
{
    const FadeOutCase& c = GetParam();
    Window w;
    fade::start(w.state());
    fade::Action ending{};
    runTicks(w, ending);  // fully shown

    if (c.byCloseRequest)
        EXPECT_FALSE(fade::closeRequest(w.state(), c.from));
    else
        fade::fadeOut(w.state(), c.from);
    EXPECT_FALSE(w.mayClose);

    const std::vector<int> applied = runTicks(w, ending);
    EXPECT_EQ(applied, c.applied);
    EXPECT_EQ(ending, fade::Action::Close);  // the tick after the last value
    EXPECT_TRUE(w.mayClose);
    // The close call that follows now passes.
    EXPECT_TRUE(fade::closeRequest(w.state(), c.from));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FadeOut,
    ::testing::Values(FadeOutCase{255, false, steps(255, 5, -10)},   // 26 values, Close on the 27th
                      FadeOutCase{250, false, steps(250, 10, -10)},  // 25 values, Close on the 26th
                      FadeOutCase{250, true, steps(250, 10, -10)}, FadeOutCase{255, true, steps(255, 5, -10)}));

TEST(Fade, CloseRequestDuringFadeInIsRefusedAndJumpsToCloseStart)
{
    Window w;
    fade::start(w.state());
    for (int expected = 5; expected <= 105; expected += 10) {
        const fade::TickResult r = fade::tick(w.state());
        ASSERT_EQ(r.action, fade::Action::Apply);
        ASSERT_EQ(r.alpha, expected);
    }

    EXPECT_FALSE(fade::closeRequest(w.state(), 250));
    EXPECT_FALSE(w.mayClose);
    fade::Action ending{};
    const std::vector<int> applied = runTicks(w, ending);
    EXPECT_EQ(applied, steps(250, 10, -10));  // the next tick applies 250
    EXPECT_EQ(ending, fade::Action::Close);   // 26th tick after the request
}

TEST(Fade, RepeatedRequestsRestartFadeOutFromTheTop)
{
    Window w;
    fade::start(w.state());
    fade::Action ending{};
    runTicks(w, ending);

    EXPECT_FALSE(fade::closeRequest(w.state(), 250));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(fade::tick(w.state()).action, fade::Action::Apply);
        // Pressed again: refused, and the fade-out starts over.
        EXPECT_FALSE(fade::closeRequest(w.state(), 250));
        EXPECT_EQ(fade::tick(w.state()).alpha, 250);
    }
    // OK during a close request's fade-out starts again from 255.
    fade::fadeOut(w.state(), 255);
    const std::vector<int> applied = runTicks(w, ending);
    EXPECT_EQ(applied, steps(255, 5, -10));
    EXPECT_EQ(ending, fade::Action::Close);
}

TEST(Fade, StartAfterClosedWindowBeginsAfresh)
{
    Window w;
    fade::start(w.state());
    fade::fadeOut(w.state(), 250);
    fade::Action ending{};
    runTicks(w, ending);
    ASSERT_EQ(ending, fade::Action::Close);
    ASSERT_TRUE(w.mayClose);

    // The next window of the class.
    EXPECT_EQ(fade::start(w.state()), 5);
    EXPECT_FALSE(w.mayClose);
    const fade::TickResult first = fade::tick(w.state());
    EXPECT_EQ(first.action, fade::Action::Apply);
    EXPECT_EQ(first.alpha, 5);
    EXPECT_FALSE(fade::closeRequest(w.state(), 250));
}

}  // namespace
