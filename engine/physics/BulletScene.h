#pragma once
/// Bullet's collision world and dynamics world, set up the way the game wants them: every body
/// is a btRigidBody, and one pair filter applies the layer matrix and decides which pairs
/// Bullet needs to look at at all (none between two bodies that never move).

#include "engine/physics/LayerBroadphase.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>

namespace fs::physics {

/// Bullet's dynamics world, told before each step which bodies can move in it: the dynamic ones
/// and the kinematic ones that are awake. Bullet walks its list of moving bodies several times a
/// step, and a level of thousands of enemies standing guard would otherwise be walked through on
/// every one of them.
class SteppedWorld : public btDiscreteDynamicsWorld
{
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    /// The list Bullet steps; bodies added or removed between steps are kept in it by Bullet.
    btAlignedObjectArray<btRigidBody*>& Stepped() { return m_nonStaticRigidBodies; }
    /// Awake kinematic bodies whose velocities nobody needs: triggers (they push nothing), and
    /// every kinematic body while there is no rigid body to push. Their bounds follow them, but
    /// they stay out of the stepped list.
    btAlignedObjectArray<btRigidBody*>& BoundsOnly() { return boundsOnly; }
    /// Whether any rigid body takes part in the next step; without one there is nothing to solve
    /// and no islands to find.
    void SetRigidBodies(bool any) { rigidBodies = any; }
    /// A body leaving the world leaves the lists as well.
    void removeRigidBody(btRigidBody* body) override;

    /// Only the bodies listed can have moved (static and sleeping ones are never active). Of the
    /// bounds-only ones, those that could meet nothing present keep their old box in the
    /// broadphase (thousands of enemies whose layer meets only the player's): it is set once
    /// something they could meet is made.
    void updateAabbs() override;

protected:
    /// Bullet walks every collision object here; the kinematic bodies stepped are enough.
    void saveKinematicState(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;

private:
    btAlignedObjectArray<btRigidBody*> boundsOnly;
    btAlignedObjectArray<btCollisionObject*> staleScratch;
    bool rigidBodies = true;
};

class BulletScene
{
public:
    /// `layerRows[a]` bit b says whether layers a and b collide; the array must outlive us.
    explicit BulletScene(const std::uint32_t* layerRows);
    ~BulletScene();
    BulletScene(const BulletScene&) = delete;
    BulletScene& operator=(const BulletScene&) = delete;

    SteppedWorld& World() { return world; }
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
    LayerBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    SteppedWorld world;
    PairFilter filter;
};

} // namespace fs::physics
