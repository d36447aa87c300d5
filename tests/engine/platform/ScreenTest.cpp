// The frame-rate limiter, stepped with a clock of our own.

#include "engine/platform/Screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace fs {
namespace {

struct FakeTime
{
    // Time stands still unless a test adds to it or the limiter sleeps, so the results do not
    // depend on the machine's speed.
    double now = 100;
    std::vector<double> sleeps;
};

// Both lambdas refer to t, so it has to outlive the returned Screen; the tests declare it first.
Screen MakeScreen(FakeTime& t)
{
    return Screen([&t] { return t.now; },
                  [&t](double s) {
                      t.sleeps.push_back(s);
                      t.now += s;
                  });
}

TEST(Screen, FastFramesArePacedToTheTargetRate)
{
    FakeTime t;
    Screen screen = MakeScreen(t);
    screen.SetTargetFrameRate(60);
    screen.WaitForNextFrame(); // starts the grid
    double start = t.now;
    for (int i = 0; i < 60; ++i) {
        t.now += 0.004; // 4 ms of work
        screen.WaitForNextFrame();
    }
    // Sixty slots of 1/60 s make one second, with each sleep filling what the 4 ms of work leaves,
    // about 12.7 ms.
    EXPECT_NEAR(t.now - start, 1.0, 1e-9);
    ASSERT_EQ(t.sleeps.size(), 60u);
    EXPECT_NEAR(t.sleeps.back(), 1.0 / 60 - 0.004, 1e-9);
}

TEST(Screen, UnevenFramesKeepTheAverageRate)
{
    FakeTime t;
    Screen screen = MakeScreen(t);
    screen.SetTargetFrameRate(50);
    screen.WaitForNextFrame();
    double start = t.now;
    for (int i = 0; i < 100; ++i) {
        // The slot is 20 ms. A 25 ms frame overruns by 5 ms and the following 5 ms frame waits 10
        // ms instead of 15, so 100 frames still take about 2 s.
        t.now += i % 2 ? 0.025 : 0.005; // one frame late by 5 ms, the next quick
        screen.WaitForNextFrame();
    }
    EXPECT_NEAR(t.now - start, 2.0, 0.021);
}

TEST(Screen, AFrameLateByMoreThanASlotRestartsInsteadOfRushing)
{
    FakeTime t;
    Screen screen = MakeScreen(t);
    screen.SetTargetFrameRate(60);
    screen.WaitForNextFrame();
    t.now += 0.5; // a long hitch
    // The hitch spans 30 slots. Keeping the old grid would let the following frames run without a
    // wait until they caught up.
    EXPECT_EQ(screen.WaitForNextFrame(), 0);
    t.now += 0.001;
    EXPECT_NEAR(screen.WaitForNextFrame(), 1.0 / 60 - 0.001, 1e-9); // a full slot again, not zero
}

TEST(Screen, NoTargetMeansNoWaiting)
{
    FakeTime t;
    Screen screen = MakeScreen(t);
    screen.SetTargetFrameRate(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(screen.WaitForNextFrame(), 0);
    EXPECT_TRUE(t.sleeps.empty());
    screen.SetTargetFrameRate(100000);
    // Rates above 1000 are cut to 1000.
    EXPECT_EQ(screen.TargetFrameRate(), 1000);
}

} // namespace
} // namespace fs
