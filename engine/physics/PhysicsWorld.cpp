/*
 * Wraps Bullet behind ids, plain vectors and checked input. Bodies live in reusable slots of
 * WorldState, and an id is good while its generation matches. An enabled body is entered both in
 * Bullet and in the structures that rays and overlaps search, so changes that affect its place
 * there go through Withdraw and Insert or refresh the structures directly. Step notes fast bodies,
 * lets Bullet move them, corrects those that may have passed through something, refreshes the
 * search structure and turns Bullet's manifolds into contact events. Bad input is reported as a
 * warning and then refused, or replaced by a usable value.
 */
#include "engine/physics/PhysicsWorld.h"

#include "engine/physics/CharacterMover.h"
#include "engine/physics/WorldState.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fs {

using physics::Body;
using physics::Warning;
using physics::WorldState;

namespace {

// Sizes and step times outside these limits are clamped with a warning and ray lengths are cut
// silently, while positions and centres beyond kMaxCoordinate are refused.
constexpr float kMinSize = 0.001f;
constexpr float kMaxSize = 100000.0f;
constexpr float kMaxCoordinate = 1e6f;
constexpr float kMaxRayDistance = 1e7f;
constexpr float kMaxStep = 0.25f;

bool Finite(float v)
{
    return std::isfinite(v);
}
bool Finite(Vec3 v)
{
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}
bool Finite(Quat q)
{
    return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w);
}
bool WithinWorld(Vec3 v)
{
    return Finite(v) && std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate &&
           std::fabs(v.z) <= kMaxCoordinate;
}

btVector3 ToBt(Vec3 v)
{
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

/// Clamps a size into [kMinSize, kMaxSize]; false when it had to.
bool ClampSize(float& v)
{
    // Callers test for finite values first, since a NaN would come through std::clamp unchanged.
    float c = std::clamp(v, kMinSize, kMaxSize);
    bool ok = c == v;
    v = c;
    return ok;
}

/// Clamps each component; false when any had to be.
bool ClampSize(Vec3& size)
{
    // Three separate calls, because a single && chain would stop at the first clamped component
    // and leave the others as they were.
    bool x = ClampSize(size.x);
    bool y = ClampSize(size.y);
    bool z = ClampSize(size.z);
    return x && y && z;
}

/// A unit quaternion, or nullopt when `q` is not finite or has no length.
std::optional<Quat> UnitRotation(Quat q)
{
    if (!Finite(q))
        return std::nullopt;
    float len = glm::length(q);
    // A quaternion this short names no usable rotation, and dividing by its length would blow up
    // rounding noise. Written as a negation so that NaN fails too.
    if (!(len > 1e-6f))
        return std::nullopt;
    return q / len;
}

// A finite value goes to the nearer end of the range, anything else to the fallback: for 0 to 1
// with fallback 0.5, 3 gives 1 and NaN gives 0.5.
float ClampSetting(float v, float lo, float hi, float fallback)
{
    return Finite(v) ? std::clamp(v, lo, hi) : fallback;
}

} // namespace

Vec3 ViewportRayDirection(const CameraPose& camera, Vec2 viewport)
{
    float fov = ClampSetting(camera.verticalFov, 0.01f, 179.0f, 60.0f);
    float aspect = ClampSetting(camera.aspect, 0.01f, 100.0f, 1.0f);
    Vec2 v(ClampSetting(viewport.x, -10, 10, 0.5f), ClampSetting(viewport.y, -10, 10, 0.5f));
    float tanHalf = Tan(fov * 0.5f * kDegToRad);
    // Viewport 0 to 1 maps to -1 to 1, with the middle looking straight along local +z. For a 90
    // degree field of view and aspect 1, tanHalf is 1, so viewport (1, 0.5) gives (1, 0, 1), 45
    // degrees to the side. Values beyond 0 and 1 aim past the edge of the view.
    Vec3 local((2 * v.x - 1) * tanHalf * aspect, (2 * v.y - 1) * tanHalf, 1.0f);
    Quat rot = UnitRotation(camera.rotation).value_or(Identity());
    return glm::normalize(Rotate(rot, local));
}

PhysicsWorld::PhysicsWorld() : state(std::make_unique<WorldState>()) {}

PhysicsWorld::~PhysicsWorld() = default;

// ---- bodies ------------------------------------------------------------------------------

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc)
{
    WorldState& w = *state;
    // Slots on the free list hold no body, so the difference is the number of live ones.
    if (w.bodies.size() - w.freeSlots.size() >= kMaxBodies) {
        w.warnings.Report(Warning::TooManyBodies,
                          "refused a body: the world already holds " + std::to_string(kMaxBodies));
        return {};
    }
    std::optional<Quat> rotation = UnitRotation(desc.rotation);
    if (!WithinWorld(desc.position) || !rotation || !WithinWorld(desc.shape.centre)) {
        w.warnings.Report(Warning::BadPose, "refused a body with a non-finite or far-out position, "
                                            "rotation or centre");
        return {};
    }

    // Filled in as a local first: the refusals below return before a slot is taken, so they have
    // nothing to undo.
    Body b;
    b.type = desc.shape.type;
    b.centre = desc.shape.centre;
    b.motion = desc.motion;
    b.trigger = desc.isTrigger;
    b.enabled = desc.enabled;
    b.userData = desc.userData;
    b.group = desc.group;
    b.position = desc.position;
    b.rotation = *rotation;
    b.layer = desc.layer;
    if (desc.layer < 0 || desc.layer >= kMaxLayers) {
        w.warnings.Report(Warning::BadLayer,
                          "layer " + std::to_string(desc.layer) + " is not 0..31; using 0");
        b.layer = 0;
    }

    switch (b.type) {
    case ShapeType::Box: {
        Vec3 size = desc.shape.size;
        if (!Finite(size)) {
            w.warnings.Report(Warning::BadShape, "refused a box with a non-finite size");
            return {};
        }
        if (!ClampSize(size))
            w.warnings.Report(Warning::BadShape, "a box size was outside 0.001..100000 m and was clamped");
        b.half = size * 0.5f;
        break;
    }
    case ShapeType::Sphere:
    case ShapeType::Capsule: {
        float radius = desc.shape.radius;
        float height = desc.shape.height;
        if (!Finite(radius) || (b.type == ShapeType::Capsule && !Finite(height))) {
            w.warnings.Report(Warning::BadShape, "refused a sphere or capsule with a non-finite size");
            return {};
        }
        if (!ClampSize(radius))
            w.warnings.Report(Warning::BadShape, "a radius was outside 0.001..100000 m and was clamped");
        b.radius = radius;
        // height counts the round ends, so the straight part is what remains: radius 0.5 and
        // height 2 give a half segment of 0.5. A height of 0.6 is raised to 1 and gives 0, which
        // is a ball.
        if (b.type == ShapeType::Capsule)
            b.halfSegment = std::clamp(height, 2 * radius, kMaxSize) * 0.5f - radius;
        break;
    }
    case ShapeType::TriangleMesh: {
        if (b.motion == MotionType::Dynamic) {
            w.warnings.Report(Warning::WrongKind,
                              "refused a Dynamic triangle mesh (meshes are Static or Kinematic)");
            return {};
        }
        std::string error;
        b.mesh = physics::MeshShape::Create(desc.shape.vertices, desc.shape.indices, error);
        if (!b.mesh) {
            w.warnings.Report(Warning::BadMesh, "refused a triangle mesh: " + error);
            return {};
        }
        break;
    }
    default:
        w.warnings.Report(Warning::BadShape, "refused a body with an unknown shape type");
        return {};
    }

    if (b.motion == MotionType::Dynamic) {
        float mass = desc.mass;
        // Bullet treats a mass of 0 as immovable, so a Dynamic body must not get one. The negated
        // test also catches NaN.
        if (!Finite(mass) || !(mass > 0)) {
            w.warnings.Report(Warning::BadSetting, "a rigid body's mass was not positive; using 1 kg");
            mass = 1;
        }
        b.mass = std::clamp(mass, 1e-3f, 1e6f);
        b.useGravity = desc.useGravity;
    }

    std::uint32_t slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        slot = std::uint32_t(w.bodies.size());
        w.bodies.emplace_back();
    }
    // Taken after emplace_back, which may move the array and leave an earlier reference dangling.
    Body& stored = w.bodies[slot];
    // An id holds slot and generation, so raising the generation makes ids of the slot's former
    // body invalid. 0 is passed over when the counter wraps.
    std::uint32_t generation = stored.generation + 1;
    if (generation == 0)
        generation = 1;
    stored = std::move(b);
    stored.generation = generation;
    stored.alive = true;
    // Slots are reused but serials keep rising, so they tell the older body from the newer.
    // OverlapSphere and CollectTouch order bodies by them.
    stored.serial = w.nextSerial++;

    w.MakeBulletObjects(slot);
    btRigidBody* o = stored.object.get();
    o->setFriction(ClampSetting(desc.friction, 0, 100, 0.5f));
    o->setRestitution(ClampSetting(desc.restitution, 0, 1, 0));
    if (stored.motion == MotionType::Dynamic) {
        o->setDamping(ClampSetting(desc.linearDamping, 0, 1, 0),
                      ClampSetting(desc.angularDamping, 0, 1, 0.05f));
        // The shortest way from the centre to the surface. Step treats a body that travels farther
        // than this in one step as fast.
        stored.sweepRadius = stored.type == ShapeType::Box
                                 ? std::min(stored.half.x, std::min(stored.half.y, stored.half.z))
                                 : stored.radius;
        if (!stored.useGravity) {
            // Bullet hands its world gravity to a body as it is added, which would undo the zero
            // set below; this flag prevents that.
            o->setFlags(o->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            o->setGravity(btVector3(0, 0, 0));
        }
        if (desc.freezeRotation)
            o->setAngularFactor(0);
        stored.dynamicIndex = std::uint32_t(w.dynamicSlots.size());
        w.dynamicSlots.push_back(slot);
    }
    w.WriteFilterFlags(stored);
    if (stored.enabled)
        w.Insert(slot);
    return stored.Id(slot);
}

void PhysicsWorld::DestroyBody(BodyId id)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "DestroyBody");
    if (!b)
        return;
    std::uint32_t slot = id.index;
    // Must come first, while the Bullet object that has to be taken out still exists.
    w.Withdraw(slot);
    if (b->motion == MotionType::Dynamic) {
        // The last slot fills the gap, which saves a search but does not keep the order: with
        // slots [4, 7, 9], destroying 4 leaves [9, 7], and body 9 now has index 0.
        std::uint32_t last = w.dynamicSlots.back();
        w.dynamicSlots[b->dynamicIndex] = last;
        w.bodies[last].dynamicIndex = b->dynamicIndex;
        w.dynamicSlots.pop_back();
    }
    // Freed from user to used: the Bullet object refers to the shape, and a mesh shape to the data
    // below it.
    b->object.reset();
    b->shape.reset();
    b->meshArray.reset();
    b->mesh.reset();
    // Kept across the reset so that the next body in this slot gets a different generation and old
    // ids stay invalid.
    std::uint32_t generation = b->generation;
    *b = Body{};
    b->generation = generation;
    w.freeSlots.push_back(slot);
}

bool PhysicsWorld::Exists(BodyId id) const
{
    return state->Find(id) != nullptr;
}

// A disabled body keeps its slot, pose and Bullet object and can still be changed; it is just out
// of the simulation and the queries.
void PhysicsWorld::SetEnabled(BodyId id, bool enabled)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "SetEnabled");
    if (!b || b->enabled == enabled)
        return;
    b->enabled = enabled;
    if (enabled)
        w.Insert(id.index);
    else
        w.Withdraw(id.index);
}

bool PhysicsWorld::IsEnabled(BodyId id) const
{
    const Body* b = state->Find(id);
    return b && b->enabled;
}

void PhysicsWorld::SetLayer(BodyId id, int layer)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "SetLayer");
    if (!b)
        return;
    if (layer < 0 || layer >= kMaxLayers) {
        w.warnings.Report(Warning::BadLayer, "SetLayer with layer " + std::to_string(layer) + " (not 0..31)");
        return;
    }
    if (b->layer == layer)
        return;
    b->layer = layer;
    // The layer is held on the body, as a bit in one of two search structures and in Bullet's
    // filter. All have to change together, or queries and collisions would go by different layers.
    if (b->inTree)
        w.tree.SetLayerBit(b->treeItem, 1u << layer);
    else
        w.moving.SetLayerBit(id.index, 1u << layer);
    w.WriteFilterFlags(*b);
    w.Refilter(id.index);
}

// The getters answer an id that has no body with a default instead of a warning: layer 0 here,
// Static for Motion, false for IsTrigger.
int PhysicsWorld::Layer(BodyId id) const
{
    const Body* b = state->Find(id);
    return b ? b->layer : 0;
}

MotionType PhysicsWorld::Motion(BodyId id) const
{
    const Body* b = state->Find(id);
    return b ? b->motion : MotionType::Static;
}

bool PhysicsWorld::IsTrigger(BodyId id) const
{
    const Body* b = state->Find(id);
    return b && b->trigger;
}

void PhysicsWorld::SetTransform(BodyId id, Vec3 position, Quat rotation)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "SetTransform");
    if (!b)
        return;
    std::optional<Quat> rot = UnitRotation(rotation);
    if (!WithinWorld(position) || !rot) {
        w.warnings.Report(Warning::BadPose, "SetTransform with a non-finite or far-out position or rotation");
        return;
    }
    std::uint32_t slot = id.index;
    btRigidBody* o = b->object.get();
    bool indexed = b->enabled;
    if (b->motion == MotionType::Static) {
        // A static body that moves is a kinematic one from now on.
        if (indexed)
            w.Withdraw(slot);
        // Changed between Withdraw and Insert, so the body leaves the world as a static one and is
        // entered again as a moving one.
        b->motion = MotionType::Kinematic;
        b->position = position;
        b->rotation = *rot;
        btTransform t = w.BulletPose(*b);
        o->setWorldTransform(t);
        o->setInterpolationWorldTransform(t);
        if (indexed)
            w.Insert(slot);
        return;
    }
    bool moved = position != b->position;
    b->position = position;
    b->rotation = *rot;
    btTransform t = w.BulletPose(*b);
    o->setWorldTransform(t);
    if (b->motion == MotionType::Dynamic) {
        o->setInterpolationWorldTransform(t);
        // A sleeping body is not simulated, so without this it could hang in the air at its new
        // place.
        if (b->inBullet)
            o->activate(true);
    } else {
        // Bullet derives a kinematic body's velocity from the way between this pose and the new
        // one, and passes it on to what the body touches. An ordinary move leaves the old pose in
        // place for that. A jump longer than kTeleportSpeed times the last step sets both alike
        // and clears the velocity, so that the body does not strike others at a huge speed.
        Vec3 from = FromBt(o->getInterpolationWorldTransform().getOrigin());
        if (glm::length(FromBt(t.getOrigin()) - from) > physics::kTeleportSpeed * w.lastDt) {
            o->setInterpolationWorldTransform(t);
            o->setLinearVelocity(btVector3(0, 0, 0));
            o->setAngularVelocity(btVector3(0, 0, 0));
        }
        // A character put somewhere else no longer stands on what it stood on; one that only
        // turned still does.
        if (moved)
            b->motor.ground = {};
    }
    w.UpdateLeaf(slot);
}

BodyPose PhysicsWorld::GetTransform(BodyId id) const
{
    const Body* b = state->Find(id);
    if (!b)
        return {};
    // position and rotation are what was last stored; a Dynamic body has since been moved by
    // Bullet, so its pose is read from there.
    if (b->motion != MotionType::Dynamic)
        return {b->position, b->rotation};
    const btTransform& t = b->object->getWorldTransform();
    btQuaternion q = t.getRotation();
    // glm takes w first, while Bullet lists it last.
    Quat rot = glm::normalize(Quat(q.w(), q.x(), q.y(), q.z()));
    // Bullet's origin lies at the shape's centre, so the turned centre offset is taken off again:
    // with centre (0, 1, 0), no rotation and Bullet at (0, 5, 0), the position is (0, 4, 0).
    return {FromBt(t.getOrigin()) - Rotate(rot, b->centre), rot};
}

// World-space box of the shape at its present pose, for disabled bodies too. min and max are left
// alone when the id has no body.
bool PhysicsWorld::Bounds(BodyId id, Vec3& min, Vec3& max) const
{
    const Body* b = state->Find(id);
    if (!b)
        return false;
    const physics::Aabb box = physics::ShapeBounds(state->Place(*b));
    min = box.min;
    max = box.max;
    return true;
}

void PhysicsWorld::SetBoxShape(BodyId id, Vec3 centre, Vec3 size)
{
    const Body* b = state->Find(id);
    // An id without a body passes this test and is dealt with by the lookup in SetShape.
    if (b && b->type != ShapeType::Box) {
        state->warnings.Report(Warning::WrongKind, "SetBoxShape on a body that is not a box");
        return;
    }
    ShapeDesc shape;
    shape.type = ShapeType::Box;
    shape.centre = centre;
    shape.size = size;
    SetShape(id, shape);
}

void PhysicsWorld::SetShape(BodyId id, const ShapeDesc& shape)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "SetShape");
    if (!b)
        return;
    if (b->type != shape.type || b->type == ShapeType::TriangleMesh) {
        w.warnings.Report(Warning::WrongKind, "SetShape may change the size of a box, sphere or capsule, "
                                              "never its kind");
        return;
    }
    if (!WithinWorld(shape.centre)) {
        w.warnings.Report(Warning::BadShape, "SetShape with a non-finite or far-out centre");
        return;
    }
    // The checks work on copies, so a refused shape leaves the body as it was.
    Vec3 size = shape.size;
    float radius = shape.radius;
    float height = shape.height;
    if (b->type == ShapeType::Box) {
        if (!Finite(size)) {
            w.warnings.Report(Warning::BadShape, "SetShape with a non-finite box size");
            return;
        }
        if (!ClampSize(size))
            w.warnings.Report(Warning::BadShape, "a box size was outside 0.001..100000 m and was clamped");
    } else {
        if (!Finite(radius) || (b->type == ShapeType::Capsule && !Finite(height))) {
            w.warnings.Report(Warning::BadShape, "SetShape with a non-finite radius or height");
            return;
        }
        if (!ClampSize(radius))
            w.warnings.Report(Warning::BadShape, "a radius was outside 0.001..100000 m and was clamped");
    }

    std::uint32_t slot = id.index;
    // Read before centre changes. GetTransform takes the current centre off Bullet's origin for a
    // Dynamic body, so with the new centre already stored the object would appear to have shifted.
    BodyPose pose = GetTransform(id);
    bool indexed = b->enabled;
    // Out of the world while the shape changes, so that Insert enters it with its new extent.
    if (indexed)
        w.Withdraw(slot);
    b->position = pose.position;
    b->rotation = pose.rotation;
    b->centre = shape.centre;
    std::unique_ptr<btCollisionShape> made;
    switch (b->type) {
    case ShapeType::Box:
        b->half = size * 0.5f;
        made = w.MakeBox(*b);
        break;
    case ShapeType::Sphere:
        b->radius = radius;
        made = std::make_unique<btSphereShape>(radius);
        break;
    default:
        b->radius = radius;
        b->halfSegment = std::clamp(height, 2 * radius, kMaxSize) * 0.5f - radius;
        // btCapsuleShape wants the distance between the centres of the two end balls, not the full
        // height: for radius 0.5 and height 2 that is 1.
        made = std::make_unique<btCapsuleShape>(radius, 2 * b->halfSegment);
        break;
    }
    btRigidBody* o = b->object.get();
    // Bullet is given the new shape before the assignment below frees the old one it was pointing
    // at.
    o->setCollisionShape(made.get());
    b->shape = std::move(made);
    if (b->motion == MotionType::Dynamic) {
        btVector3 inertia;
        // The mass stays, but its spread depends on the shape, so a resized body needs a new
        // inertia to spin correctly.
        b->shape->calculateLocalInertia(b->mass, inertia);
        o->setMassProps(b->mass, inertia);
        o->updateInertiaTensor();
        b->sweepRadius =
            b->type == ShapeType::Box ? std::min(b->half.x, std::min(b->half.y, b->half.z)) : b->radius;
    }
    btTransform t = w.BulletPose(*b);
    // A new centre moves Bullet's origin although the object stays put. Setting both poses keeps
    // that shift from passing for movement.
    o->setWorldTransform(t);
    o->setInterpolationWorldTransform(t);
    if (indexed)
        w.Insert(slot);
}

// For a Kinematic body this is the velocity Bullet worked out from its moves, so it may be
// non-zero although SetLinearVelocity refuses such bodies.
Vec3 PhysicsWorld::LinearVelocity(BodyId id) const
{
    const Body* b = state->Find(id);
    if (!b || b->motion == MotionType::Static)
        return Vec3(0);
    return FromBt(b->object->getLinearVelocity());
}

void PhysicsWorld::SetLinearVelocity(BodyId id, Vec3 velocity)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "SetLinearVelocity");
    if (!b)
        return;
    if (b->motion != MotionType::Dynamic) {
        w.warnings.Report(Warning::WrongKind, "SetLinearVelocity on a body that is not Dynamic");
        return;
    }
    if (!Finite(velocity)) {
        w.warnings.Report(Warning::BadVelocity, "refused a non-finite velocity");
        return;
    }
    b->object->setLinearVelocity(ToBt(velocity));
    // Bullet does not move a sleeping body whatever its velocity, so it is woken. One outside
    // Bullet's world has nothing to wake.
    if (b->inBullet)
        b->object->activate(true);
}

Vec3 PhysicsWorld::AngularVelocity(BodyId id) const
{
    const Body* b = state->Find(id);
    if (!b || b->motion == MotionType::Static)
        return Vec3(0);
    return FromBt(b->object->getAngularVelocity());
}

void PhysicsWorld::SetAngularVelocity(BodyId id, Vec3 velocity)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "SetAngularVelocity");
    if (!b)
        return;
    if (b->motion != MotionType::Dynamic) {
        w.warnings.Report(Warning::WrongKind, "SetAngularVelocity on a body that is not Dynamic");
        return;
    }
    if (!Finite(velocity)) {
        w.warnings.Report(Warning::BadVelocity, "refused a non-finite angular velocity");
        return;
    }
    // In radians per second about the world axes, as Bullet keeps it.
    b->object->setAngularVelocity(ToBt(velocity));
    if (b->inBullet)
        b->object->activate(true);
}

void PhysicsWorld::ApplyImpulse(BodyId id, Vec3 impulse)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "ApplyImpulse");
    if (!b)
        return;
    if (b->motion != MotionType::Dynamic) {
        w.warnings.Report(Warning::WrongKind, "ApplyImpulse on a body that is not Dynamic");
        return;
    }
    if (!Finite(impulse)) {
        w.warnings.Report(Warning::BadVelocity, "refused a non-finite impulse");
        return;
    }
    // Acts at the centre of mass, so it adds impulse divided by mass to the velocity and no spin:
    // an impulse of 10 on 2 kg adds 5 m/s.
    b->object->applyCentralImpulse(ToBt(impulse));
    if (b->inBullet)
        b->object->activate(true);
}

bool PhysicsWorld::IsSleeping(BodyId id) const
{
    const Body* b = state->Find(id);
    // A body that is merely ready to fall asleep is still simulated and does not count.
    return b && b->motion == MotionType::Dynamic && b->object->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id)
{
    Body* b = state->Get(id, "WakeUp");
    if (b && b->motion == MotionType::Dynamic && b->inBullet)
        b->object->activate(true);
}

// ---- world settings ----------------------------------------------------------------------

void PhysicsWorld::SetGravity(Vec3 gravity)
{
    WorldState& w = *state;
    if (!Finite(gravity)) {
        w.warnings.Report(Warning::BadSetting, "refused a non-finite gravity");
        return;
    }
    w.gravity = gravity;
    w.bullet.World().setGravity(ToBt(gravity));
    // Bullet only tells the bodies that are awake; tell the sleeping ones too, and wake them.
    for (std::uint32_t slot : w.dynamicSlots) {
        Body& b = w.bodies[slot];
        // CreateBody gave these bodies a gravity of zero, which has to stay.
        if (!b.useGravity)
            continue;
        b.object->setGravity(ToBt(gravity));
        if (b.inBullet)
            b.object->activate(true);
    }
}

Vec3 PhysicsWorld::Gravity() const
{
    return state->gravity;
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide)
{
    WorldState& w = *state;
    if (a < 0 || a >= kMaxLayers || b < 0 || b >= kMaxLayers) {
        w.warnings.Report(Warning::BadLayer, "SetLayersCollide with a layer outside 0..31");
        return;
    }
    // Leaving early when nothing changes spares the walk over the bodies below, which matters to
    // callers that set the whole table at once.
    if (w.LayersCollide(a, b) == collide)
        return;
    if (collide) {
        // Both rows change so that the table reads the same from either side: for layers 2 and 5,
        // bit 5 of row 2 and bit 2 of row 5.
        w.layerRows[a] |= 1u << b;
        w.layerRows[b] |= 1u << a;
    } else {
        w.layerRows[a] &= ~(1u << b);
        w.layerRows[b] &= ~(1u << a);
    }
    for (std::uint32_t slot = 0; slot < w.bodies.size(); ++slot) {
        const Body& body = w.bodies[slot];
        // Bullet may still hold pairs accepted or rejected under the old rule, so bodies on either
        // layer are filtered again.
        if (body.alive && body.inBullet && (body.layer == a || body.layer == b))
            w.Refilter(slot);
    }
}

bool PhysicsWorld::LayersCollide(int a, int b) const
{
    if (a < 0 || a >= kMaxLayers || b < 0 || b >= kMaxLayers)
        return false;
    return state->LayersCollide(a, b);
}

void PhysicsWorld::SetQueriesHitTriggers(bool hit)
{
    state->queriesHitTriggers = hit;
}

// ---- queries -----------------------------------------------------------------------------

std::optional<RayHit> PhysicsWorld::RayCast(Vec3 origin, Vec3 direction, float maxDistance,
                                            std::uint32_t layerMask, TriggerQuery triggers) const
{
    // The query is const to callers but still writes to the shared state, such as warnings, the
    // tree and recorded rays, so queries must not run on several threads at once.
    WorldState& w = *state;
    float length = glm::length(direction);
    // The distance is tested for NaN alone: infinity is a valid way to ask for no limit and is cut
    // to kMaxRayDistance below.
    if (!WithinWorld(origin) || !Finite(direction) || !(length > 1e-12f) || std::isnan(maxDistance)) {
        w.warnings.Report(Warning::BadQuery, "RayCast with a non-finite origin, direction or distance, "
                                             "or a zero direction");
        return std::nullopt;
    }
    if (maxDistance < 0) {
        w.warnings.Report(Warning::BadQuery, "RayCast with a negative distance");
        return std::nullopt;
    }
    maxDistance = std::min(maxDistance, kMaxRayDistance);
    // With a unit direction the hit distance is a true length however long the caller's vector
    // was: direction (0, 0, 5) and a surface 3 m ahead give 3, not 0.6.
    Vec3 dir = direction / length;
    w.EnsureTree();
    std::optional<physics::WorldState::CastHit> hit =
        w.CastRay(origin, dir, maxDistance, layerMask, w.HitsTriggers(triggers));
    if (w.recordRays)
        w.rays.Add(origin, origin + dir * (hit ? hit->distance : maxDistance), hit.has_value(), w.time);
    if (!hit)
        return std::nullopt;
    const Body& b = w.bodies[hit->slot];
    return RayHit{b.Id(hit->slot), b.userData, origin + dir * hit->distance, hit->normal, hit->distance};
}

std::optional<RayHit> PhysicsWorld::RayCastViewport(const CameraPose& camera, Vec2 viewport,
                                                    float maxDistance, std::uint32_t layerMask,
                                                    TriggerQuery triggers) const
{
    return RayCast(camera.position, ViewportRayDirection(camera, viewport), maxDistance, layerMask, triggers);
}

void PhysicsWorld::OverlapSphere(Vec3 centre, float radius, std::uint32_t layerMask,
                                 std::vector<OverlapHit>& results, TriggerQuery triggers) const
{
    WorldState& w = *state;
    results.clear();
    if (!WithinWorld(centre) || !Finite(radius) || radius < 0) {
        w.warnings.Report(Warning::BadQuery, "OverlapSphere with a non-finite centre or a bad radius");
        return;
    }
    radius = std::min(radius, kMaxSize);
    bool hitTriggers = w.HitsTriggers(triggers);
    w.EnsureTree();

    auto& found = w.overlapScratch;
    found.clear();
    std::span<const physics::StaticTree::Item> items = w.tree.Items();
    // Bodies are split between this tree and the moving set, so both have to be searched. Each
    // pass filters by layer and trigger before the costlier exact shape test.
    w.tree.QuerySphere(centre, radius, [&](std::uint32_t i) {
        const physics::StaticTree::Item& item = items[i];
        if (!item.active || !(item.layerBit & layerMask) || (item.trigger && !hitTriggers))
            return;
        if (physics::SphereTouchesShape(centre, radius, item.shape))
            found.emplace_back(w.bodies[item.body].serial, item.body);
    });
    // The box round the sphere finds candidates; the exact test then drops those that reach into
    // its corners without touching the sphere.
    physics::Aabb box{centre - Vec3(radius), centre + Vec3(radius)};
    w.moving.QueryBox(box, [&](std::uint32_t slot) {
        const Body& b = w.bodies[slot];
        if (!((layerMask >> b.layer) & 1u) || (b.trigger && !hitTriggers))
            return;
        if (physics::SphereTouchesShape(centre, radius, w.Place(b)))
            found.emplace_back(b.serial, slot);
    });
    // Sorted by serial, so results come in order of creation and do not depend on how the search
    // structures happen to be laid out.
    std::sort(found.begin(), found.end());
    results.reserve(found.size());
    for (const auto& [serial, slot] : found)
        results.push_back({w.bodies[slot].Id(slot), w.bodies[slot].userData});
}

std::vector<OverlapHit> PhysicsWorld::OverlapSphere(Vec3 centre, float radius, std::uint32_t layerMask,
                                                    TriggerQuery triggers) const
{
    std::vector<OverlapHit> results;
    OverlapSphere(centre, radius, layerMask, results, triggers);
    return results;
}

// ---- simulation --------------------------------------------------------------------------

namespace {

// Turns one manifold into a Touch whose two bodies come in a fixed order, so a pair looks the same
// from step to step whichever way round Bullet stores it.
void CollectTouch(WorldState& w, const btPersistentManifold& m)
{
    int count = m.getNumContacts();
    // Bullet keeps a manifold for bodies whose bounding boxes overlap, so one without points is
    // not a touch.
    if (count == 0)
        return;
    const btCollisionObject* o0 = m.getBody0();
    const btCollisionObject* o1 = m.getBody1();
    auto slot0 = std::uint32_t(o0->getUserIndex());
    auto slot1 = std::uint32_t(o1->getUserIndex());
    const Body& b0 = w.bodies[slot0];
    const Body& b1 = w.bodies[slot1];

    physics::ContactTracker::Touch t;
    t.trigger = b0.trigger || b1.trigger;
    // In trigger pairs the trigger comes first; otherwise (and between two triggers) the older body.
    bool firstIs0 = b0.serial < b1.serial;
    // A trigger with serial 9 and an ordinary body with serial 3 put the trigger first, although
    // the other is older.
    if (b0.trigger != b1.trigger)
        firstIs0 = b0.trigger;
    const Body& a = firstIs0 ? b0 : b1;
    const Body& b = firstIs0 ? b1 : b0;
    t.a = a.Id(firstIs0 ? slot0 : slot1);
    t.b = b.Id(firstIs0 ? slot1 : slot0);
    t.serialA = a.serial;
    t.serialB = b.serial;
    t.userDataA = a.userData;
    t.userDataB = b.userData;

    // Deepest points first; Bullet's normal on body 1 points towards body 0.
    count = std::min(count, 4);
    // An insertion sort of indices by distance, where negative means overlapping: distances 0.01,
    // -0.03 and -0.01 give the order 1, 2, 0.
    int order[4] = {0, 1, 2, 3};
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && m.getContactPoint(order[j]).getDistance() <
                                     m.getContactPoint(order[j - 1]).getDistance();
             --j)
            std::swap(order[j], order[j - 1]);
    t.minSeparation = m.getContactPoint(order[0]).getDistance();
    Vec3 normal = FromBt(m.getContactPoint(order[0]).m_normalWorldOnB);
    // Turned round together with the bodies, so it points from b towards a in either case.
    t.normal = firstIs0 ? normal : -normal;
    for (int i = 0; i < count; ++i) {
        const btManifoldPoint& p = m.getContactPoint(order[i]);
        Vec3 on0 = FromBt(p.getPositionWorldOnA()), on1 = FromBt(p.getPositionWorldOnB());
        t.points[i].point = (on0 + on1) * 0.5f;
        t.points[i].separation = p.getDistance();
        t.points[i].onA = firstIs0 ? on0 : on1;
        t.points[i].onB = firstIs0 ? on1 : on0;
    }
    t.pointCount = count;
    w.contacts.Observe(t);
}

} // namespace

void PhysicsWorld::Step(float dt)
{
    WorldState& w = *state;
    if (!Finite(dt) || !(dt > 0)) {
        w.warnings.Report(Warning::BadStep, "refused a physics step that is not a positive time");
        // Without this, readers would get the previous step's events a second time.
        w.events.clear();
        return;
    }
    if (dt > kMaxStep) {
        w.warnings.Report(Warning::BadStep, "a physics step longer than 0.25 s was shortened to 0.25 s");
        dt = kMaxStep;
    }
    w.EnsureTree();
    w.WakePending();
    // Fast bodies (rockets) are followed along their path so that they cannot pass through a
    // thin wall in one step: see StopTunnelling.
    auto& fast = w.fastScratch;
    fast.clear();
    for (std::uint32_t slot : w.dynamicSlots) {
        Body& b = w.bodies[slot];
        if (!b.inBullet || !b.object->isActive())
            continue;
        // At 50 m/s and a step of 0.02 s a body travels 1 m, so with a sweep radius of 0.1 it is
        // followed. Its place is stored now because Bullet is about to overwrite it.
        float travel = b.object->getLinearVelocity().length() * dt;
        if (travel > b.sweepRadius)
            fast.emplace_back(slot, FromBt(b.object->getWorldTransform().getOrigin()));
    }
    w.ListStepped();
    w.bullet.Step(dt);
    w.time += dt;
    // SetTransform judges by this whether the next move of a kinematic body is a jump.
    w.lastDt = dt;
    w.SleepQuietKinematic();
    // Runs after Bullet has moved the bodies and before their leaves are updated, so that queries
    // see the corrected places.
    for (const auto& [slot, from] : fast)
        w.StopTunnelling(slot, from);
    for (std::uint32_t slot : w.dynamicSlots) {
        Body& b = w.bodies[slot];
        if (b.inBullet && b.object->isActive())
            w.UpdateLeaf(slot);
    }

    // The tracker needs this order: BeginStep, then an Observe for each touching pair, then
    // EndStep, which fills w.events.
    w.contacts.BeginStep();
    btCollisionDispatcher& dispatcher = w.bullet.Dispatcher();
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
        CollectTouch(w, *dispatcher.getManifoldByIndexInternal(i));
    w.contacts.EndStep(w.events);
}

// Refers to the vector that the next Step rewrites, so the span must not be kept beyond it.
std::span<const ContactEvent> PhysicsWorld::ContactEvents() const
{
    return state->events;
}

double PhysicsWorld::Time() const
{
    return state->time;
}

// ---- character motors --------------------------------------------------------------------

MotorResult PhysicsWorld::MoveCharacter(BodyId id, Vec3 displacement, const MotorSettings& settings)
{
    WorldState& w = *state;
    Body* b = w.Get(id, "MoveCharacter");
    if (!b)
        return {};
    // The service's motors meet this, as MakeBody makes Role::Motor bodies Kinematic.
    if (b->type != ShapeType::Capsule || b->motion != MotionType::Kinematic) {
        w.warnings.Report(Warning::WrongKind, "MoveCharacter on a body that is not a Kinematic capsule");
        return {};
    }
    if (!b->enabled) {
        w.warnings.Report(Warning::WrongKind, "MoveCharacter on a disabled body");
        return {};
    }
    if (!Finite(displacement)) {
        w.warnings.Report(Warning::BadMotor, "MoveCharacter with a non-finite displacement");
        return {};
    }
    // Brought up to date first, since the mover works against the world as it stands now, between
    // steps.
    w.EnsureTree();
    physics::CharacterMover mover(w);
    return mover.Move(id.index, displacement, settings);
}

// ---- debug drawing -----------------------------------------------------------------------

void PhysicsWorld::SetRecordRays(bool record)
{
    state->recordRays = record;
    // Old rays are dropped at once, so switching recording on again later starts empty.
    if (!record)
        state->rays.Clear();
}

void PhysicsWorld::DrawDebug(const std::function<void(const DebugLine&)>& sink) const
{
    const WorldState& w = *state;
    for (const Body& b : w.bodies) {
        if (!b.alive || !b.enabled)
            continue;
        Color color{0.6f, 0.6f, 0.6f, 1};
        // Trigger comes before motion, so a trigger is yellow however it moves. Otherwise grey is
        // Static, blue Kinematic, bright green an awake Dynamic body and dark green a sleeping
        // one.
        if (b.trigger)
            color = Color::Yellow();
        else if (b.motion == MotionType::Kinematic)
            color = {0.3f, 0.5f, 1, 1};
        else if (b.motion == MotionType::Dynamic)
            color = b.object->getActivationState() == ISLAND_SLEEPING ? Color{0, 0.4f, 0, 1} : Color::Green();
        physics::DrawShapeWireframe(w.Place(b), color, sink);
    }
    // Rays carry the simulation time at which they were cast, and that clock moves on in Step
    // alone.
    w.rays.Draw(w.time, sink);
}

} // namespace fs
