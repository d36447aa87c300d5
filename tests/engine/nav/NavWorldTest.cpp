/*
 * Drives agents across small built levels and checks what a game would see of them: position,
 * remaining distance, facing, and the warnings logged. The tests follow one cycle. SetDestination
 * records a goal, the next Update computes the path, and further updates walk it, while stopping,
 * switching off, warping or loading another mesh interrupts that cycle in different ways. Many
 * expected figures come from the agent radius of 0.5 m, which is how far the walkable area keeps
 * from floor edges and walls.
 */
#include "NavTestLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fs {
namespace {

using navtest::FlatDistance;
using navtest::kFrame;
using navtest::LogCapture;
using navtest::RunUntilSettled;
using navtest::Step;

// Each test gets a fresh world with the walled floor loaded, where going from negative to positive
// z means a detour through the gap at the east end.
class NavWorldOnWalledFloor : public ::testing::Test
{
protected:
    void SetUp() override { navtest::Load(world, navtest::WalledFloor()); }
    NavWorld world;
};

TEST_F(NavWorldOnWalledFloor, AgentBehindAWallWalksAroundItToTheOtherSide)
{
    const NavAgentId imp = world.AddAgent("Imp", {-5, 0, -5});
    const Vec3 goal{-5, 0, 5};
    ASSERT_TRUE(world.SetDestination(imp, goal));

    float eastmost = -100;
    bool passedThroughWall = false;
    Vec3 before = world.Position(imp);
    // Runs until the agent is within 5 cm of the goal, or for 20 seconds at most, so a stuck agent
    // ends in a failure below and not in a hang.
    for (int i = 0; i < 60 * 20 && Distance(world.Position(imp), goal) > 0.05f; ++i) {
        world.Update(kFrame);
        const Vec3 now = world.Position(imp);
        eastmost = std::max(eastmost, now.x);
        // The wall lies along z = 0 up to x = 6, so a change of sign in z further west than that
        // means the agent went through it.
        if ((before.z < 0) != (now.z < 0) && now.x < 6)
            passedThroughWall = true;
        before = now;
    }
    EXPECT_GT(eastmost, 6.0f) << "it should go round through the gap at the east end";
    EXPECT_FALSE(passedThroughWall);
    EXPECT_LT(Distance(world.Position(imp), goal), 0.05f);
    EXPECT_NEAR(world.RemainingDistance(imp), 0.0f, 0.05f);
}

// Setting a goal does not search for a path; the next update does. Until then the remaining
// distance is an estimate that knows nothing of walls, and code that waits for arrival has to
// check for a pending path too.
TEST_F(NavWorldOnWalledFloor, PathIsPendingFromSetDestinationUntilTheNextUpdate)
{
    const NavAgentId imp = world.AddAgent("Imp", {-5, 0, -5});
    EXPECT_FALSE(world.PathPending(imp));
    EXPECT_EQ(world.RemainingDistance(imp), 0.0f) << "no path yet";

    ASSERT_TRUE(world.SetDestination(imp, {-5, 0, 5}));
    EXPECT_TRUE(world.PathPending(imp));
    // From z = -5 to z = 5 is 10 m as the crow flies, straight through the wall.
    EXPECT_NEAR(world.RemainingDistance(imp), 10.0f, 0.1f) << "straight-line estimate while pending";
    EXPECT_LT(Distance(world.Position(imp), {-5, 0, -5}), 0.01f) << "nothing moves before the update";

    world.Update(kFrame);
    EXPECT_FALSE(world.PathPending(imp));
    EXPECT_TRUE(world.HasPath(imp));
    // By way of the wall's end at (6, 0) it is about 12 m each way, some 24 m in all.
    EXPECT_GT(world.RemainingDistance(imp), 20.0f) << "the path goes round the wall";

    // Asking again for the same place, or for a place a little further on, needs no new path.
    ASSERT_TRUE(world.SetDestination(imp, {-5, 0, 5}));
    EXPECT_FALSE(world.PathPending(imp));
    ASSERT_TRUE(world.SetDestination(imp, {-4.5f, 0, 5.2f}));
    EXPECT_FALSE(world.PathPending(imp));
    // The small shift reuses the path, yet the destination must still move to the new point.
    EXPECT_NEAR(world.Destination(imp).x, -4.5f, 1e-3f);

    // Somewhere else entirely is a new path.
    ASSERT_TRUE(world.SetDestination(imp, {8, 0, -8}));
    EXPECT_TRUE(world.PathPending(imp));
    world.Update(kFrame);
    EXPECT_FALSE(world.PathPending(imp));

    // Dropping the path brings back the state before any goal was set, with a remaining distance
    // of 0.
    world.ResetPath(imp);
    EXPECT_FALSE(world.HasPath(imp));
    EXPECT_EQ(world.RemainingDistance(imp), 0.0f);
}

// A path query needs no agent and no update: it answers at once, ends included.
TEST_F(NavWorldOnWalledFloor, FindPathGoesRoundTheWall)
{
    auto path = world.FindPath({-5, 0, -5}, {-5, 0, 5});
    ASSERT_TRUE(path);
    EXPECT_FALSE(path->partial);
    EXPECT_GT(path->length, 20.0f);
    float eastmost = -100;
    for (Vec3 c : path->corners)
        eastmost = std::max(eastmost, c.x);
    EXPECT_GT(eastmost, 6.0f);
    EXPECT_NEAR(Distance(path->corners.front(), {-5, 0, -5}), 0, 0.05f);
    EXPECT_NEAR(Distance(path->corners.back(), {-5, 0, 5}), 0, 0.05f);
}

TEST_F(NavWorldOnWalledFloor, RaycastStopsAtTheWallAndPassesInTheOpen)
{
    const NavRayHit blocked = world.Raycast({-5, 0, -3}, {-5, 0, 3});
    EXPECT_TRUE(blocked.hit);
    // The wall's face is at z = -0.2; the walkable area ends an agent radius before it.
    EXPECT_NEAR(blocked.point.z, -0.7f, 0.15f);
    // The normal points back toward the side the ray came from, which is negative z.
    EXPECT_LT(blocked.normal.z, -0.9f);

    // This ray ends at z = -1, short of the walkable edge near -0.7, so it runs its full length
    // and the fraction is exactly 1.
    const NavRayHit open = world.Raycast({-5, 0, -3}, {-5, 0, -1});
    EXPECT_FALSE(open.hit);
    EXPECT_EQ(open.fraction, 1.0f);
}

TEST_F(NavWorldOnWalledFloor, DebugDrawingShowsTheMeshAndEachAgentsPath)
{
    const NavAgentId imp = world.AddAgent("Imp", {-5, 0, -5});
    ASSERT_TRUE(world.SetDestination(imp, {-5, 0, 5}));
    world.Update(kFrame);

    int meshLines = 0, pathLines = 0;
    // Starts far away, so that if no path line is drawn the distance check at the end fails as
    // well.
    Vec3 pathStart{1000};
    world.DrawDebug([&](Vec3 from, Vec3, Vec4 rgba) {
        // The colour is what tells the lines apart: strong red for an agent's path, the rest for
        // the mesh. The first path line has to start at the agent.
        if (rgba.r > 0.9f) {
            if (pathLines++ == 0)
                pathStart = from;
        } else {
            ++meshLines;
        }
    });
    EXPECT_GT(meshLines, 8);
    EXPECT_GE(pathLines, 2) << "round the wall's end takes at least two legs";
    EXPECT_LT(FlatDistance(pathStart, world.Position(imp)), 0.1f);
}

TEST(NavWorld, RemainingDistanceShrinksToTheStoppingDistanceOnArrival)
{
    for (float stopping : {0.0f, 1.5f}) {
        SCOPED_TRACE(stopping);
        NavWorld world;
        navtest::Load(world, navtest::Floor());
        NavAgentSettings settings;
        settings.stoppingDistance = stopping;
        const NavAgentId imp = world.AddAgent("Imp", {-6, 0, 0}, settings);
        ASSERT_TRUE(world.SetDestination(imp, {6, 0, 0}));
        world.Update(kFrame);

        float last = world.RemainingDistance(imp);
        EXPECT_NEAR(last, 12.0f, 0.2f);
        for (int i = 0; i < 60 * 8; ++i) {
            world.Update(kFrame);
            const float now = world.RemainingDistance(imp);
            // Arrival checks compare this figure with a limit, so it may not grow along the way; 1
            // mm is left for rounding.
            ASSERT_LE(now, last + 1e-3f) << "frame " << i;
            last = now;
        }
        EXPECT_LE(last, stopping + 1e-3f);
        // With a stopping distance of 1.5 m, the agent has to come to rest with between 1.2 and
        // 1.5 m left.
        EXPECT_GT(last, stopping - 0.3f) << "it should halt at the stopping distance, not walk on";
        EXPECT_LT(glm::length(world.Velocity(imp)), 1e-3f);
        EXPECT_FALSE(world.PathPending(imp));
    }
}

TEST(NavWorld, StopFlagHoldsTheAgentInPlaceAndClearingItResumesThePath)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    const NavAgentId imp = world.AddAgent("Imp", {-6, 0, 0});
    ASSERT_TRUE(world.SetDestination(imp, {6, 0, 0}));
    Step(world, 60);

    world.SetStopped(imp, true);
    EXPECT_TRUE(world.IsStopped(imp));
    // Read without an update in between: the flag itself takes the speed away.
    EXPECT_EQ(glm::length(world.Velocity(imp)), 0.0f) << "it stops at once";
    const Vec3 held = world.Position(imp);
    const float remaining = world.RemainingDistance(imp);

    // Another agent walks straight through the stopped one's spot; the stopped one holds.
    const NavAgentId other = world.AddAgent("Other", {held.x, 0, -5});
    // The passer's line runs from z = -5 to z = 5 through the held position, so it has to give way
    // on its own while the stopped agent stays within 1 mm.
    ASSERT_TRUE(world.SetDestination(other, {held.x, 0, 5}));
    for (int i = 0; i < 60 * 5; ++i) {
        world.Update(kFrame);
        ASSERT_LT(Distance(world.Position(imp), held), 1e-3f) << "frame " << i;
    }
    EXPECT_GT(world.Position(other).z, 4.0f) << "the other walks round it";
    EXPECT_NEAR(world.RemainingDistance(imp), remaining, 1e-3f);
    EXPECT_TRUE(world.HasPath(imp));

    world.SetStopped(imp, false);
    // Stopping keeps the path, unlike switching off, which drops it.
    EXPECT_FALSE(world.PathPending(imp)) << "the same path resumes: nothing to compute";
    RunUntilSettled(world, imp, 10);
    EXPECT_LT(Distance(world.Position(imp), {6, 0, 0}), 0.05f);
}

TEST(NavWorld, SwitchedOffAgentDoesNotMoveAndOthersWalkThroughItsPlace)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    const NavAgentId imp = world.AddAgent("Imp", {-6, 0, 0});
    ASSERT_TRUE(world.SetDestination(imp, {6, 0, 0}));
    Step(world, 60);

    LogCapture log;
    world.SetEnabled(imp, false);
    EXPECT_FALSE(world.IsEnabled(imp));
    const Vec3 where = world.Position(imp);
    // Switching off takes effect without an update: no speed, no pending path and no distance
    // left.
    EXPECT_EQ(world.Velocity(imp), Vec3(0));
    EXPECT_FALSE(world.PathPending(imp));
    EXPECT_EQ(world.RemainingDistance(imp), 0.0f);
    EXPECT_FALSE(world.SetDestination(imp, {6, 0, 0}));
    // A second refusal with a different goal, to show that the single warning belongs to the
    // agent's state and not to one destination.
    EXPECT_FALSE(world.SetDestination(imp, {6, 0, 1}));
    EXPECT_EQ(log.CountContaining("'Imp'"), 1) << "refusals are reported once";

    const NavAgentId other = world.AddAgent("Other", {where.x, 0, -5});
    ASSERT_TRUE(world.SetDestination(other, {where.x, 0, 5}));
    float closest = 100;
    for (int i = 0; i < 60 * 5; ++i) {
        world.Update(kFrame);
        ASSERT_EQ(world.Position(imp), where) << "frame " << i;
        // The opposite of a stopped agent: the passer must come within 0.3 m, closer than two
        // bodies of radius 0.5 m could if it gave way.
        closest = std::min(closest, Distance(world.Position(other), where));
    }
    EXPECT_LT(closest, 0.3f) << "a switched-off agent takes no part in avoidance";

    world.SetEnabled(imp, true);
    EXPECT_LT(Distance(world.Position(imp), where), 1e-3f);
    // The old goal is not taken up again, so the caller has to send the agent anew.
    EXPECT_FALSE(world.HasPath(imp)) << "switched on again, it waits for a destination";
    Step(world, 30);
    EXPECT_LT(Distance(world.Position(imp), where), 0.05f);
    EXPECT_TRUE(world.SetDestination(imp, {6, 0, 0}));
}

TEST(NavWorld, AgentPlacedOffTheMeshIsSnappedWithOneWarningNamingIt)
{
    struct Case
    {
        Vec3 position;
        bool off;
    };
    // 3 cm above the floor still counts as on it. At 1.2 m up, or 4 m beyond the edge, the agent
    // is moved, with a warning.
    const Case cases[] = {
        {{0, 0, 0}, false},   {{1, 0.03f, 2}, false}, {{0, 0, 14}, true},
        {{0, 1.2f, 0}, true}, {{14, 0, 14}, true},
    };
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.position.x << ", " << c.position.y << ", " << c.position.z << ")");
        LogCapture log;
        const NavAgentId imp = world.AddAgent("Imp 3", c.position);
        const Vec3 placed = world.Position(imp);
        EXPECT_NEAR(placed.y, 0, 0.05f);
        // The walkable area ends at 10 - 0.5 = 9.5 m; the extra 0.1 m allows for the mesh's
        // coarseness.
        EXPECT_LE(std::fabs(placed.x), 9.6f);
        EXPECT_LE(std::fabs(placed.z), 9.6f);
        // Stepping afterwards must not bring the warning up again.
        Step(world, 10);
        EXPECT_EQ(log.warnings.size(), c.off ? 1u : 0u);
        EXPECT_EQ(log.CountContaining("'Imp 3'"), c.off ? 1 : 0);
        // Removed so that the next agent starts on an empty floor.
        world.RemoveAgent(imp);
    }

    LogCapture log;
    const NavAgentId imp = world.AddAgent("Imp 4", {0, 0, 0});
    EXPECT_TRUE(world.Warp(imp, {0, 0, -14}));
    // Warping snaps in the same way as placing: z = -14 ends at the walkable edge near -9.5 and
    // logs one warning. The warp after it lands on the mesh and adds none.
    EXPECT_NEAR(world.Position(imp).z, -9.5f, 0.2f);
    EXPECT_EQ(log.CountContaining("'Imp 4'"), 1);
    EXPECT_TRUE(world.Warp(imp, {3, 0, 3}));
    EXPECT_LT(Distance(world.Position(imp), {3, 0, 3}), 0.01f);
    EXPECT_EQ(log.warnings.size(), 1u);
}

TEST(NavWorld, WarpedAgentKeepsItsGoalAndWalksThereFromItsNewPlace)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    const NavAgentId imp = world.AddAgent("Imp", {-6, 0, -6});
    ASSERT_TRUE(world.SetDestination(imp, {6, 0, 6}));
    Step(world, 30);
    ASSERT_TRUE(world.Warp(imp, {6, 0, -6}));
    EXPECT_LT(Distance(world.Position(imp), {6, 0, -6}), 0.01f);
    // The goal survives the warp but the old path does not, so a new one is due on the next
    // update.
    EXPECT_TRUE(world.PathPending(imp));
    world.Update(kFrame);
    // From (6, -6) to (6, 6) the way is a straight 12 m.
    EXPECT_NEAR(world.RemainingDistance(imp), 12.0f, 0.2f);
    RunUntilSettled(world, imp, 10);
    EXPECT_LT(Distance(world.Position(imp), {6, 0, 6}), 0.05f);
}

TEST(NavWorld, DestinationOnAnUnreachableIslandSendsTheAgentToTheNearestReachablePoint)
{
    NavWorld world;
    navtest::Load(world, navtest::FloorAndIsland());
    const NavAgentId imp = world.AddAgent("Imp", {-3, 0, 1});
    const Vec3 island{13, 0, 0};
    ASSERT_TRUE(world.SetDestination(imp, island));
    // Until a path is computed, the destination reads back as the point asked for; that no path
    // leads there shows only after the search.
    EXPECT_LT(Distance(world.Destination(imp), island), 0.05f) << "the island is on the mesh";

    world.Update(kFrame);
    // The search has replaced the goal with the closest point it could reach, 5 - 0.5 = 4.5 m
    // east.
    const Vec3 nearest = world.Destination(imp);
    EXPECT_NEAR(nearest.x, 4.5f, 0.3f) << "the main floor's east edge, an agent radius in";
    EXPECT_NEAR(nearest.z, 0.0f, 1.0f);

    for (int i = 0; i < 60 * 6; ++i) {
        // Chasing code asks again every frame: it must not start a new search each time.
        ASSERT_TRUE(world.SetDestination(imp, island));
        // The destination now reads differently from what is asked, so the repeat has to be
        // recognised by the point that was requested, not by the one the agent walks to.
        ASSERT_FALSE(world.PathPending(imp)) << "frame " << i;
        world.Update(kFrame);
    }
    EXPECT_LT(Distance(world.Position(imp), nearest), 0.05f);
    EXPECT_LT(world.RemainingDistance(imp), 0.05f);

    auto path = world.FindPath({-3, 0, 1}, island);
    ASSERT_TRUE(path);
    // A direct query has no destination to rewrite, so it says by this flag that the path stops
    // short.
    EXPECT_TRUE(path->partial);
    EXPECT_NEAR(path->corners.back().x, 4.5f, 0.3f);
}

TEST(NavWorld, DestinationOffTheMeshIsReadBackAsTheNearestPointOnIt)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    const NavAgentId imp = world.AddAgent("Imp", {0, 0, 0});
    // A goal at head height beyond the edge, as a player's position might be.
    ASSERT_TRUE(world.SetDestination(imp, {0, 1.5f, 12}));
    const Vec3 d = world.Destination(imp);
    // The edge at 10 m less the agent radius gives 9.5.
    EXPECT_NEAR(d.z, 9.5f, 0.2f);
    EXPECT_NEAR(d.y, 0.0f, 0.05f);
    RunUntilSettled(world, imp, 10);
    EXPECT_LT(Distance(world.Position(imp), d), 0.05f);
}

TEST(NavWorld, AgentsWalkingTowardEachOtherAvoidOneAnother)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    const NavAgentId a = world.AddAgent("A", {-6, 0, 0});
    // Set 5 cm to the side, so the two do not meet in perfect symmetry.
    const NavAgentId b = world.AddAgent("B", {6, 0, 0.05f});
    ASSERT_TRUE(world.SetDestination(a, {6, 0, 0}));
    ASSERT_TRUE(world.SetDestination(b, {-6, 0, 0.05f}));
    float closest = 100;
    for (int i = 0; i < 60 * 10; ++i) {
        world.Update(kFrame);
        closest = std::min(closest, FlatDistance(world.Position(a), world.Position(b)));
    }
    // Two radii add up to 1 m, so this bound tolerates an overlap of up to 0.2 m in passing.
    EXPECT_GT(closest, 0.8f) << "two agents of radius 0.5 should barely touch";
    EXPECT_LT(Distance(world.Position(a), {6, 0, 0}), 0.1f);
    EXPECT_LT(Distance(world.Position(b), {-6, 0, 0.05f}), 0.1f);
}

// Agents that stand still for a while drop out of the crowd's steps to save time; they must come
// back in as soon as someone walks their way, and as soon as they are sent somewhere.
TEST(NavWorld, StandingAgentsAreStillWalkedRoundAndLeaveAtOnceWhenSent)
{
    enum class Standing
    {
        NoGoal,
        AtItsGoalAskedEveryFrame,
        Stopped
    };
    // Each way of standing has to allow both halves of the test: being walked round by a passer,
    // and leaving when sent.
    for (Standing kind : {Standing::NoGoal, Standing::AtItsGoalAskedEveryFrame, Standing::Stopped}) {
        SCOPED_TRACE(static_cast<int>(kind));
        NavWorld world;
        navtest::Load(world, navtest::Floor());
        const Vec3 post{0, 0, 0};
        const NavAgentId guard = world.AddAgent("Guard", post);
        const NavAgentId mate = world.AddAgent("Mate", {-3, 0, 0}); // another one standing near
        if (kind == Standing::Stopped)
            world.SetStopped(guard, true);
        // An assertion that fails in here leaves the lambda alone, so the loops around it go on.
        auto frame = [&] {
            // Asking for the same post each frame is no news to the agent and starts no new walk.
            if (kind == Standing::AtItsGoalAskedEveryFrame) {
                ASSERT_TRUE(world.SetDestination(guard, post));
            }
            world.Update(kFrame);
        };
        for (int i = 0; i < 60 * 3; ++i)
            frame(); // long enough to be left out of the steps

        // A passer walks straight through the guard's post from far off.
        const NavAgentId passer = world.AddAgent("Passer", {0, 0, -6});
        ASSERT_TRUE(world.SetDestination(passer, {0.02f, 0, 6}));
        float closest = 100;
        for (int i = 0; i < 60 * 8; ++i) {
            frame();
            closest = std::min(closest, FlatDistance(world.Position(passer), world.Position(guard)));
        }
        EXPECT_GT(closest, 0.7f) << "the guard must still be seen and walked round";
        EXPECT_LT(FlatDistance(world.Position(passer), {0.02f, 0, 6}), 0.1f);
        // The mate may be nudged by the traffic, but not driven from its place.
        EXPECT_LT(FlatDistance(world.Position(mate), {-3, 0, 0}), 1.0f);

        // Sent elsewhere after standing a long time, it sets off on the next step.
        for (int i = 0; i < 60 * 3; ++i)
            frame();
        // A stopped agent accepts a goal without walking to it, so the flag has to be lifted
        // before it can leave.
        if (kind == Standing::Stopped)
            world.SetStopped(guard, false);
        const Vec3 away{-6, 0, 4};
        const Vec3 before = world.Position(guard);
        ASSERT_TRUE(world.SetDestination(guard, away));
        // 12 frames are 0.2 seconds, enough to tell setting off at once from a late wake-up.
        Step(world, 12);
        EXPECT_GT(FlatDistance(world.Position(guard), before), 0.1f) << "it should have set off";
        RunUntilSettled(world, guard, 10);
        EXPECT_LT(FlatDistance(world.Position(guard), away), 0.05f);
    }
}

TEST(NavWorld, FacingTurnsTowardWhereTheAgentWalksAtTheTurningSpeed)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    NavAgentSettings settings;
    settings.angularSpeed = 120;
    const NavAgentId imp = world.AddAgent("Imp", {-6, 0, 0}, settings, 0);
    ASSERT_TRUE(world.SetDestination(imp, {6, 0, 0}));
    Step(world, 15);
    EXPECT_GT(world.Yaw(imp), 1.0f);
    // 15 frames at 120 degrees a second allow at most 30 degrees.
    EXPECT_LE(world.Yaw(imp), 120 * 15 * kFrame + 0.01f) << "no faster than the turning speed";
    // Two more seconds allow for 240 degrees, far more than the turn to 90 needs, so the yaw has
    // to stop there and not swing past.
    Step(world, 120);
    EXPECT_NEAR(world.Yaw(imp), 90.0f, 2.0f);
    const Vec3 forward = world.Facing(imp) * kForward;
    EXPECT_NEAR(forward.x, 1.0f, 0.01f);

    // Walking back west turns it round to 270, the short way through 180.
    ASSERT_TRUE(world.SetDestination(imp, {-6, 0, 0}));
    Step(world, 240);
    EXPECT_NEAR(world.Yaw(imp), 270.0f, 2.0f);
}

TEST(NavWorld, FixedStepIntervalMovesAgentsSmoothlyAndKeepsTheRules)
{
    NavWorld world;
    navtest::Load(world, navtest::WalledFloor());
    // Twice the frame time, so a crowd step falls on every other update and the frames between
    // have to be filled in.
    world.SetStepInterval(1.0f / 30);
    EXPECT_NEAR(world.StepInterval(), 1.0f / 30, 1e-6f);
    const NavAgentId imp = world.AddAgent("Imp", {-5, 0, -5});
    ASSERT_TRUE(world.SetDestination(imp, {-5, 0, 5}));
    world.Update(kFrame);
    EXPECT_FALSE(world.PathPending(imp)) << "paths are computed on every update, step or not";

    // Between crowd steps the agent still moves on every frame, by about its speed.
    Step(world, 60);
    Vec3 before = world.Position(imp);
    for (int i = 0; i < 30; ++i) {
        world.Update(kFrame);
        const float moved = Distance(world.Position(imp), before);
        // The lower bound catches a frame that shows no movement because no step fell on it. The
        // upper one, about 0.09 m against 0.058 m for a frame at 3.5 m/s, catches a whole step
        // shown as one jump.
        EXPECT_GT(moved, 0.01f) << "frame " << i;
        EXPECT_LT(moved, 3.5f * kFrame * 1.5f) << "frame " << i;
        before = world.Position(imp);
    }

    // Stopping holds it where it was shown, at once.
    world.Update(kFrame);
    // The position shown can lie between two crowd steps. Stopping must hold this one and not jump
    // to the step's own.
    const Vec3 shown = world.Position(imp);
    world.SetStopped(imp, true);
    EXPECT_LT(Distance(world.Position(imp), shown), 1e-3f);
    Step(world, 30);
    EXPECT_LT(Distance(world.Position(imp), shown), 1e-3f);
    world.SetStopped(imp, false);

    RunUntilSettled(world, imp, 20);
    EXPECT_LT(Distance(world.Position(imp), {-5, 0, 5}), 0.05f);
}

// Two worlds walked alike: one asked RemainingDistanceAtMost, the other RemainingDistance itself
// compared with the same limits. The answers agree on every frame, between fixed-interval steps
// too (where the figure of the step's first question holds), while goals move round the wall
// (the straight line there is far shorter than the path) and agents stop and walk on.
TEST(NavWorld, RemainingDistanceAtMostAnswersAsTheDistanceItselfWould)
{
    struct Case
    {
        const char* name;
        float stepInterval;
        std::vector<float> limits;
    };
    const Case cases[] = {
        {"every frame a step", 0, {0.6f, 1.8f, 6, 15}},
        {"a step every other frame", 1.0f / 30, {0.6f, 1.8f, 6, 15}},
        {"a step every fourth frame, limits growing", 1.0f / 15, {0.5f, 4, 9, 14, 20, 40}},
    };
    const Vec3 starts[] = {{-5, 0, -3}, {-8, 0, -6}, {2, 0, -2}, {8, 0, -8}, {-3, 0, 4}, {4, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavWorld asked, told;
        std::vector<NavAgentId> a, t;
        for (NavWorld* w : {&asked, &told}) {
            navtest::Load(*w, navtest::WalledFloor());
            w->SetStepInterval(c.stepInterval);
            // Both worlds get the same agents in the same order, so index i means the same agent
            // in either list.
            auto& ids = w == &asked ? a : t;
            for (Vec3 at : starts)
                ids.push_back(w->AddAgent("Imp", at));
        }
        for (int frame = 0; frame < 420; ++frame) {
            // The goal circles the room behind the wall; every third agent chases it, the rest
            // walk to posts of their own.
            const float angle = static_cast<float>(frame) * 0.02f;
            const Vec3 goal{-4 + 3 * std::cos(angle), 0, 5 + 2 * std::sin(angle)};
            for (std::size_t i = 0; i < a.size(); ++i) {
                // Agents 0 and 3 chase the moving goal. The others have fixed posts along z = 6,
                // at x = -4.5, -2, 3 and 5.5.
                const Vec3 to = i % 3 == 0 ? goal : Vec3{-7.0f + 2.5f * static_cast<float>(i), 0, 6};
                asked.SetDestination(a[i], to);
                told.SetDestination(t[i], to);
                // Agent 1 stands for frames 61 to 89 of each 90 and walks for the rest.
                const bool stop = i == 1 && frame % 90 > 60;
                asked.SetStopped(a[i], stop);
                told.SetStopped(t[i], stop);
                // One or two of the limits on each frame, others on the next (as an enemy that
                // changes its state between two steps asks another).
                const std::size_t n = c.limits.size();
                for (std::size_t k = 0; k < 1 + (static_cast<std::size_t>(frame) + i) % 2; ++k) {
                    // With four limits, agent 0 on frame 5 asks two questions: entry 5 % 4 = 1
                    // (1.8 m), then (5 + 3) % 4 = 0 (0.6 m).
                    const float limit = c.limits[(static_cast<std::size_t>(frame) + k * 3 + i) % n];
                    ASSERT_EQ(asked.RemainingDistanceAtMost(a[i], limit),
                              told.RemainingDistance(t[i]) <= limit)
                        << "agent " << i << ", frame " << frame << ", limit " << limit;
                }
            }
            asked.Update(kFrame);
            told.Update(kFrame);
            // Equal to the last bit: asking the question must not change how an agent walks.
            for (std::size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ(asked.Position(a[i]), told.Position(t[i])) << "agent " << i << ", frame " << frame;
        }
    }
}

TEST(NavWorld, LongPathThroughManyRoomsIsWalkedToItsEnd)
{
    // 192 rooms in a serpentine: the way to the last room is far longer than one planned path holds.
    NavWorld world;
    // Twelve rooms of 6 m along x and sixteen along z. Odd rows are walked back toward x = 0, so
    // the last row, 15, ends in the room around (3, 93).
    navtest::Load(world, navtest::Rooms(12, 16, 6, true));
    NavAgentSettings fast;
    fast.speed = 12;
    fast.acceleration = 40;
    const NavAgentId imp = world.AddAgent("Imp", {3, 0, 3}, fast);
    const Vec3 goal{3, 0, 93}; // room (0, 15): the end of the serpentine
    ASSERT_TRUE(world.SetDestination(imp, goal));
    world.Update(kFrame);
    // What the agent knows at first may be just a part of the way, so this bound is far below the
    // full length.
    EXPECT_GT(world.RemainingDistance(imp), 40.0f);

    auto path = world.FindPath({3, 0, 3}, goal);
    ASSERT_TRUE(path);
    EXPECT_FALSE(path->partial);
    // Sixteen rows of eleven 6 m moves are 1056 m, and the fifteen changes of row come on top.
    EXPECT_GT(path->length, 1000.0f) << "the way winds through every room";

    float bestZ = 0;
    int frames = 0;
    for (; frames < 60 * 150 && Distance(world.Position(imp), goal) > 0.05f; ++frames) {
        world.Update(kFrame);
        bestZ = std::max(bestZ, world.Position(imp).z);
    }
    EXPECT_LT(Distance(world.Position(imp), goal), 0.05f) << "got as far as z = " << bestZ;
    // A lower limit on the time: at 12 m/s a path of 1100 m takes about 5500 frames, and fewer
    // than nine tenths of that would mean a shortcut.
    EXPECT_GT(frames, static_cast<int>(path->length / fast.speed * 60 * 0.9f)) << "it walked the whole way";
}

TEST(NavWorld, GrowingTheCrowdKeepsEveryAgentsPath)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    const NavAgentId walker = world.AddAgent("Walker", {-8, 0, -8});
    ASSERT_TRUE(world.SetDestination(walker, {8, 0, 8}));
    Step(world, 30);
    const float remaining = world.RemainingDistance(walker);

    std::vector<NavAgentId> crowd;
    // No update runs while these join, so the walker's path has to survive the growth itself; a
    // search afterwards could not hide its loss.
    for (int i = 0; i < 100; ++i) {
        crowd.push_back(world.AddAgent("Crowd " + std::to_string(i),
                                       {-8.0f + (i % 10) * 1.6f, 0, 2.0f + (i / 10) * 0.8f}));
        ASSERT_NE(crowd.back(), kNoNavAgent);
    }
    EXPECT_EQ(world.AgentCount(), 101);
    EXPECT_FALSE(world.PathPending(walker));
    EXPECT_NEAR(world.RemainingDistance(walker), remaining, 0.01f);
    for (NavAgentId id : crowd)
        EXPECT_NEAR(world.Position(id).y, 0.0f, 0.01f);
}

TEST(NavWorld, AgentsBeyondTheLimitAreRefusedWithAWarning)
{
    NavWorld world; // no mesh: agents are cheap bookkeeping then
    for (int i = 0; i < 16384; ++i)
        ASSERT_NE(world.AddAgent("Imp", {0, 0, 0}), kNoNavAgent);
    // Starts once the limit is reached, so it holds nothing from the agents that were accepted.
    LogCapture log;
    EXPECT_EQ(world.AddAgent("One too many", {0, 0, 0}), kNoNavAgent);
    EXPECT_EQ(log.CountContaining("'One too many'"), 1);
}

TEST(NavWorld, BadCallsAreRefusedWithoutHarm)
{
    LogCapture log;
    NavWorld world;
    const float nan = std::nanf("");

    // No mesh yet: agents exist but cannot walk.
    const NavAgentId early = world.AddAgent("Early", {1, 0, 1});
    ASSERT_NE(early, kNoNavAgent);
    EXPECT_FALSE(world.SetDestination(early, {2, 0, 2}));
    world.Update(kFrame);
    EXPECT_EQ(world.Position(early), Vec3(1, 0, 1));
    EXPECT_FALSE(world.SamplePosition({0, 0, 0}, 5));
    EXPECT_FALSE(world.FindPath({0, 0, 0}, {1, 0, 1}));
    // Without a mesh a ray reports a hit, so a caller testing for a clear way is told that it is
    // blocked.
    EXPECT_TRUE(world.Raycast({0, 0, 0}, {1, 0, 0}).hit);
    world.DrawDebug([](Vec3, Vec3, Vec4) { FAIL() << "nothing to draw"; });

    EXPECT_EQ(world.AddAgent("NaN", {nan, 0, 0}), kNoNavAgent);

    navtest::Load(world, navtest::Floor());
    // Loading the mesh places the agents that were waiting without one, and the same call that
    // failed before now works.
    EXPECT_TRUE(world.SetDestination(early, {2, 0, 2})) << "placed when the mesh came";
    EXPECT_FALSE(world.SetDestination(early, {nan, 0, 0}));
    EXPECT_FALSE(world.Warp(early, {0, nan, 0}));
    // NaN, negative and zero times must leave the world in a state that the walk below can still
    // finish from.
    world.Update(nan);
    world.Update(-1);
    world.Update(0);
    world.Update(1e6f); // a hitch: cut short, and split into bounded steps
    EXPECT_LT(Distance(world.Position(early), {1, 0, 1}), 3.5f * 0.5f + 0.01f);
    RunUntilSettled(world, early, 5);
    EXPECT_LT(Distance(world.Position(early), {2, 0, 2}), 0.05f);

    // Agent settings out of range are clamped, with the agent named.
    NavAgentSettings wild;
    wild.speed = -3;
    wild.radius = nan;
    const NavAgentId odd = world.AddAgent("Odd", {0, 0, 0}, wild);
    // A negative speed becomes 0, while a NaN radius, which has no nearest valid value, falls back
    // to the default. The two corrections share one warning.
    EXPECT_EQ(world.AgentSettings(odd).speed, 0.0f);
    EXPECT_EQ(world.AgentSettings(odd).radius, NavAgentSettings{}.radius);
    EXPECT_EQ(log.CountContaining("'Odd'"), 1);

    // A removed agent's id is dead for good.
    world.RemoveAgent(odd);
    EXPECT_FALSE(world.IsAgent(odd));
    EXPECT_FALSE(world.SetDestination(odd, {1, 0, 1}));
    // A dead id reads as the zero vector and does no harm.
    EXPECT_EQ(world.Position(odd), Vec3(0));
    const NavAgentId reused = world.AddAgent("Reused", {0, 0, 0});
    // The new agent must get a different id, or a caller still holding the old one would steer a
    // stranger.
    EXPECT_NE(reused, odd);
    EXPECT_FALSE(world.IsAgent(odd));

    // A mesh that does not check out is refused and the one loaded stays.
    std::string error;
    EXPECT_FALSE(world.LoadMesh({1, 2, 3, 4, 5}, &error));
    EXPECT_FALSE(error.empty());
    // A failed load must leave the earlier mesh in use, so the agent can still be sent somewhere.
    EXPECT_TRUE(world.HasMesh());
    EXPECT_TRUE(world.SetDestination(early, {-2, 0, -2}));
}

TEST(NavWorld, LoadingAnotherMeshPlacesAgentsAgainAndKeepsTheirGoals)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    const NavAgentId imp = world.AddAgent("Imp", {-6, 0, -6});
    ASSERT_TRUE(world.SetDestination(imp, {-6, 0, 6}));
    Step(world, 20);

    navtest::Load(world, navtest::WalledFloor());
    // The old path belongs to the mesh that was replaced. The goal is kept and searched for again
    // on the next update.
    EXPECT_TRUE(world.PathPending(imp));
    world.Update(kFrame);
    // On the open floor at most 12 m were left, so more than 14 shows that the path was found on
    // the new mesh.
    EXPECT_GT(world.RemainingDistance(imp), 14.0f) << "the new wall is in the way";
    RunUntilSettled(world, imp, 15);
    EXPECT_LT(Distance(world.Position(imp), {-6, 0, 6}), 0.05f);
}

TEST(NavWorld, SamplePositionFindsTheNearestPointWithinReach)
{
    NavWorld world;
    navtest::Load(world, navtest::Floor());
    auto onFloor = world.SamplePosition({1, 0.3f, 2}, 1);
    ASSERT_TRUE(onFloor);
    EXPECT_LT(Distance(*onFloor, {1, 0, 2}), 0.05f);
    // The nearest walkable point is at z = 9.5, which is 4.5 m away: out of reach at 1 m, found at
    // 5.
    EXPECT_FALSE(world.SamplePosition({0, 0, 14}, 1));
    auto edge = world.SamplePosition({0, 0, 14}, 5);
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->z, 9.5f, 0.2f);
}

} // namespace
} // namespace fs
