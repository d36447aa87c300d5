/*
 * Keeps each body's exact box in its proxy and a larger one in the tree of its layer, and works
 * out overlapping pairs from the list of proxies marked as moved. Making a proxy or changing its
 * box marks it; calculateOverlappingPairs then searches the trees its layer meets, drops parted
 * pairs and empties the list. Searches run on the larger boxes, so their finds are checked again
 * against the exact ones. Separately, the stale list holds bodies whose boxes are left as they
 * are; setting a box or destroying the proxy takes it off.
 */
#include "engine/physics/LayerBroadphase.h"

#include <algorithm>

namespace fs::physics {

namespace {

bool Overlap(const btVector3& minA, const btVector3& maxA, const btVector3& minB, const btVector3& maxB)
{
    return minA.x() <= maxB.x() && minB.x() <= maxA.x() && minA.y() <= maxB.y() && minB.y() <= maxA.y() &&
           minA.z() <= maxB.z() && minB.z() <= maxA.z();
}

bool Overlap(const btBroadphaseProxy& a, const btBroadphaseProxy& b)
{
    return Overlap(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax);
}

btDbvtVolume Fat(const btVector3& min, const btVector3& max)
{
    const btVector3 margin(LayerBroadphase::kFatMargin, LayerBroadphase::kFatMargin,
                           LayerBroadphase::kFatMargin);
    return btDbvtVolume::FromMM(min - margin, max + margin);
}

/// Calls `f` with each leaf's proxy.
template <class F> struct LeafVisitor : btDbvt::ICollide
{
    explicit LeafVisitor(F f) : f(f) {}
    void Process(const btDbvtNode* leaf) override { f(static_cast<btBroadphaseProxy*>(leaf->data)); }
    F f;
};

} // namespace

LayerBroadphase::LayerBroadphase(const std::uint32_t* layerRows) : layerRows(layerRows)
{
    // A leaf that outgrew its box goes back in a few levels above where it was, not from the
    // top of a tree of thousands.
    for (btDbvt& tree : trees)
        tree.m_lkhd = 3;
}

LayerBroadphase::~LayerBroadphase()
{
    // Bullet's world removes its objects first; anything left is ours to free.
    for (btDbvt& tree : trees) {
        struct Free : btDbvt::ICollide
        {
            // Clearing a tree frees its nodes but not what `data` points to, so the proxies go
            // first, while the leaves can still be listed.
            void Process(const btDbvtNode* leaf) override { delete static_cast<Proxy*>(leaf->data); }
        } free;
        if (tree.m_root)
            btDbvt::enumLeaves(tree.m_root, free);
        tree.clear();
    }
}

btBroadphaseProxy* LayerBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                int shapeType, void* userPtr, int collisionFilterGroup,
                                                int collisionFilterMask, btDispatcher*)
{
    auto* p = new Proxy;
    p->m_clientObject = userPtr;
    p->m_collisionFilterGroup = collisionFilterGroup;
    p->m_collisionFilterMask = collisionFilterMask;
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    // Bullet's hashed pair cache looks pairs up by these ids, so no two live proxies may share
    // one.
    p->m_uniqueId = nextId++;
    (void)shapeType;
    const auto* object = static_cast<const btCollisionObject*>(userPtr);
    // The layer indexes fixed arrays and shifts a 32-bit mask, so 40 becomes 31 and -1 becomes 0.
    p->layer = std::clamp(object ? object->getUserIndex2() : 0, 0, kLayers - 1);
    p->flags = object ? object->getUserIndex3() : 0;
    ++proxiesIn[p->layer];
    occupied |= 1u << p->layer;
    // Counted by the stored flags, which destroyProxy reads again, so counts and masks stay in
    // step even if the object's indices change meanwhile.
    if (p->flags & (kFlagDynamic | kFlagTrigger)) {
        ++pairableIn[p->layer];
        pairable |= 1u << p->layer;
    }
    madeSinceStale = true;
    p->leaf = trees[p->layer].insert(Fat(aabbMin, aabbMax), p);
    ++reshaped[p->layer];
    touched |= 1u << p->layer;
    MarkMoved(*p);
    return p;
}

void LayerBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    auto* p = static_cast<Proxy*>(proxy);
    if (--proxiesIn[p->layer] == 0)
        occupied &= ~(1u << p->layer);
    if ((p->flags & (kFlagDynamic | kFlagTrigger)) && --pairableIn[p->layer] == 0)
        pairable &= ~(1u << p->layer);
    // The stale list, the tree, the pairs and the moved list each hold a raw pointer to the proxy,
    // so it must leave all four before it is deleted.
    Freshen(*p);
    trees[p->layer].remove(p->leaf);
    ++reshaped[p->layer];
    touched |= 1u << p->layer;
    pairs.removeOverlappingPairsContainingProxy(p, dispatcher);
    Unmark(*p);
    delete p;
}

void LayerBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher*)
{
    auto* p = static_cast<Proxy*>(proxy);
    // Comes before the equality test, since setting an unchanged box also ends staleness.
    Freshen(*p);
    if (p->m_aabbMin == aabbMin && p->m_aabbMax == aabbMax)
        return;
    p->m_aabbMin = aabbMin;
    p->m_aabbMax = aabbMax;
    const btDbvtVolume exact = btDbvtVolume::FromMM(aabbMin, aabbMax);
    // A box from 0 to 1 gets a leaf from -0.25 to 1.25: at 0.2 to 1.2 it still fits and the tree
    // is left alone, at 0.3 to 1.3 the leaf is updated. Either way the proxy is marked, because
    // its exact overlaps may have changed.
    if (!p->leaf->volume.Contain(exact)) {
        btDbvtVolume fat = Fat(aabbMin, aabbMax);
        trees[p->layer].update(p->leaf, fat);
        touched |= 1u << p->layer;
    }
    MarkMoved(*p);
}

void LayerBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const
{
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void LayerBroadphase::MarkMoved(Proxy& p)
{
    if (p.movedIndex >= 0)
        return;
    p.movedIndex = static_cast<int>(moved.size());
    moved.push_back(&p);
}

// Fills the gap with the last entry, so removal takes constant time but reorders: taking A from A,
// B, C leaves C, B with C at index 0. `p` gets its -1 at the end because it may itself be the last
// entry.
void LayerBroadphase::Unmark(Proxy& p)
{
    if (p.movedIndex < 0)
        return;
    Proxy* last = moved.back();
    moved[static_cast<std::size_t>(p.movedIndex)] = last;
    last->movedIndex = p.movedIndex;
    moved.pop_back();
    p.movedIndex = -1;
}

bool LayerBroadphase::MeetsNothing(const btBroadphaseProxy* proxy) const
{
    const auto* p = static_cast<const Proxy*>(proxy);
    const std::uint32_t meets = layerRows[p->layer];
    // The flags must match exactly, so dynamic and static bodies fall through to false. A solid
    // kinematic body is not counted in `pairable`, so it needs no allowance for itself.
    if (p->flags == kFlagMoves)
        return (meets & pairable) == 0;
    if (p->flags == (kFlagMoves | kFlagTrigger)) {
        // A trigger is counted in `occupied` itself: alone in layer 3, with that layer meeting
        // itself, it would see 1u << 3 and seem to have company.
        std::uint32_t others = meets & occupied;
        if (others == 1u << p->layer && proxiesIn[p->layer] == 1)
            others = 0; // only itself
        return others == 0;
    }
    return false;
}

void LayerBroadphase::LetStale(btBroadphaseProxy* proxy)
{
    auto* p = static_cast<Proxy*>(proxy);
    if (p->staleIndex >= 0)
        return;
    p->staleIndex = static_cast<int>(stale.size());
    stale.push_back(p);
}

void LayerBroadphase::Freshen(Proxy& p)
{
    if (p.staleIndex < 0)
        return;
    Proxy* last = stale.back();
    stale[static_cast<std::size_t>(p.staleIndex)] = last;
    last->staleIndex = p.staleIndex;
    stale.pop_back();
    p.staleIndex = -1;
}

// Leaves the proxies on `stale`; setAabb takes them off when their boxes are set. With the flag
// cleared, one that is handed out but not set is not offered again until another proxy is made.
void LayerBroadphase::TakeStale(btAlignedObjectArray<btCollisionObject*>& out)
{
    out.resizeNoInitialize(0);
    if (!madeSinceStale)
        return;
    madeSinceStale = false;
    for (Proxy* p : stale)
        if (!MeetsNothing(p))
            out.push_back(static_cast<btCollisionObject*>(p->m_clientObject));
}

void LayerBroadphase::Query(const btDbvtVolume& box, std::uint32_t layers, btDbvt::ICollide& collide) const
{
    while (layers) {
        const int layer = __builtin_ctz(layers);
        layers &= layers - 1;
        // The walk uses the shared `stack`, so `collide` must not start another query on this
        // broadphase.
        if (trees[layer].m_root)
            trees[layer].collideTVNoStackAlloc(trees[layer].m_root, box, stack, collide);
    }
}

void LayerBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher)
{
    if (moved.empty())
        return;
    // Trees grown leaf by leaf (a level being built) are rebuilt whole once; trees whose leaves
    // move are kept in shape a little at a time.
    for (std::uint32_t layers = touched; layers; layers &= layers - 1) {
        const int layer = __builtin_ctz(layers);
        btDbvt& tree = trees[layer];
        if (!tree.m_root)
            continue;
        // With 200 leaves the rebuild comes at 51 insertions and removals (51 * 4 > 200); box
        // updates are not counted. Below the threshold, 2500 leaves get 1 + 2 = 3 incremental
        // passes.
        if (reshaped[layer] > 32 && reshaped[layer] * 4 > tree.m_leaves) {
            tree.optimizeTopDown();
            reshaped[layer] = 0;
        } else if (tree.m_leaves > 1) {
            tree.optimizeIncremental(1 + tree.m_leaves / 1000);
        }
    }
    touched = 0;
    for (Proxy* p : moved) {
        const btDbvtVolume box = btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax);
        auto pairUp = [&](btBroadphaseProxy* other) {
            // Two moved proxies find each other twice; the hashed cache keeps one pair.
            if (other != p && Overlap(*p, *other))
                pairs.addOverlappingPair(p, other); // the pair filter has its say here
        };
        LeafVisitor<decltype(pairUp)> visit(pairUp);
        Query(box, layerRows[p->layer], visit);
    }

    // Pairs of something that moved, whose boxes have parted.
    struct Parted : btOverlapCallback
    {
        bool processOverlap(btBroadphasePair& pair) override
        {
            const auto* a = static_cast<const Proxy*>(pair.m_pProxy0);
            const auto* b = static_cast<const Proxy*>(pair.m_pProxy1);
            // Returning true makes the cache remove the pair. `movedIndex` tells the movers apart
            // here, so it is reset only after this pass.
            return (a->movedIndex >= 0 || b->movedIndex >= 0) && !Overlap(*a, *b);
        }
    } parted;
    pairs.processAllOverlappingPairs(&parted, dispatcher);

    for (Proxy* p : moved)
        p->movedIndex = -1;
    moved.clear();
}

void LayerBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                               btBroadphaseAabbCallback& callback)
{
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    auto report = [&](btBroadphaseProxy* p) {
        if (Overlap(p->m_aabbMin, p->m_aabbMax, aabbMin, aabbMax))
            callback.process(p);
    };
    LeafVisitor<decltype(report)> visit(report);
    Query(box, ~0u, visit);
}

void LayerBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                              btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                              const btVector3& aabbMax)
{
    btVector3 lo = rayFrom, hi = rayFrom;
    lo.setMin(rayTo);
    hi.setMax(rayTo);
    aabbTest(lo + aabbMin, hi + aabbMax, rayCallback);
}

void LayerBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const
{
    bool any = false;
    for (const btDbvt& tree : trees) {
        if (!tree.m_root)
            continue;
        // Root boxes include the fat margin, so the result can be larger than the exact bounds.
        const btVector3 lo = tree.m_root->volume.Mins(), hi = tree.m_root->volume.Maxs();
        if (!any) {
            aabbMin = lo;
            aabbMax = hi;
            any = true;
        } else {
            aabbMin.setMin(lo);
            aabbMax.setMax(hi);
        }
    }
    if (!any) {
        aabbMin.setValue(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
        aabbMax.setValue(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    }
}

} // namespace fs::physics
