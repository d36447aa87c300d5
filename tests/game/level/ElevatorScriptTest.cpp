#include "LevelScene.h"

#include "engine/core/GameObject.h"
#include "game/level/ElevatorScript.h"

#include <cmath>

using namespace fs;
using namespace fs::test;

namespace {

class Lift : public LevelScene
{
protected:
    /// A lift of `speed` and `stayTime` whose platform starts at `start`, with waypoints at `stops`.
    ElevatorScript* MakeLift(Vec3 start, std::vector<Vec3> stops, float speed = 2, float stay = 1)
    {
        GameObject* root = Make("Lift");
        platform = Make("Platform", root);
        platform->SetPosition(start);
        for (std::size_t i = 0; i < stops.size(); ++i) {
            GameObject* w = Make("Stop " + std::to_string(i), root);
            w->SetPosition(stops[i]);
            waypoints.push_back(w);
        }
        auto* lift = Add<ElevatorScript>(root);
        lift->platform = platform;
        for (GameObject* w : waypoints)
            lift->Waypoints.emplace_back(w);
        lift->speed = speed;
        lift->stayTime = stay;
        Create();
        return lift;
    }
    /// Steps until the platform is within 0.05 of `stop` (arrival), at most `limit` seconds;
    /// returns the game time it took.
    double StepUntilAt(Vec3 stop, double dt, double limit = 30)
    {
        double t = 0;
        while (t < limit && Distance(platform->Position(), stop) >= 0.05f) {
            Step(1, dt);
            t += dt;
        }
        return t;
    }

    GameObject* platform = nullptr;
    std::vector<GameObject*> waypoints;
};

TEST_F(Lift, WithOneWaypointItGlidesThereAndStaysStartingANewWaitAtEveryArrival)
{
    ElevatorScript* lift = MakeLift({0, 0, 0}, {{0, 3, 0}}, 2, 0.5f);
    Step(1, 0.02);
    EXPECT_EQ(platform->Position(), Vec3(0, 0, 0)) << "the first frame does not move it";
    StepUntilAt({0, 3, 0}, 0.02);
    for (int i = 0; i < 100; ++i) {
        Step(1, 0.02);
        EXPECT_EQ(lift->waypointIndex, 0);
        EXPECT_NEAR(platform->Position().y, 3, 0.05f);
        EXPECT_LE(lift->timeLeft, 0.5f);
        EXPECT_GT(lift->timeLeft, -0.03f) << "each arrival starts a new wait";
    }
}

TEST_F(Lift, BetweenTwoWaypointsItWaitsItsStayTimeAtEachAndGoesRound)
{
    ElevatorScript* lift = MakeLift({0, 0, 0}, {{0, 0, 0}, {0, 4, 0}}, 2, 1);
    // It stands on A: the first frame counts that as an arrival and waits one second there.
    Step(1, 0.02);
    EXPECT_EQ(lift->waypointIndex, 1);
    EXPECT_FLOAT_EQ(lift->timeLeft, 1);
    Step(50, 0.02); // one second of waiting
    EXPECT_EQ(platform->Position(), Vec3(0, 0, 0)) << "still waiting at A";
    Step(2, 0.02);
    EXPECT_GT(platform->Position().y, 0) << "the wait is over";
    StepUntilAt({0, 4, 0}, 0.02);
    EXPECT_EQ(lift->waypointIndex, 0);
    const float top = platform->Position().y;
    Step(50, 0.02);
    EXPECT_EQ(platform->Position().y, top) << "waiting at B";
    StepUntilAt({0, 0, 0}, 0.02);
    EXPECT_EQ(lift->waypointIndex, 1) << "back at A, heading for B again";
}

TEST_F(Lift, ArrivesOnlyWhenCloserThanFiveCentimetres)
{
    struct Case
    {
        float gap;
        bool arrived;
    };
    for (Case c : {Case{0.05f, false}, Case{0.0499f, true}}) {
        SCOPED_TRACE(c.gap);
        waypoints.clear();
        // A speed of 0 never moves it, so only the arrival test speaks.
        ElevatorScript* lift = MakeLift({0, c.gap, 0}, {{0, 0, 0}, {0, 5, 0}}, 0, 1);
        Step(1, 0.02);
        EXPECT_EQ(lift->waypointIndex, c.arrived ? 1 : 0);
        EXPECT_FLOAT_EQ(lift->timeLeft, c.arrived ? 1 : -0.02f);
        engine.GetScene().DestroyImmediate(&lift->Object());
    }
}

// The glide's smoothing time is speed x frame time and its limit speed m/s: the travel time comes
// out within a frame at every common frame rate.
TEST_F(Lift, TakesTheSameTimeToTravelAtThirtySixtyAndOneHundredFortyFourFramesASecond)
{
    double at60 = 0;
    for (double fps : {60.0, 30.0, 120.0, 144.0}) {
        SCOPED_TRACE(fps);
        waypoints.clear();
        ElevatorScript* lift = MakeLift({0, 0, 0}, {{0, 0, 0}, {0, 6, 0}}, 2, 0);
        Step(2, 1 / fps); // arrives at A and the (empty) wait ends
        const double t = StepUntilAt({0, 6, 0}, 1 / fps);
        if (fps == 60)
            at60 = t;
        // Each count is late by up to one of its own frames.
        EXPECT_NEAR(t, at60, 1 / 60.0 + 1 / fps + 1e-9);
        EXPECT_GT(t, 2.5) << "6 m at no more than 2 m/s";
        engine.GetScene().DestroyImmediate(&lift->Object());
    }
}

// A player on the platform rides it: up (pushed up, never through), along, and down again.
TEST_F(Lift, APlayerStandingOnThePlatformRidesItUpAcrossAndDown)
{
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    GameObject* root = Make("Lift");
    platform = Make("Platform", root);
    platform->SetPosition({0, 0.1f, 0});
    platform->SetActive(false);
    platform->AddComponent<BoxCollider>()->SetSize({3, 0.2f, 3});
    platform->SetActive(true);
    for (Vec3 p : {Vec3(0, 0.1f, 0), Vec3(0, 4.1f, 0), Vec3(4, 4.1f, 0)}) {
        GameObject* w = Make("Stop", root);
        w->SetPosition(p);
        waypoints.push_back(w);
    }
    auto* lift = Add<ElevatorScript>(root);
    lift->platform = platform;
    for (GameObject* w : waypoints)
        lift->Waypoints.emplace_back(w);
    lift->speed = 3;
    lift->stayTime = 0.5f;
    Walker* player = Player({0, 0.25f, 0});
    Create();
    auto* motor = player->GetComponent<CharacterMotor>();
    auto feetOnPlatform = [&] { return player->Object().Position().y - (platform->Position().y + 0.1f); };

    double t = 0;
    float worst = 0;
    for (int stop : {1, 2, 0}) {
        while (t < 20 && Distance(platform->Position(), waypoints[stop]->Position()) >= 0.05f) {
            Step(1, 1.0 / 60);
            t += 1.0 / 60;
            worst = std::max(worst, std::abs(feetOnPlatform()));
        }
        SCOPED_TRACE(stop);
        EXPECT_NEAR(feetOnPlatform(), 0, 0.1f);
        EXPECT_NEAR(player->Object().Position().x, waypoints[stop]->Position().x, 0.1f);
        EXPECT_TRUE(motor->IsGrounded());
    }
    EXPECT_LT(worst, 0.35f) << "never sank into the platform or was left behind above it";
}

} // namespace
