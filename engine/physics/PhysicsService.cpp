/*
 * Keeps a scene's colliders and rigid bodies in step with a PhysicsWorld. Attach gives a collider
 * a slot in State's entries, and the slot's handle is stored both in the collider and as the
 * body's userData, which is how query hits lead back to colliders. PhysicsTick sends object
 * changes to the world, steps it, writes the poses of moved Dynamic bodies back, delivers events
 * and then frees the slots of removed colliders, in that order. An entry remembers the pose,
 * scale, layer and settings last sent, so later syncs send differences; what a body cannot take in
 * place goes through Rebuild.
 */
#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Geometry.h"
#include "engine/physics/Physics.h"
#include "engine/physics/ServiceState.h"

#include <cassert>
#include <cmath>

namespace fs {

using physics::ColliderEntry;
using physics::Role;

namespace {

Vec3 AbsScale(const GameObject& object)
{
    // Shapes need sizes, so the sign of a mirrored axis is dropped: (-2, 1, 1) becomes (2, 1, 1).
    return glm::abs(object.LossyScale());
}

/// Bullet's damping is the fraction of velocity lost per second; drag is a decay rate.
float DampingOf(float drag)
{
    // With a decay rate k the speed left after one second is e^-k, so the fraction lost is 1 -
    // e^-k: drag 0 gives 0 and drag 1 gives about 0.632. A negative drag counts as 0, and a
    // non-finite one means no damping.
    return std::isfinite(drag) ? 1.0f - std::exp(-std::max(0.0f, drag)) : 0.0f;
}

physics::RigidSettings SettingsOf(const RigidBody& rb)
{
    return {rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.isKinematic, rb.freezeRotation};
}

} // namespace

namespace physics {

// Expects a scale without negative parts, as AbsScale gives it. MakeBody and SyncOne both build
// their shapes here, so a body made new and one reshaped later come out the same.
ShapeDesc ScaledShape(const Collider::ShapeFields& fields, Vec3 scale)
{
    ShapeDesc d;
    d.type = fields.type;
    d.centre = fields.center * scale;
    switch (fields.type) {
    case ShapeType::Box:
        d.size = fields.size * scale;
        break;
    case ShapeType::Sphere:
        // A sphere cannot be stretched into an ellipsoid, so the largest axis decides: radius 0.5
        // at scale (1, 3, 2) gives 1.5.
        d.radius = fields.radius * std::max(scale.x, std::max(scale.y, scale.z));
        break;
    default:
        // The capsule stands along y, so height follows y and radius the wider of x and z: radius
        // 0.5 and height 2 at scale (2, 3, 1) give radius 1 and height 6.
        d.radius = fields.radius * std::max(scale.x, scale.z);
        d.height = fields.height * scale.y;
        break;
    }
    return d;
}

} // namespace physics

void RegisterPhysicsTypes()
{
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
    r.Register<RigidBody>("RigidBody");
    r.Register<CharacterMotor>("CharacterMotor");
}

// ---- the service --------------------------------------------------------------------------------

PhysicsService::PhysicsService(Engine& engine)
    : engine_(engine), world_(std::make_unique<PhysicsWorld>()),
      state_(std::make_unique<State>(engine, *world_))
{
    RegisterPhysicsTypes();
    state_->ApplyWorldSettings();
}

PhysicsService::~PhysicsService()
{
    // Colliders that outlive us (the engine removes the scene first, so none should) must not
    // call back.
    for (ColliderEntry& e : state_->entries)
        if (e.used && e.collider)
            e.collider->service_ = nullptr;
}

std::size_t PhysicsService::ColliderCount() const
{
    return state_->liveColliders;
}

Vec3 PhysicsService::Gravity() const
{
    return world_->Gravity();
}

void PhysicsService::SetGravity(Vec3 gravity)
{
    world_->SetGravity(gravity);
}

// For callers that moved objects or edited colliders and want queries to see it before the next
// PhysicsTick, which does the same sync itself.
void PhysicsService::SyncTransforms()
{
    state_->SyncAll(true);
}

void PhysicsService::OnSceneBuilt(Scene& scene)
{
    state_->ApplyWorldSettings();
    for (const BrushBox& box : CollectStaticBrushes(scene)) {
        if (!box.brush->solid)
            continue;
        GameObject* object = box.object;
        // Objects already made were kept from an earlier scene and have their boxes.
        if (object->ActiveInHierarchy())
            continue;
        // The object may hold other boxes, so what counts is whether one of them belongs to this
        // very brush. That keeps a repeated call from adding a second box for it.
        bool made = false;
        for (BoxCollider* existing : object->GetComponents<BoxCollider>())
            made = made || existing->brush_ == box.brush;
        if (made)
            continue;
        auto collider = std::make_unique<BoxCollider>();
        // Filled in before the attach, so the collider has the brush's size by the time a body can
        // be made from it.
        collider->center_ = box.brush->center;
        collider->size_ = box.brush->size;
        collider->brush_ = box.brush;
        object->AttachComponent(std::move(collider), &TypeOf<BoxCollider>());
    }
}

void PhysicsService::PhysicsTick(float fixedDeltaTime)
{
    State& s = *state_;
    RecordRays();
    s.SyncAll(true);
    world_->Step(fixedDeltaTime);
    // Counted before Deliver, so a collider removed while events are delivered carries the new
    // count and ReleaseRemoved leaves it for the next tick.
    ++s.steps;
    // Colliders that follow a rigid body's object (its other colliders, children) catch up.
    if (s.WriteBack())
        s.SyncAll(false);
    s.Deliver();
    s.ReleaseRemoved();
}

void PhysicsService::AfterUpdates(float)
{
    RecordRays();
    if (!engine_.drawGizmos)
        return;
    DebugDraw& debug = engine_.Debug();
    world_->DrawDebug([&debug](const DebugLine& line) { debug.Line(line.from, line.to, line.color); });
}

// Called before casts as well as in the tick and after updates, so switching drawGizmos on takes
// effect with the next ray. The world is told on a change alone.
void PhysicsService::RecordRays()
{
    if (state_->recordingRays != engine_.drawGizmos) {
        state_->recordingRays = engine_.drawGizmos;
        world_->SetRecordRays(engine_.drawGizmos);
    }
}

// ---- queries ------------------------------------------------------------------------------------

TriggerQuery PhysicsService::Resolve(TriggerQuery triggers) const
{
    // The service settles the default with its own flag, so PhysicsWorld receives a plain Hit or
    // Ignore.
    if (triggers != TriggerQuery::UseWorldSetting)
        return triggers;
    return queriesHitTriggers ? TriggerQuery::Hit : TriggerQuery::Ignore;
}

bool PhysicsService::FillHit(const RayHit& found, RaycastHit* hit) const
{
    // A handle that no longer leads to a live collider turns the world's hit into no hit, and *hit
    // stays as it was. A null hit is allowed when the caller wants just the yes or no.
    const ColliderEntry* e = state_->Find(found.userData);
    if (!e || !e->collider)
        return false;
    if (hit) {
        hit->collider = e->collider;
        // attached rather than rigidBody: a second collider on a rigid body's object is not driven
        // by it but still reports it.
        hit->rigidBody = e->attached.Get();
        hit->object = hit->rigidBody ? &hit->rigidBody->Object() : e->object;
        hit->point = found.point;
        hit->normal = found.normal;
        hit->distance = found.distance;
    }
    return true;
}

bool PhysicsService::RayCast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit* hit,
                             TriggerQuery triggers)
{
    RecordRays();
    std::optional<RayHit> found =
        world_->RayCast(origin, direction, maxDistance, mask.bits, Resolve(triggers));
    return found && FillHit(*found, hit);
}

// A cheap test to run before a batch of casts. False means that no ray meets the padded box of a
// collider on this object; where the answer is unclear it says true, so the casts are made after
// all.
bool PhysicsService::RaysCanReach(const GameObject& object, std::span<const Vec3> origins, Vec3 direction,
                                  float maxDistance) const
{
    const float length = glm::length(direction);
    // With gizmos on, the rays have to be cast for real or they would not be recorded and drawn.
    // The negated comparisons also catch NaN.
    if (engine_.drawGizmos || !(length > 0) || !std::isfinite(length) || !(maxDistance >= 0))
        return true; // the rays themselves decide
    for (Vec3 o : origins)
        if (!std::isfinite(o.x + o.y + o.z))
            return true;
    const Vec3 u = direction / length;
    // The same limit that PhysicsWorld::RayCast puts on its distance, so both agree on what is out
    // of reach.
    const float reach = std::min(maxDistance, 1e7f);
    for (const auto& c : object.Components()) {
        const auto* collider = dynamic_cast<const Collider*>(c.get());
        const ColliderEntry* e = collider ? state_->Find(collider->handle_) : nullptr;
        if (!e || e->collider != collider || !e->body.IsValid())
            continue;
        Vec3 min, max;
        if (!world_->Bounds(e->body, min, max))
            continue;
        // A centimetre of slack round the box, so that rounding never rules out a grazing hit.
        min -= Vec3(0.01f);
        max += Vec3(0.01f);
        for (Vec3 origin : origins)
            if (physics::RayBoxEntry(physics::Ray::Make(origin, u), min, max, reach) != kInfinity)
                return true;
    }
    return false;
}

bool PhysicsService::RayCastViewport(const GameObject& cameraObject, float verticalFovDegrees, float aspect,
                                     Vec2 viewport, float maxDistance, LayerMask mask, RaycastHit* hit,
                                     TriggerQuery triggers)
{
    CameraPose camera{cameraObject.Position(), cameraObject.Rotation(), verticalFovDegrees, aspect};
    return RayCast(camera.position, ViewportRayDirection(camera, viewport), maxDistance, mask, hit, triggers);
}

void PhysicsService::OverlapSphere(Vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& results,
                                   TriggerQuery triggers)
{
    results.clear();
    // A buffer kept in State and reused from query to query, which saves an allocation per call.
    std::vector<OverlapHit>& found = state_->overlaps;
    world_->OverlapSphere(centre, radius, mask.bits, found, Resolve(triggers));
    for (const OverlapHit& h : found)
        if (const ColliderEntry* e = state_->Find(h.userData); e && e->collider)
            results.push_back(e->collider);
}

std::vector<Collider*> PhysicsService::OverlapSphere(Vec3 centre, float radius, LayerMask mask,
                                                     TriggerQuery triggers)
{
    std::vector<Collider*> results;
    OverlapSphere(centre, radius, mask, results, triggers);
    return results;
}

// ---- bodies -------------------------------------------------------------------------------------

void PhysicsService::State::ApplyWorldSettings()
{
    const WorldSettings& settings = engine.World();
    world.SetGravity(settings.gravity);
    for (int a = 0; a < kLayerCount; ++a)
        for (int b = a; b < kLayerCount; ++b) {
            // One side naming the other is enough: bit 5 in ignoreLayers[2] alone makes layers 2
            // and 5 ignore each other. The inner loop can start at a because SetLayersCollide sets
            // both directions.
            bool ignored = ((settings.ignoreLayers[a] >> b) & 1u) || ((settings.ignoreLayers[b] >> a) & 1u);
            world.SetLayersCollide(a, b, !ignored);
        }
}

std::int64_t PhysicsService::State::IndexOf(const Collider& collider) const
{
    const ColliderEntry* e = Find(collider.handle_);
    // The pointer test rejects a handle whose entry has passed to another collider or, after
    // Detach, to none.
    return e && e->collider == &collider ? std::int64_t(e - entries.data()) : -1;
}

const ColliderEntry* PhysicsService::State::DrivenBy(const RigidBody& rb)
{
    for (Collider* c : rb.Object().GetComponents<Collider>()) {
        const ColliderEntry* e = Find(c->handle_);
        if (e && e->collider == c && e->rigidBody.Get() == &rb && e->body.IsValid())
            return e;
    }
    return nullptr;
}

// Decides by component order. With a motor, a box and a sphere beside a non-kinematic rigid body,
// the box is Dynamic with driver set, the sphere is Plain, both get attached, and the motor gets
// neither pointer.
Role PhysicsService::State::RoleFor(const Collider& collider, RigidBody*& driver, RigidBody*& attached) const
{
    driver = nullptr;
    attached = nullptr;
    if (dynamic_cast<const CharacterMotor*>(&collider))
        return Role::Motor;
    GameObject& object = collider.Object();
    RigidBody* rb = nullptr;
    // A component marked going_ is still listed on its object, so it has to be passed over for the
    // roles to fit what will remain.
    for (RigidBody* candidate : object.GetComponents<RigidBody>())
        if (!candidate->going_) {
            rb = candidate;
            break;
        }
    attached = rb;
    if (!rb)
        return Role::Plain;
    // The rigid body drives the first collider of its object that is not a motor.
    for (Collider* c : object.GetComponents<Collider>()) {
        if (c->going_ || dynamic_cast<CharacterMotor*>(c))
            continue;
        if (c != &collider)
            return Role::Plain;
        driver = rb;
        return rb->isKinematic ? Role::Kinematic : Role::Dynamic;
    }
    return Role::Plain;
}

// Gives the collider an entry and a body that starts outside the world; SetEnabled puts it in. A
// collider that already has a handle is left alone.
void PhysicsService::State::Attach(Collider& collider)
{
    if (collider.handle_)
        return;
    std::uint32_t index;
    if (!freeEntries.empty()) {
        index = freeEntries.back();
        freeEntries.pop_back();
    } else {
        index = std::uint32_t(entries.size());
        entries.emplace_back();
        // One index serves both arrays, so they have to grow together.
        watch.emplace_back();
    }
    ColliderEntry& e = entries[index];
    // A reused slot gets a new generation, so handles of its former owner stop matching. 0 is
    // passed over when the counter wraps.
    std::uint32_t generation = e.generation + 1;
    if (generation == 0)
        generation = 1;
    e = ColliderEntry{};
    e.generation = generation;
    e.used = true;
    e.collider = &collider;
    e.object = &collider.Object();
    e.objectRef = e.object;
    RigidBody *driver = nullptr, *attached = nullptr;
    e.role = RoleFor(collider, driver, attached);
    e.rigidBody = driver;
    e.attached = attached;
    collider.handle_ = Handle(index, generation);
    ++liveColliders;
    // sharesObject makes WriteBack report that other colliders must follow when this object moves.
    // Both sides are marked, since either may be the driven one.
    for (Collider* sibling : e.object->GetComponents<Collider>())
        if (ColliderEntry* other = Find(sibling->handle_);
            other && other != &e && other->collider == sibling) {
            other->sharesObject = true;
            e.sharesObject = true;
        }
    MakeBody(index, false);
}

// Notes in the entry what the body was made from. SyncOne compares against these values later, so
// a setting sent to the world but not noted here would have its changes missed.
void PhysicsService::State::MakeBody(std::uint32_t index, bool inWorld)
{
    ColliderEntry& e = entries[index];
    GameObject& o = *e.object;
    e.version = o.TransformVersion();
    e.position = o.Position();
    e.rotation = o.Rotation();
    e.scale = AbsScale(o);
    e.layer = o.Layer();
    e.trigger = e.role != Role::Motor && e.collider->isTrigger_;

    BodyDesc d;
    e.fields = e.collider->Shape();
    d.shape = physics::ScaledShape(e.fields, e.scale);
    d.motion = e.role == Role::Dynamic                              ? MotionType::Dynamic
               : e.role == Role::Motor || e.role == Role::Kinematic ? MotionType::Kinematic
                                                                    : MotionType::Static;
    d.isTrigger = e.trigger;
    d.enabled = inWorld;
    d.layer = e.layer;
    d.userData = Handle(index, e.generation);
    d.group = o.Serial();
    d.position = e.position;
    d.rotation = e.rotation;
    RigidBody* rb = e.rigidBody.Get();
    if (rb) {
        e.rigid = SettingsOf(*rb);
        d.mass = rb->mass;
        d.useGravity = rb->useGravity;
        d.linearDamping = DampingOf(rb->drag);
        d.angularDamping = DampingOf(rb->angularDrag);
        d.freezeRotation = rb->freezeRotation;
    }
    e.body = world.CreateBody(d);
    e.inWorld = inWorld && e.body.IsValid();
    // The flag belongs to the whole State, so just the first refusal is logged here. The entry
    // stays, and SyncOne tries again once its shape or transform changes.
    if (!e.body.IsValid() && !warnedNoShape) {
        warnedNoShape = true;
        Log::Warning("physics: the " + e.collider->Type().name + " of \"" + o.Path() +
                     "\" was refused (see the warning before); it takes no part in physics");
    }
    if (rb && e.role == Role::Dynamic && e.body.IsValid())
        ApplyPending(*rb, e.body);
    // The flag keeps a rebuilt entry from being listed twice; WriteBack clears it when it drops
    // the entry from the list.
    if (e.role == Role::Dynamic && !e.listedDynamic) {
        e.listedDynamic = true;
        dynamicEntries.emplace_back(index, e.generation);
    }
    Mirror(index);
}

void PhysicsService::State::ApplyPending(RigidBody& rb, BodyId body)
{
    // Velocity goes first because it replaces what the body has; set after the impulse, it would
    // wipe the impulse out. Both are cleared below so that a later MakeBody does not apply them
    // again.
    if (rb.hasPendingVelocity_)
        world.SetLinearVelocity(body, rb.pendingVelocity_);
    if (rb.pendingImpulse_ != Vec3(0))
        world.ApplyImpulse(body, rb.pendingImpulse_);
    rb.hasPendingVelocity_ = false;
    rb.pendingVelocity_ = Vec3(0);
    rb.pendingImpulse_ = Vec3(0);
}

// For changes of role, trigger flag or rigid body settings, and for a body the world refused
// earlier. Velocity and spin are read before the old body is destroyed and handed on if the new
// one is Dynamic too, so an edit in flight does not stop the object.
void PhysicsService::State::Rebuild(std::uint32_t index)
{
    ColliderEntry& e = entries[index];
    // wanted holds what SetEnabled last asked for, even while the world refuses the body, so a
    // retry that succeeds goes straight into the world.
    bool inWorld = e.wanted;
    bool wasDynamic = e.role == Role::Dynamic && e.body.IsValid();
    Vec3 velocity(0), spin(0);
    if (wasDynamic) {
        velocity = world.LinearVelocity(e.body);
        spin = world.AngularVelocity(e.body);
    }
    if (e.body.IsValid())
        world.DestroyBody(e.body);
    e.body = {};
    RigidBody *driver = nullptr, *attached = nullptr;
    e.role = RoleFor(*e.collider, driver, attached);
    e.rigidBody = driver;
    e.attached = attached;
    // A body that stays in the world is remade where its object is now.
    MakeBody(index, inWorld);
    ColliderEntry& made = entries[index];
    if (wasDynamic && made.role == Role::Dynamic && made.body.IsValid()) {
        world.SetLinearVelocity(made.body, velocity);
        world.SetAngularVelocity(made.body, spin);
    }
}

void PhysicsService::State::RefreshRoles(GameObject& object)
{
    for (Collider* c : object.GetComponents<Collider>()) {
        std::int64_t index = IndexOf(*c);
        if (index < 0)
            continue;
        RigidBody *driver = nullptr, *attached = nullptr;
        Role role = RoleFor(*c, driver, attached);
        ColliderEntry& e = entries[std::size_t(index)];
        // attached may change without the body having to change; a rebuild is needed just for a
        // new role or driver.
        e.attached = attached;
        if (role != e.role || driver != e.rigidBody.Get())
            Rebuild(std::uint32_t(index));
    }
}

// The entry outlives the collider: name, tag, layer and pose are copied into it for the events
// still to come, and ReleaseRemoved frees it later.
void PhysicsService::State::Detach(Collider& collider)
{
    std::int64_t index = IndexOf(collider);
    if (index < 0)
        return;
    ColliderEntry& e = entries[std::size_t(index)];
    GameObject& object = *e.object;
    // Set before RefreshRoles runs below, so that RoleFor skips this collider and can pick the
    // next one.
    collider.going_ = true;
    collider.handle_ = 0;
    if (e.body.IsValid())
        world.DestroyBody(e.body);
    e.body = {};
    e.inWorld = false;
    e.wanted = false;
    Mirror(std::uint32_t(index));
    auto gone = std::make_unique<physics::RemovedCollider>();
    gone->step = steps;
    gone->name = object.Name();
    gone->tag = object.Tag();
    gone->layer = object.Layer();
    gone->position = e.position;
    gone->rotation = e.rotation;
    e.removed = std::move(gone);
    e.collider = nullptr;
    e.object = nullptr;
    e.rigidBody = nullptr;
    e.attached = nullptr;
    removed.push_back(std::uint32_t(index));
    --liveColliders;
    // The next collider of the object may now be the one its rigid body drives.
    if (!object.Removed())
        RefreshRoles(object);
}

// Unlike Detach, this leaves no record for later events and frees the slot at once. The generation
// survives so that the next Attach can raise it.
void PhysicsService::State::Forget(Collider& collider)
{
    std::int64_t index = IndexOf(collider);
    collider.handle_ = 0;
    if (index < 0)
        return;
    ColliderEntry& e = entries[std::size_t(index)];
    if (e.body.IsValid())
        world.DestroyBody(e.body);
    std::uint32_t generation = e.generation;
    e = ColliderEntry{};
    e.generation = generation;
    Mirror(std::uint32_t(index));
    freeEntries.push_back(std::uint32_t(index));
    --liveColliders;
}

void PhysicsService::State::SetEnabled(Collider& collider, bool enabled)
{
    std::int64_t index = IndexOf(collider);
    if (index < 0)
        return;
    // Has to come before Sync, which may end in Rebuild, and that reads wanted to decide whether
    // the new body starts in the world. inWorld then already matches and the call below is
    // skipped.
    entries[std::size_t(index)].wanted = enabled;
    Mirror(std::uint32_t(index));
    if (enabled)
        Sync(std::uint32_t(index), true); // may remake the body, in the world already
    ColliderEntry& e = entries[std::size_t(index)];
    if (!e.body.IsValid() || e.inWorld == enabled)
        return;
    world.SetEnabled(e.body, enabled);
    e.inWorld = enabled;
}

void PhysicsService::State::Sync(std::uint32_t index, bool fields)
{
    SyncOne(index, fields);
    Mirror(index);
}

void PhysicsService::State::SyncOne(std::uint32_t index, bool fields)
{
    ColliderEntry& e = entries[index];
    if (!e.body.IsValid()) {
        // The world refused its shape or place: try again once either changes.
        if ((fields && !(e.collider->Shape() == e.fields)) || e.object->TransformVersion() != e.version)
            Rebuild(index);
        return;
    }
    if (fields) {
        bool trigger = e.role != Role::Motor && e.collider->isTrigger_;
        RigidBody* rb = e.rigidBody.Get();
        // The last case is a rigid body that was set and has since gone; its collider needs a body
        // without it.
        if (trigger != e.trigger || (rb && SettingsOf(*rb) != e.rigid) || (!rb && e.rigidBody.WasSet())) {
            Rebuild(index);
            return;
        }
    }
    GameObject& o = *e.object;
    bool reshape = false;
    if (fields) {
        Collider::ShapeFields now = e.collider->Shape();
        if (!(now == e.fields)) {
            e.fields = now;
            reshape = true;
        }
    }
    if (o.TransformVersion() != e.version) {
        e.version = o.TransformVersion();
        // Layer and scale are looked at just inside this block, which relies on TransformVersion
        // changing along with them.
        if (o.Layer() != e.layer) {
            e.layer = o.Layer();
            world.SetLayer(e.body, e.layer);
        }
        Vec3 scale = AbsScale(o);
        if (scale != e.scale) {
            e.scale = scale;
            reshape = true;
        }
        Vec3 position = o.Position();
        Quat rotation = o.Rotation();
        if (position != e.position || rotation != e.rotation) {
            e.position = position;
            e.rotation = rotation;
            world.SetTransform(e.body, position, rotation);
        }
    }
    // Changed fields and a changed scale end in one call, as SetShape takes an enabled body out of
    // the world and puts it back.
    if (reshape)
        world.SetShape(e.body, physics::ScaledShape(e.fields, e.scale));
}

void PhysicsService::State::SyncAll(bool fields)
{
    // Most of the cost is fetching each object from memory: ask for them ahead. Colliders whose
    // fields are not looked at (the setters apply those at once) are passed over unless their
    // object moved.
    constexpr std::uint32_t kAhead = 8;
    // The scan reads watch instead of entries, so code that changes an entry must call Mirror or
    // the scan decides on old values.
    const auto n = std::uint32_t(watch.size());
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i + kAhead < n && watch[i + kAhead].wanted)
            watch[i + kAhead].object->PrefetchTransform();
        const Watch& w = watch[i];
        if (!w.wanted)
            continue;
        if (fields && w.polled)
            Sync(i, true);
        else if (w.object->TransformVersion() != w.version)
            Sync(i, false);
    }
}

bool PhysicsService::State::WriteBack()
{
    bool followers = false;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < dynamicEntries.size(); ++i) {
        auto [index, generation] = dynamicEntries[i];
        ColliderEntry& e = entries[index];
        // Another generation means the slot was reused and the flag is the new owner's, so it is
        // left alone. The same generation means this entry is no longer Dynamic or in use, so the
        // flag is cleared and MakeBody can list it again.
        if (e.generation != generation || !e.used || e.role != Role::Dynamic) {
            if (e.generation == generation)
                e.listedDynamic = false;
            continue;
        }
        dynamicEntries[kept++] = dynamicEntries[i];
        // inWorld is tested first because a detached entry has no body left to ask about.
        if (!e.inWorld || world.IsSleeping(e.body))
            continue;
        BodyPose pose = world.GetTransform(e.body);
        bool moved = pose.position != e.position, turned = pose.rotation != e.rotation;
        if (!moved && !turned)
            continue;
        GameObject& o = *e.object;
        if (moved)
            o.SetPosition(pose.position);
        if (turned)
            o.SetRotation(pose.rotation);
        e.position = pose.position;
        e.rotation = pose.rotation;
        // Without the new version the next SyncAll would take this move for an outside change and
        // compare the entry again.
        e.version = o.TransformVersion();
        Mirror(index);
        followers = followers || e.sharesObject || !o.Children().empty();
    }
    dynamicEntries.resize(kept);
    return followers;
}

void PhysicsService::State::ReleaseRemoved()
{
    // A collider removed before this tick's step has had its last exits delivered now.
    std::size_t kept = 0;
    for (std::uint32_t index : removed) {
        ColliderEntry& e = entries[index];
        // A collider removed at count 10 is freed in the tick that raises the count to 11; one
        // removed during that tick's delivery is stamped 11 and waits for the next.
        if (e.removed && e.removed->step < steps) {
            std::uint32_t generation = e.generation;
            e = ColliderEntry{};
            e.generation = generation;
            Mirror(index);
            freeEntries.push_back(index);
        } else {
            removed[kept++] = index;
        }
    }
    removed.resize(kept);
}

} // namespace fs
