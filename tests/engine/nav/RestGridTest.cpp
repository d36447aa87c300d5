/*
 * Checks the rest grid against answers that can be worked out by hand or by brute force. Agents
 * are inserted under slot numbers with a position and a reach, and a mover then takes those near
 * it, which also removes them. Since a query changes the grid, the order of calls in a test
 * matters: a later query can only return what earlier ones left behind.
 */
#include "engine/nav/RestGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace fs {
namespace {

std::vector<int> Sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Every resting agent within its reach (plus the mover's radius) of the mover is found, wherever
// the cells' borders fall, and none beyond it; those found are out of the grid afterwards.
TEST(RestGrid, AMoverTakesExactlyTheRestingAgentsWithinReach)
{
    // The fixed seed makes the layouts repeat from run to run, so a failing round can be
    // reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> coord(-60, 60), reach(0.5f, 4.0f);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        RestGrid grid;
        // Bounds smaller than the spread: points beyond them count in the border cells.
        grid.Reset(-50, -40, 50, 45);
        struct Rester
        {
            float x, z, reach;
            bool in;
        };
        std::vector<Rester> resters;
        for (int slot = 0; slot < 300; ++slot) {
            resters.push_back({coord(rng), coord(rng), reach(rng), true});
            grid.Insert(slot, resters.back().x, resters.back().z, resters.back().reach);
        }
        for (int mover = 0; mover < 40; ++mover) {
            const float x = coord(rng), z = coord(rng), radius = 0.5f;
            // The brute-force answer is built in ascending slot order, so only the grid's answer
            // needs sorting before the comparison.
            std::vector<int> expected;
            for (int slot = 0; slot < 300; ++slot) {
                Rester& r = resters[static_cast<std::size_t>(slot)];
                const float dx = r.x - x, dz = r.z - z, within = r.reach + radius;
                if (r.in && dx * dx + dz * dz < within * within) {
                    expected.push_back(slot);
                    // Marking the agent as gone mirrors its removal by the query below, so later
                    // movers must not expect it again.
                    r.in = false;
                }
            }
            std::vector<int> taken;
            grid.TakeWithin(x, z, radius, -1, taken);
            ASSERT_EQ(Sorted(taken), expected) << "mover at " << x << ", " << z;
            for (int slot : taken)
                EXPECT_FALSE(grid.Contains(slot));
        }
    }
}

TEST(RestGrid, RemovedAgentsAreNotTakenAndTheParityPicksHalfOfThem)
{
    RestGrid grid;
    grid.Reset(0, 0, 100, 100);
    for (int slot = 0; slot < 10; ++slot)
        grid.Insert(slot, 50.0f + 0.1f * static_cast<float>(slot), 50, 2);
    grid.Remove(3);
    grid.Remove(3); // twice: no harm
    std::vector<int> taken;
    // All ten agents lie within 0.9 of the mover and the limit is 2 + 0.5, so only parity and the
    // removal of 3 decide: parity 1 takes the odd slots, and -1 then takes whatever is left.
    grid.TakeWithin(50, 50, 0.5f, 1, taken);
    EXPECT_EQ(Sorted(taken), (std::vector<int>{1, 5, 7, 9}));
    taken.clear();
    grid.TakeWithin(50, 50, 0.5f, -1, taken);
    EXPECT_EQ(Sorted(taken), (std::vector<int>{0, 2, 4, 6, 8}));
    EXPECT_TRUE(grid.Empty());

    // Inserting an agent already in moves it.
    grid.Insert(4, 10, 10, 1);
    grid.Insert(4, 90, 90, 1);
    taken.clear();
    grid.TakeWithin(10, 10, 0.5f, -1, taken);
    EXPECT_TRUE(taken.empty());
    grid.TakeWithin(90, 90, 0.5f, -1, taken);
    EXPECT_EQ(taken, std::vector<int>{4});
}

TEST(RestGrid, HugeOrEmptyBoundsStillGiveAWorkingGrid)
{
    for (float side : {0.0f, 1e6f}) {
        SCOPED_TRACE(side);
        RestGrid grid;
        grid.Reset(-side, -side, side, side);
        grid.Insert(0, 3, 4, 1);
        grid.Insert(1, -side, side, 1);
        std::vector<int> taken;
        // The distance is 0.5 against a limit of 1.1, so slot 0 is taken here. The list is not
        // cleared before the second query, which must append slot 1 to it.
        grid.TakeWithin(3, 4.5f, 0.1f, -1, taken);
        grid.TakeWithin(-side, side, 0.1f, -1, taken);
        EXPECT_EQ(Sorted(taken), (std::vector<int>{0, 1}));
    }
}

} // namespace
} // namespace fs
