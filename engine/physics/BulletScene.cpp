#include "engine/physics/BulletScene.h"

namespace fs::physics {

void SteppedWorld::updateAabbs()
{
    auto& broadphase = static_cast<LayerBroadphase&>(*getBroadphase());
    broadphase.TakeStale(staleScratch);
    for (int i = 0; i < staleScratch.size(); ++i)
        updateSingleAabb(staleScratch[i]);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isActive())
            updateSingleAabb(body);
    }
    for (int i = 0; i < boundsOnly.size(); ++i) {
        btRigidBody* body = boundsOnly[i];
        if (!body->isActive())
            continue;
        if (broadphase.MeetsNothing(body->getBroadphaseHandle()))
            broadphase.LetStale(body->getBroadphaseHandle());
        else
            updateSingleAabb(body);
    }
}

void SteppedWorld::removeRigidBody(btRigidBody* body)
{
    // The lists are made afresh before every step; until then nothing walks this one.
    boundsOnly.resizeNoInitialize(0);
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void SteppedWorld::saveKinematicState(btScalar timeStep)
{
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->isKinematicObject() && body->getActivationState() != ISLAND_SLEEPING)
            body->saveKinematicState(timeStep);
    }
}

void SteppedWorld::calculateSimulationIslands()
{
    if (rigidBodies || getNumConstraints() > 0)
        btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void SteppedWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    if (rigidBodies || getNumConstraints() > 0)
        btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

bool BulletScene::PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                                      btBroadphaseProxy* proxy1) const
{
    auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    int layerA = a->getUserIndex2();
    int layerB = b->getUserIndex2();
    if (!((layerRows[layerA] >> layerB) & 1u))
        return false;
    if (a->getUserPointer() && a->getUserPointer() == b->getUserPointer())
        return false; // one group: the colliders of one object never touch each other
    int flagsA = a->getUserIndex3();
    int flagsB = b->getUserIndex3();
    // Rigid bodies meet everything; triggers meet whatever moves; two bodies that are both
    // static or kinematic and solid have nothing to say to each other.
    if ((flagsA | flagsB) & kFlagDynamic)
        return true;
    return ((flagsA | flagsB) & kFlagTrigger) && ((flagsA | flagsB) & kFlagMoves);
}

BulletScene::BulletScene(const std::uint32_t* layerRows)
    : dispatcher(&config), broadphase(layerRows), world(&dispatcher, &broadphase, &solver, &config)
{
    filter.layerRows = layerRows;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Our own queries never go through Bullet's broadphase, so it only serves the simulation.
    world.setForceUpdateAllAabbs(false);
}

BulletScene::~BulletScene()
{
    // Bodies are owned and removed by the world state before we go; make sure none is left.
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
        world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

void BulletScene::Add(btRigidBody* body)
{
    world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void BulletScene::Remove(btRigidBody* body)
{
    world.removeRigidBody(body);
}

void BulletScene::Step(float dt)
{
    world.stepSimulation(dt, 0);
}

} // namespace fs::physics
