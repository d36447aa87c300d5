// Agents standing among others who stand too drop out of the crowd's steps ("rest"). They must
// still be seen by anyone who comes near, set off as soon as they are told something new, keep
// their crowd places while others join, and report what they reported before.

#include "NavTestLevels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs {
namespace {

using navtest::FlatDistance;
using navtest::kFrame;
using navtest::RunUntilSettled;
using navtest::Step;

constexpr int kLongEnoughToRest = 60 * 3;

TEST(NavResting, AgentsJoiningWhileOthersRestNeverTakeTheirPlacesAndTheRestingAreStillSeen)
{
    for (float interval : {0.0f, 1.0f / 30}) {
        SCOPED_TRACE(interval);
        NavWorld world;
        world.SetStepInterval(interval);
        navtest::Load(world, navtest::Floor());
        // 30 standing in rows in the west, just short of the crowd's first size (32).
        std::vector<NavAgentId> standing;
        std::vector<Vec3> where;
        for (int i = 0; i < 30; ++i)
            standing.push_back(world.AddAgent("Standing", {-9.0f + 2.2f * static_cast<float>(i % 5), 0,
                                                           -8.0f + 2.2f * static_cast<float>(i / 5)}));
        Step(world, kLongEnoughToRest);
        for (NavAgentId id : standing)
            where.push_back(world.Position(id));

        // Ten more join far to the east (the crowd grows on the way) and walk north.
        std::vector<NavAgentId> walkers;
        for (int i = 0; i < 10; ++i) {
            walkers.push_back(world.AddAgent("Walker", {5.0f + 0.4f * static_cast<float>(i % 2) * 2, 0,
                                                        -8.0f + 1.2f * static_cast<float>(i / 2)}));
            ASSERT_TRUE(world.SetDestination(walkers.back(), world.Position(walkers.back()) + Vec3(0, 0, 9)));
        }
        for (int f = 0; f < 60 * 5; ++f) {
            world.Update(kFrame);
            for (std::size_t i = 0; i < standing.size(); ++i)
                ASSERT_EQ(world.Position(standing[i]), where[i]) << "standing agent " << i << ", frame " << f;
        }
        for (NavAgentId id : walkers)
            EXPECT_GT(world.Position(id).z, -1.5f)
                << "every walker got its own place in the crowd and walked";

        // A passer walks straight along a row: the standing wake and are walked round.
        const NavAgentId passer = world.AddAgent("Passer", {-4.6f, 0, -9.5f});
        ASSERT_TRUE(world.SetDestination(passer, {-4.6f, 0, 8}));
        float closest = 100;
        for (int f = 0; f < 60 * 8; ++f) {
            world.Update(kFrame);
            for (NavAgentId id : standing)
                closest = std::min(closest, FlatDistance(world.Position(passer), world.Position(id)));
        }
        EXPECT_GT(closest, 0.6f) << "the standing must be seen and walked round";
        EXPECT_GT(world.Position(passer).z, 7.0f);
    }
}

TEST(NavResting, ARestingAgentToldSomethingNewSetsOffAtOnce)
{
    enum class Told
    {
        SentElsewhere,
        Warped,
        StopLifted,
        StoppingDistanceShrunk
    };
    for (Told told : {Told::SentElsewhere, Told::Warped, Told::StopLifted, Told::StoppingDistanceShrunk}) {
        SCOPED_TRACE(static_cast<int>(told));
        NavWorld world;
        navtest::Load(world, navtest::Floor());
        const Vec3 post{2, 0, 0};
        NavAgentSettings settings;
        if (told == Told::StoppingDistanceShrunk)
            settings.stoppingDistance = 1.5f;
        const NavAgentId guard = world.AddAgent("Guard", {-2, 0, 0}, settings);
        world.AddAgent("Mate", {0, 0, 3});
        ASSERT_TRUE(world.SetDestination(guard, post));
        if (told == Told::StopLifted) {
            Step(world, 30);
            world.SetStopped(guard, true); // half way
        }
        for (int i = 0; i < kLongEnoughToRest; ++i) {
            ASSERT_TRUE(world.SetDestination(guard, post)); // asked again every frame, as guards do
            world.Update(kFrame);
        }

        Vec3 goal = post;
        switch (told) {
        case Told::SentElsewhere:
            goal = {-6, 0, 4};
            ASSERT_TRUE(world.SetDestination(guard, goal));
            break;
        case Told::Warped:
            ASSERT_TRUE(world.Warp(guard, {-5, 0, -5}));
            break;
        case Told::StopLifted:
            world.SetStopped(guard, false);
            break;
        case Told::StoppingDistanceShrunk:
            settings.stoppingDistance = 0;
            world.SetAgentSettings(guard, settings);
            break;
        }
        const Vec3 before = world.Position(guard);
        EXPECT_GT(FlatDistance(before, goal), 0.5f) << "it has somewhere to go";
        Step(world, 12);
        EXPECT_GT(FlatDistance(world.Position(guard), before), 0.1f) << "it should have set off";
        RunUntilSettled(world, guard, 10);
        EXPECT_LT(FlatDistance(world.Position(guard), goal), 0.05f);
    }
}

TEST(NavResting, ARestingAgentReportsThePathLengthItHadWhenItStopped)
{
    struct Case
    {
        const char* what;
        bool stoppedOnTheWay; // stopped behind the wall with the way round ahead of it
        float stoppingDistance;
    };
    const Case cases[] = {
        {"at its goal", false, 0},
        {"stopped short of its goal by the stopping distance", false, 1.5f},
        {"stopped by the flag with the way round the wall ahead", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavWorld world;
        navtest::Load(world, navtest::WalledFloor());
        NavAgentSettings settings;
        settings.stoppingDistance = c.stoppingDistance;
        const Vec3 goal = c.stoppedOnTheWay ? Vec3(-5, 0, 5) : Vec3(-5, 0, -5);
        const NavAgentId guard = world.AddAgent("Guard", {-2, 0, -3}, settings);
        world.AddAgent("Mate", {-7, 0, -7});
        ASSERT_TRUE(world.SetDestination(guard, goal));
        Step(world, c.stoppedOnTheWay ? 40 : 60 * 4);
        if (c.stoppedOnTheWay)
            world.SetStopped(guard, true);
        Step(world, 10);
        const float atRest = world.RemainingDistance(guard);
        const auto path = world.FindPath(world.Position(guard), world.Destination(guard));
        ASSERT_TRUE(path.has_value());
        EXPECT_NEAR(atRest, path->length, 1e-4f) << "the length along the path from where it stands";
        if (c.stoppedOnTheWay)
            EXPECT_GT(atRest, 15.0f) << "round the wall";
        else
            EXPECT_LE(atRest, c.stoppingDistance + 1e-3f);

        for (int i = 0; i < kLongEnoughToRest; ++i) {
            world.Update(kFrame);
            ASSERT_EQ(world.RemainingDistance(guard), atRest) << "frame " << i;
            ASSERT_FALSE(world.PathPending(guard));
            ASSERT_TRUE(world.HasPath(guard));
        }

        // Put elsewhere while it rests, it measures from where it is now.
        ASSERT_TRUE(world.Warp(guard, {-8, 0, -8}));
        Step(world, 1);
        const auto back = world.FindPath(world.Position(guard), world.Destination(guard));
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(world.RemainingDistance(guard), back->length, 0.05f);

        // Sent on, rested or not, the figure is the new way's at once, and the way shortens.
        world.SetStopped(guard, false);
        ASSERT_TRUE(world.SetDestination(guard, {8, 0, 8}));
        Step(world, 1);
        const auto way = world.FindPath(world.Position(guard), world.Destination(guard));
        ASSERT_TRUE(way.has_value());
        EXPECT_NEAR(world.RemainingDistance(guard), way->length, 0.05f);
        const float before = world.RemainingDistance(guard);
        Step(world, 60 * 3);
        EXPECT_LT(world.RemainingDistance(guard), before - 5.0f);
    }
}

TEST(NavResting, GuardsPostedCloseTogetherStandStillAtTheirPosts)
{
    // Enemies of radius 0.4 keep 1.2 m from one another while they walk. Posted just inside that
    // (1.19 m apart, the faintest push), or well inside it, standing guard they must stand still.
    for (float spacing : {1.19f, 1.0f}) {
        SCOPED_TRACE(spacing);
        NavWorld world;
        world.SetStepInterval(1.0f / 30);
        navtest::Load(world, navtest::Floor());
        NavAgentSettings settings;
        settings.speed = 3.6f;
        settings.acceleration = 14;
        settings.radius = 0.4f;
        settings.stoppingDistance = 0.6f;
        std::vector<NavAgentId> guards;
        std::vector<Vec3> posts;
        for (int i = 0; i < 5; ++i) {
            posts.push_back({-3.0f + spacing * static_cast<float>(i), 0, 1});
            guards.push_back(world.AddAgent("Guard", posts.back(), settings));
        }
        // Their behaviour sends each back to its post on every frame, as enemies on guard do.
        auto watch = [&](int frames) {
            for (int f = 0; f < frames; ++f) {
                for (std::size_t i = 0; i < guards.size(); ++i)
                    world.SetDestination(guards[i], posts[i]);
                world.Update(kFrame);
            }
        };
        watch(60 * 2);
        std::vector<Vec3> where;
        for (NavAgentId id : guards)
            where.push_back(world.Position(id));
        for (int f = 0; f < 60 * 2; ++f) {
            watch(1);
            for (std::size_t i = 0; i < guards.size(); ++i) {
                ASSERT_EQ(world.Position(guards[i]), where[i]) << "guard " << i << " shuffles, frame " << f;
                ASSERT_EQ(world.Velocity(guards[i]), Vec3(0)) << "guard " << i << ", frame " << f;
            }
        }
    }
}

} // namespace
} // namespace fs
