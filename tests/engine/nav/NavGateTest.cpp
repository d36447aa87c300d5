/*
 * Loads a walled floor with a gate in its only gap, then shuts and opens that gate while agents
 * and path queries try to get through. The fixture's Shut stores how many changes the world
 * reports, and WalkCrosses steps the world while watching the agent's z.
 */
#include "NavTestLevels.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

using navtest::kFrame;

// The walled floor with a gate across its only gap (x from 6 to 10 at z = 0): a door.
class NavGateOnWalledFloor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NavGeometry g = navtest::WalledFloor();
        g.AddGate({8, 0.5f, 0}, {4.4f, 2, 0.6f});
        navtest::Load(world, g);
    }
    // The box matches the gate's footprint: centre x 8 with width 4.4 gives 5.8 to 10.2, and depth
    // 0.6 gives z from -0.3 to 0.3.
    void Shut(bool shut) { changed = world.SetGatesOpen({5.8f, -1, -0.3f}, {10.2f, 2, 0.3f}, !shut); }
    /// Steps up to `seconds`, noting whether the agent ever stood north of the wall.
    bool WalkCrosses(NavAgentId agent, float seconds)
    {
        // Once set, the flag stays set, so an agent that crosses and comes back still counts.
        bool crossed = false;
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            world.Update(kFrame);
            crossed = crossed || world.Position(agent).z > 0.2f;
        }
        return crossed;
    }

    NavWorld world;
    int changed = 0;
};

TEST_F(NavGateOnWalledFloor, AShutGateStopsEveryPathThroughItAndOpeningItLetsThemThrough)
{
    Shut(true);
    EXPECT_GT(changed, 0);
    const NavAgentId imp = world.AddAgent("Imp", {-5, 0, -5});
    const Vec3 goal{-5, 0, 5};
    ASSERT_TRUE(world.SetDestination(imp, goal));
    EXPECT_FALSE(WalkCrosses(imp, 12));
    EXPECT_GT(world.Position(imp).z, -1.5f) << "it waits by the wall, the nearest it can get";
    EXPECT_GT(Distance(world.Destination(imp), goal), 1) << "the goal reads as out of reach";
    ASSERT_TRUE(world.FindPath({-5, 0, -5}, goal));
    // A shut gate still yields a path, but one marked as partial because it ends short of the
    // goal.
    EXPECT_TRUE(world.FindPath({-5, 0, -5}, goal)->partial);

    Shut(false);
    EXPECT_GT(changed, 0);
    // SetDestination is not called again, so the world has to remember the goal first asked for,
    // not just the nearest point it could reach.
    for (int i = 0; i < 60 * 12 && Distance(world.Position(imp), goal) > 0.1f; ++i)
        world.Update(kFrame);
    EXPECT_LT(Distance(world.Position(imp), goal), 0.1f) << "through the open door without being told again";
}

TEST_F(NavGateOnWalledFloor, AGateShutWhileAnAgentWalksTowardItTurnsItBack)
{
    const NavAgentId imp = world.AddAgent("Imp", {-5, 0, -5});
    ASSERT_TRUE(world.SetDestination(imp, {-5, 0, 5}));
    for (int i = 0; i < 60; ++i)
        world.Update(kFrame);
    // Guards the test itself: had the agent already passed the gap, shutting the gate would prove
    // nothing.
    ASSERT_LT(world.Position(imp).z, -1) << "still on its way to the gap";
    Shut(true);
    EXPECT_FALSE(WalkCrosses(imp, 12));
}

TEST_F(NavGateOnWalledFloor, ShuttingOrOpeningTwiceOrWhereNoGateIsChangesNothing)
{
    Shut(true);
    EXPECT_GT(changed, 0);
    Shut(true);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(world.SetGatesOpen({-9, -1, -9}, {-7, 2, -7}, false), 0) << "plain floor is no gate";
    NavWorld empty;
    EXPECT_EQ(empty.SetGatesOpen({0, 0, 0}, {1, 1, 1}, false), 0) << "no mesh";
}

} // namespace
} // namespace fs
