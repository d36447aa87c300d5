// The broadphase against the plainest answer there is: every pair of boxes compared.

#include "engine/physics/LayerBroadphase.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

using fs::physics::LayerBroadphase;

namespace {

struct Thing
{
    // The proxy is given this object's raw address, so the object lives on the heap: the address
    // stays the same while the vector grows, erases or moves its elements.
    std::unique_ptr<btCollisionObject> object = std::make_unique<btCollisionObject>();
    btBroadphaseProxy* proxy = nullptr;
    btVector3 min, max;
};

// Keeps the same boxes twice, in its own list and in the broadphase, and each change goes to both.
// Pairs() asks the broadphase and Expected() works from the list alone, so the two can be compared
// after any sequence of adds, moves and removals.
class Field
{
public:
    // Layer 0 meets 1 and 2; 1 meets only 0; 2 meets 0 and itself.
    Field() : rows{0b110, 0b001, 0b101}, broadphase(rows) {}

    void Add(int layer, std::mt19937& rng)
    {
        Thing t;
        // The layer is handed over only on the object, since the group and mask given to
        // createProxy have every bit set and filter nothing. Expected() reads it back from the
        // same place.
        t.object->setUserIndex2(layer);
        Place(t, rng, true);
        t.proxy = broadphase.createProxy(t.min, t.max, BOX_SHAPE_PROXYTYPE, t.object.get(), -1, -1, nullptr);
        things.push_back(std::move(t));
    }

    void Remove(std::size_t i)
    {
        // The proxy must go first: erasing the entry frees the object it refers to and loses the
        // pointer to it. Erasing also shifts the later things down by one index.
        broadphase.destroyProxy(things[i].proxy, nullptr);
        things.erase(things.begin() + static_cast<std::ptrdiff_t>(i));
    }

    /// Far (anywhere in the field) or near (a step of up to 30 cm, as walkers make).
    void Place(Thing& t, std::mt19937& rng, bool far)
    {
        std::uniform_real_distribution<float> where(-20, 20), step(-0.3f, 0.3f), size(0.2f, 3);
        // A near move starts from the box the thing already has and keeps its size, so a new thing
        // must be placed far first, as Add does.
        btVector3 centre = far ? btVector3(where(rng), where(rng) / 4, where(rng))
                               : (t.min + t.max) / 2 + btVector3(step(rng), step(rng), step(rng));
        btVector3 half = far ? btVector3(size(rng), size(rng), size(rng)) / 2 : (t.max - t.min) / 2;
        t.min = centre - half;
        t.max = centre + half;
    }

    void Move(std::size_t i, std::mt19937& rng, bool far)
    {
        Place(things[i], rng, far);
        broadphase.setAabb(things[i].proxy, things[i].min, things[i].max, nullptr);
    }

    std::set<std::pair<int, int>> Pairs()
    {
        // The pair cache is read only after this call has brought it up to date with the moves
        // made so far.
        broadphase.calculateOverlappingPairs(nullptr);
        std::set<std::pair<int, int>> out;
        btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
        for (int i = 0; i < cache->getNumOverlappingPairs(); ++i) {
            const btBroadphasePair& p = cache->getOverlappingPairArray()[i];
            // The smaller id goes first, as in Expected(), so the order of the two proxies within
            // a pair cannot make the sets differ.
            out.emplace(std::min(p.m_pProxy0->m_uniqueId, p.m_pProxy1->m_uniqueId),
                        std::max(p.m_pProxy0->m_uniqueId, p.m_pProxy1->m_uniqueId));
        }
        return out;
    }

    std::set<std::pair<int, int>> Expected() const
    {
        std::set<std::pair<int, int>> out;
        for (std::size_t i = 0; i < things.size(); ++i)
            for (std::size_t j = i + 1; j < things.size(); ++j) {
                const Thing &a = things[i], &b = things[j];
                // Only one direction is looked up, so rows must be symmetric. For layers 0 and 2,
                // 0b110 >> 2 gives 1 and they meet; for two things of layer 1, 0b001 >> 1 gives 0
                // and they do not.
                bool meet = (rows[a.object->getUserIndex2()] >> b.object->getUserIndex2()) & 1u;
                bool overlap = a.min.x() <= b.max.x() && b.min.x() <= a.max.x() && a.min.y() <= b.max.y() &&
                               b.min.y() <= a.max.y() && a.min.z() <= b.max.z() && b.min.z() <= a.max.z();
                if (meet && overlap)
                    out.emplace(std::min(a.proxy->m_uniqueId, b.proxy->m_uniqueId),
                                std::max(a.proxy->m_uniqueId, b.proxy->m_uniqueId));
            }
        return out;
    }

    // Bit j of rows[i] says that layer i meets layer j. Declared before the broadphase because
    // members are initialised in this order and its constructor is given the rows.
    std::uint32_t rows[3];
    LayerBroadphase broadphase;
    std::vector<Thing> things;
};

} // namespace

TEST(LayerBroadphase, PairsAreExactlyTheOverlapsOfLayersThatMeetWhateverMovesComesOrGoes)
{
    std::mt19937 rng(3);
    Field field;
    for (int i = 0; i < 150; ++i)
        field.Add(i % 3, rng);
    ASSERT_EQ(field.Pairs(), field.Expected());
    // Without any overlap, two empty sets would agree and prove nothing.
    ASSERT_FALSE(field.Expected().empty());

    std::uniform_int_distribution<int> pick(0, 99);
    for (int round = 0; round < 60; ++round) {
        for (std::size_t i = 0; i < field.things.size(); ++i) {
            int roll = pick(rng);
            // Rolls run from 0 to 99, so about 30% of the things step, 3% leap and the rest stay
            // put in each round.
            if (roll < 30)
                field.Move(i, rng, false); // walking
            else if (roll < 33)
                field.Move(i, rng, true); // teleported
        }
        // One removal and one addition in rounds 3, 10, 17 and so on keep the count at 150 while
        // the new thing may land in another layer.
        if (round % 7 == 3) {
            field.Remove(static_cast<std::size_t>(pick(rng)) % field.things.size());
            field.Add(pick(rng) % 3, rng);
        }
        ASSERT_EQ(field.Pairs(), field.Expected()) << "round " << round;
    }
}

// The box query takes no layer, so the expected set is built from the bounds alone, without rows.
// Touching faces count as overlap here too.
TEST(LayerBroadphase, AnAabbTestFindsEveryProxyTouchingTheBoxInAnyLayer)
{
    std::mt19937 rng(5);
    Field field;
    for (int i = 0; i < 60; ++i)
        field.Add(i % 3, rng);
    struct Collect : btBroadphaseAabbCallback
    {
        std::set<int> ids;
        bool process(const btBroadphaseProxy* p) override
        {
            ids.insert(p->m_uniqueId);
            return true;
        }
    } found;
    const btVector3 lo(-5, -5, -5), hi(5, 5, 5);
    field.broadphase.aabbTest(lo, hi, found);
    std::set<int> expected;
    for (const Thing& t : field.things)
        if (t.min.x() <= hi.x() && lo.x() <= t.max.x() && t.min.y() <= hi.y() && lo.y() <= t.max.y() &&
            t.min.z() <= hi.z() && lo.z() <= t.max.z())
            expected.insert(t.proxy->m_uniqueId);
    EXPECT_EQ(found.ids, expected);
    EXPECT_FALSE(expected.empty());
}
