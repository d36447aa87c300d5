// The moving bodies' tree against a plain walk through every box, while a few of the boxes move
// between queries (only the tree above them is refitted) and bodies come and go.

#include "engine/physics/MovingSet.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using namespace fs;
using namespace fs::physics;

namespace {

Aabb RandomBox(std::mt19937& rng, float spread)
{
    std::uniform_real_distribution<float> where(-spread, spread), size(0.2f, 2);
    Vec3 c(where(rng), where(rng) / 4, where(rng));
    Vec3 h(size(rng), size(rng), size(rng));
    return {c - h * 0.5f, c + h * 0.5f};
}

} // namespace

TEST(MovingSet, QueriesSeeEveryBoxWhereItIsNowWhetherFewOrManyMovedOrCameAndWent)
{
    std::mt19937 rng(11);
    MovingSet set;
    std::vector<Aabb> truth(400);
    std::vector<bool> present(400, false);
    for (std::uint32_t b = 0; b < 300; ++b) {
        truth[b] = RandomBox(rng, 40);
        set.Insert(b, truth[b]);
        present[b] = true;
    }
    std::uniform_int_distribution<std::uint32_t> pick(0, 399);
    for (int round = 0; round < 80; ++round) {
        // Most rounds a handful move, some rounds many; now and then one comes or goes.
        const int movers = round % 10 == 9 ? 200 : 3;
        for (int k = 0; k < movers; ++k) {
            std::uint32_t b = pick(rng);
            if (!present[b])
                continue;
            // Small steps, or (which only the tree's upper nodes can follow) leaps across the field.
            Vec3 step = k % 2 == 0 ? Vec3(0.3f, 0, -0.2f) : RandomBox(rng, 40).min - truth[b].min;
            truth[b] = {truth[b].min + step, truth[b].max + step};
            set.Update(b, truth[b]);
        }
        if (round % 13 == 6) {
            std::uint32_t b = pick(rng);
            if (present[b])
                set.Remove(b);
            else
                set.Insert(b, truth[b] = RandomBox(rng, 40));
            present[b] = !present[b];
        }
        for (int q = 0; q < 5; ++q) {
            const Aabb probe = RandomBox(rng, 40);
            const Aabb query{probe.min - Vec3(3), probe.max + Vec3(3)};
            std::set<std::uint32_t> found, expected;
            set.QueryBox(query, [&](std::uint32_t b) { found.insert(b); });
            for (std::uint32_t b = 0; b < truth.size(); ++b)
                if (present[b] && truth[b].Overlaps(query))
                    expected.insert(b);
            ASSERT_EQ(found, expected) << "round " << round << ", query " << q;
        }
    }
}
