#pragma once
/// One body's record in the world: its settings, its Bullet objects and where it is indexed.

#include "engine/physics/MeshShape.h"
#include "engine/physics/MovingSet.h"
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace fs::physics {

/// What a character motor remembers between moves.
struct MotorState
{
    bool grounded = false;
    BodyId ground;
    std::uint64_t groundSerial = 0;
    Vec3 groundPosition{0, 0, 0}; ///< the ground body's Bullet pose at the end of the last move
    Quat groundRotation = Identity();
};

struct Body
{
    std::uint32_t generation = 0;
    bool alive = false;
    std::uint64_t serial = 0; ///< creation order, never reused
    std::uint64_t userData = 0;
    std::uint64_t group = 0; ///< bodies of one non-zero group never touch

    ShapeType type = ShapeType::Box;
    Vec3 centre{0, 0, 0};
    Vec3 half{0.5f, 0.5f, 0.5f}; ///< Box
    float radius = 0.5f;         ///< Sphere, Capsule
    float halfSegment = 0;       ///< Capsule

    MotionType motion = MotionType::Static;
    bool trigger = false;
    bool enabled = true;
    int layer = 0;
    float mass = 1;
    bool useGravity = true;
    float sweepRadius = 0;  ///< Dynamic: radius of the sphere swept along fast moves
    bool character = false; ///< moved by MoveCharacter at least once: its capsule stands upright

    Vec3 position{0, 0, 0}; ///< the owner's origin (Dynamic: as of the last sync)
    Quat rotation = Identity();

    // Declared in this order so that Bullet's object goes before its shape, and the shape
    // before the mesh data it reads.
    std::unique_ptr<MeshShape> mesh;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> object;

    bool inBullet = false;
    /// Kinematic only: listed in WorldState::awakeKinematic, and the steps since it last moved.
    bool kinematicAwake = false;
    std::uint8_t quietSteps = 0;
    bool inTree = false;
    std::uint32_t treeItem = 0;
    std::uint32_t dynamicIndex = 0; ///< place in WorldState::dynamicSlots (Dynamic only)

    MotorState motor;

    BodyId Id(std::uint32_t slot) const { return {slot, generation}; }
};

} // namespace fs::physics
