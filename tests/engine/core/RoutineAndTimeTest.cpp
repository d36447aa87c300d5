/*
 * Exercises coroutine routines hosted by a component, then the frame clocks and the fixed-step
 * physics ticks. The coroutines add to a trace as they run, with the frame number where timing
 * matters; a test starts some, steps the engine with chosen frame lengths and compares the trace.
 * Lengths are passed in by hand, so no test depends on the machine's clock. Frames count from 0:
 * during the first Frame call the count reads 0, and once it returns the count is 1.
 */
#include "CoreFixtures.h"

#include <gtest/gtest.h>

using namespace fs;
using namespace fs::test;

namespace {

class Stepper : public Component
{
public:
    std::vector<std::string> trace;

    // Calling this does not run its body; StartRoutine does. That is why a start refused on an
    // inactive object leaves the trace empty, without even "begin".
    Routine Waits(double seconds)
    {
        trace.push_back("begin");
        co_await WaitForSeconds(seconds);
        // The count is read after the wait, so it names the frame that resumed the routine, not
        // the one that started it.
        trace.push_back("after " + std::to_string(Context().GetTime().frameCount));
    }
    Routine RealWaits(double seconds)
    {
        co_await WaitForSecondsRealtime(seconds);
        trace.push_back("real " + std::to_string(Context().GetTime().frameCount));
    }
    Routine EveryFrame()
    {
        for (;;) {
            // Logged before the wait, so starting the routine already gives one tick, ahead of any
            // frame.
            trace.push_back("tick " + std::to_string(Context().GetTime().frameCount));
            co_await NextFrame();
        }
    }
    Routine StopsItself()
    {
        trace.push_back("before");
        // The call returns here, because a stop cannot cut short code that is executing; the body
        // runs on to its next wait and is not resumed from there. The coroutine's storage
        // therefore has to outlive this call.
        StopAllRoutines();
        co_await NextFrame();
        trace.push_back("never");
    }
};

struct RoutineTest : ::testing::Test
{
    Engine engine;
    Stepper* Make()
    {
        GameObject* o = engine.GetScene().CreateObject("R");
        return o->AddComponent<Stepper>();
    }
};

TEST_F(RoutineTest, ARoutineRunsAtOnceUpToItsFirstWait)
{
    Stepper* s = Make();
    s->StartRoutine(s->Waits(1.0));
    EXPECT_EQ(s->trace, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineTest, GameTimeWaitsEndOnTheFirstFrameTheirTimeHasPassed)
{
    Stepper* s = Make();
    engine.Frame(0.1); // frame 0
    s->StartRoutine(s->Waits(0.3));
    for (int i = 0; i < 5; ++i)
        engine.Frame(0.1); // frames 1..5
    // Started at t = 0.1, so it resumes once t reaches 0.4: frame 3.
    EXPECT_EQ(s->trace, (std::vector<std::string>{"begin", "after 3"}));
}

TEST_F(RoutineTest, GameTimeWaitsAlmostStopWhileTheTimeScaleIsTiny)
{
    Stepper* s = Make();
    // Both waits begin before the scale is changed. Twenty frames of 0.05 s are 1 s of real time
    // but about 1e-7 s of game time, far short of 0.2.
    s->StartRoutine(s->Waits(0.2), "w");
    s->StartRoutine(s->RealWaits(0.2), "r");
    engine.GetTime().timeScale = 1e-7f;
    for (int i = 0; i < 20; ++i)
        engine.Frame(0.05);
    // The real-time wait ended on frame 3 (0.2 s); the game-time wait is still waiting.
    EXPECT_EQ(s->trace, (std::vector<std::string>{"begin", "real 3"}));
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame)
{
    Stepper* s = Make();
    s->StartRoutine(s->EveryFrame());
    engine.Frame(0.02);
    engine.Frame(0.02);
    // Started before the first frame: resumes in frame 0, then in frame 1.
    EXPECT_EQ(s->trace, (std::vector<std::string>{"tick 0", "tick 0", "tick 1"}));
}

TEST_F(RoutineTest, RoutinesStopByHandleByNameAllAndWithTheirObject)
{
    Stepper* s = Make();
    RoutineHandle a = s->StartRoutine(s->EveryFrame(), "a");
    s->StartRoutine(s->EveryFrame(), "b");
    s->StartRoutine(s->EveryFrame(), "b");
    EXPECT_EQ(engine.GetScene().RunningRoutineCount(), 3u);
    s->StopRoutine(a);
    EXPECT_EQ(engine.GetScene().RunningRoutineCount(), 2u);
    // One call by name ends both routines called "b", taking the count from 2 to 0.
    s->StopRoutines("b");
    EXPECT_EQ(engine.GetScene().RunningRoutineCount(), 0u);

    s->StartRoutine(s->EveryFrame());
    s->StartRoutine(s->Waits(5));
    s->Object().SetActive(false);
    EXPECT_EQ(engine.GetScene().RunningRoutineCount(), 0u) << "deactivation ends every routine";
    // Needed for the next part: a routine does not start on an inactive object.
    s->Object().SetActive(true);

    s->StartRoutine(s->EveryFrame());
    engine.GetScene().Destroy(&s->Object());
    engine.Frame(0.02);
    EXPECT_EQ(engine.GetScene().RunningRoutineCount(), 0u) << "removal ends them too";
}

TEST_F(RoutineTest, DisablingOnlyTheComponentKeepsItsRoutinesRunning)
{
    Stepper* s = Make();
    s->StartRoutine(s->EveryFrame());
    s->SetEnabled(false);
    engine.Frame(0.02);
    EXPECT_EQ(s->trace.size(), 2u);
}

TEST_F(RoutineTest, ARoutineMayStopItselfSafely)
{
    Stepper* s = Make();
    s->StartRoutine(s->StopsItself());
    engine.Frame(0.02);
    engine.Frame(0.02);
    EXPECT_EQ(s->trace, (std::vector<std::string>{"before"}));
    EXPECT_EQ(engine.GetScene().RunningRoutineCount(), 0u);
}

TEST_F(RoutineTest, ARoutineOnAnInactiveObjectDoesNotStart)
{
    Stepper* s = Make();
    s->Object().SetActive(false);
    EXPECT_FALSE(s->StartRoutine(s->Waits(1)));
    EXPECT_TRUE(s->trace.empty());
}

// ---- the frame and its clocks ---------------------------------------------------------------

struct TickCase
{
    double frameTime;
    float timeScale;
    int frames;
    std::uint64_t expectedTicks;
};

TEST(Frame, PhysicsTicksFollowScaledTimeInWholeFixedSteps)
{
    RegisterTestTypes();
    // The count is the number of whole 0.02 s steps in the summed, capped and scaled frame time,
    // with the remainder carried to the next frame. Four frames of 0.05 s give 0.2 s, so 10 ticks;
    // one frame of 1.0 s counts as 1/3 s, so 16 ticks with about 0.013 s left over.
    const TickCase cases[] = {
        {0.02, 1, 10, 10},     // one tick a frame
        {0.01, 1, 10, 5},      // every other frame
        {1.0 / 60, 1, 60, 50}, // 60 fps: 50 ticks a second
        {0.05, 1, 4, 10},      // two or three ticks a frame
        {0.02, 0.5f, 10, 5},   // slow motion
        {0.02, 1e-7f, 100, 0}, // paused
        {1.0, 1, 1, 16},       // a long frame is capped at 1/3 s
        {0.02, 0, 10, 0},      // time scale 0
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE("frame time " + std::to_string(c.frameTime) + ", scale " + std::to_string(c.timeScale));
        Engine engine;
        GameObject* o = engine.GetScene().CreateObject("C");
        Counter* counter = o->AddComponent<Counter>();
        engine.GetTime().timeScale = c.timeScale;
        for (int i = 0; i < c.frames; ++i)
            engine.Frame(c.frameTime);
        EXPECT_EQ(engine.GetTime().fixedTickCount, c.expectedTicks);
        EXPECT_EQ(counter->fixedUpdates, static_cast<int>(c.expectedTicks));
        EXPECT_EQ(counter->updates, c.frames);
    }
}

TEST(Frame, ClocksKeepGameAndRealTimeApart)
{
    Engine engine;
    engine.GetTime().timeScale = 0.5f;
    engine.Frame(0.1);
    engine.Frame(1.0);
    const Time& t = engine.GetTime();
    // The cap comes before the scale: the 1.0 s frame is cut to 1/3 s and then halved to 1/6 s.
    // Scaling first would give 0.5 s, cut to 1/3 s.
    EXPECT_NEAR(t.time, 0.05 + 1.0 / 6, 1e-6);
    EXPECT_NEAR(t.realtimeSinceStartup, 1.1, 1e-9) << "the real clock is never capped or scaled";
    EXPECT_FLOAT_EQ(t.deltaTime, 1.0f / 6);
    EXPECT_FLOAT_EQ(t.unscaledDeltaTime, 1.0f / 3);
    EXPECT_EQ(t.frameCount, 2u);
}

TEST(Frame, DeltaTimeInsideFixedUpdateIsTheFixedStep)
{
    class Reader : public Component
    {
    public:
        float seen = -1;
        void FixedUpdate() override { seen = DeltaTime(); }
    };
    Engine engine;
    Reader* r = engine.GetScene().CreateObject("R")->AddComponent<Reader>();
    // 0.05 s holds two ticks of 0.02 s. Afterwards the delta is the frame's own again.
    engine.Frame(0.05);
    EXPECT_FLOAT_EQ(r->seen, 0.02f);
    EXPECT_FLOAT_EQ(engine.GetTime().deltaTime, 0.05f);
}

} // namespace
