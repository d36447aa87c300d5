#pragma once
/// Bullet's broadphase for our worlds: one bounding-volume tree per layer, and pairs looked for
/// only by what moved, only among the layers its own layer meets.
///
/// A crowd of enemies packed round the player overlaps itself everywhere, yet enemies never touch
/// one another (the layer matrix says so): a single tree over every body would walk through all
/// those overlaps for each enemy that moves, only for the pair filter to throw them away. Here an
/// enemy that moves looks in the player's layer, the projectiles' and so on, and never meets its
/// neighbours at all. Bodies that stand still (the level, guards asleep at their posts) cost
/// nothing per step.

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace fs::physics {

/// Flags kept in btCollisionObject user index 3 for the pair filter (user index 2 is the layer,
/// user index 1 the body slot, and the user pointer holds the body's group as a number).
enum BodyFlags : int
{
    kFlagTrigger = 1,
    kFlagDynamic = 2,
    kFlagMoves = 4, ///< Kinematic or Dynamic
};

class LayerBroadphase : public btBroadphaseInterface
{
public:
    static constexpr int kLayers = 32;
    /// Leaves are this much larger than their body's box each way (metres), so that a body
    /// walking along does not reshape its tree on every step.
    static constexpr float kFatMargin = 0.25f;

    /// `layerRows[a]` bit b says whether layers a and b meet (both ways); the array must outlive
    /// us. A proxy's layer is its collision object's user index 2 and its flags (BodyFlags) user
    /// index 3, read when the proxy is made (a body whose layer or flags change is made again).
    explicit LayerBroadphase(const std::uint32_t* layerRows);
    ~LayerBroadphase() override;
    LayerBroadphase(const LayerBroadphase&) = delete;
    LayerBroadphase& operator=(const LayerBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    /// Hands the callback every proxy whose box meets the box swept along the ray (a superset:
    /// Bullet's ray and sweep callbacks test the shapes themselves).
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    /// Adds the pairs of everything that moved (or was made) since the last call, and drops its
    /// pairs that no longer overlap.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    /// Whether this moving body, kinematic, could pair with nothing there is now: a solid one meets
    /// only rigid bodies and triggers, a trigger meets anything, and only in the layers its own
    /// layer meets. Its box may then go stale (LetStale) until something it could meet comes.
    bool MeetsNothing(const btBroadphaseProxy* proxy) const;
    /// Leaves the proxy's box where it is until it is set again; it is handed back by TakeStale
    /// once something it could meet has been made.
    void LetStale(btBroadphaseProxy* proxy);
    /// The objects of the stale proxies that could meet something now (their boxes must be set
    /// before pairs are looked for). Nothing when no proxy was made since the last call.
    void TakeStale(btAlignedObjectArray<btCollisionObject*>& out);

    btOverlappingPairCache* getOverlappingPairCache() override { return &pairs; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void printStats() override {}

private:
    struct Proxy : btBroadphaseProxy
    {
        btDbvtNode* leaf = nullptr;
        int layer = 0;
        int flags = 0;
        int movedIndex = -1; ///< place in `moved`, or -1
        int staleIndex = -1; ///< place in `stale`, or -1
    };

    void MarkMoved(Proxy& proxy);
    void Unmark(Proxy& proxy);
    void Freshen(Proxy& proxy);
    void Query(const btDbvtVolume& box, std::uint32_t layers, btDbvt::ICollide& collide) const;

    const std::uint32_t* layerRows;
    btDbvt trees[kLayers];
    int reshaped[kLayers] = {}; // leaves put in or taken out since the tree was last rebuilt
    std::uint32_t touched = 0;  // layers whose trees changed since the last pairing
    btHashedOverlappingPairCache pairs;
    std::vector<Proxy*> moved;
    // Proxies in each layer, and of those the rigid bodies and triggers (what solid kinematic
    // bodies can meet); layers holding any of either.
    int proxiesIn[kLayers] = {};
    int pairableIn[kLayers] = {};
    std::uint32_t occupied = 0, pairable = 0;
    std::vector<Proxy*> stale;
    bool madeSinceStale = false;
    mutable btAlignedObjectArray<const btDbvtNode*> stack; // for tree walks
    int nextId = 1;
};

} // namespace fs::physics
