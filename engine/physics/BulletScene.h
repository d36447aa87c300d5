#pragma once
/// Bullet's collision world and dynamics world, set up the way the game wants them: every body
/// is a btRigidBody, and one pair filter applies the layer matrix and decides which pairs
/// Bullet needs to look at at all (none between two bodies that never move).

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace fs::physics {

/// Flags kept in btCollisionObject user index 3 for the pair filter (user index 2 is the layer,
/// user index 1 the body slot, and the user pointer holds the body's group as a number).
enum BodyFlags : int
{
    kFlagTrigger = 1,
    kFlagDynamic = 2,
    kFlagMoves = 4, ///< Kinematic or Dynamic
};

class BulletScene
{
public:
    /// `layerRows[a]` bit b says whether layers a and b collide; the array must outlive us.
    explicit BulletScene(const std::uint32_t* layerRows);
    ~BulletScene();
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;

    btDiscreteDynamicsWorld& World() { return world; }
    btCollisionDispatcher& Dispatcher() { return dispatcher; }

    void Add(btRigidBody* body);
    void Remove(btRigidBody* body);
    void Step(float dt);

private:
    struct PairFilter : btOverlapFilterCallback
    {
        const std::uint32_t* layerRows;
        bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    PairFilter filter;
};

} // namespace fs::physics
