/*
 * Keeps three views of each body in agreement: its Bullet object, its entry in one of two query
 * structures, and its sleep state. MakeBulletObjects creates the object and Insert then adds it to
 * Bullet and to the moving set, even for a Static body; EnsureTree later shifts Static bodies into
 * the static tree in one rebuild. Withdraw undoes both memberships. Wake-ups are queued as boxes
 * by WakeAround and carried out by WakePending, while ListStepped picks what Bullet steps. CastRay
 * searches both structures and carries the nearest distance from one to the other.
 */
#include "engine/physics/WorldState.h"

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include <cmath>
#include <string>

namespace fs::physics {

namespace {

// The static tree is rebuilt when this many Static bodies have piled up beside it...
constexpr std::uint32_t kLooseStaticsBase = 16;
// ...or this many of its items have been switched off (plus a share of its size).
constexpr std::uint32_t kDeadItemsBase = 64;

btVector3 ToBt(Vec3 v)
{
    return {v.x, v.y, v.z};
}
btQuaternion ToBt(Quat q)
{
    return {q.x, q.y, q.z, q.w};
}

// True for a value within 1e-5 of 0, 1 or -1. When all nine components of a rotation pass, its
// axes are the world's axes, possibly swapped or flipped.
bool NearAxis(float v)
{
    return std::fabs(v) < 1e-5f || std::fabs(std::fabs(v) - 1) < 1e-5f;
}

} // namespace

WorldState::WorldState()
{
    for (std::uint32_t& row : layerRows)
        row = kAllLayers;
}

// The bodies are declared after the scene, so their objects are destroyed first; unlinking them
// here keeps the scene from holding pointers to freed objects.
WorldState::~WorldState()
{
    for (Body& b : bodies)
        if (b.alive && b.inBullet)
            bullet.Remove(b.object.get());
}

Body* WorldState::Find(BodyId id)
{
    if (!id.IsValid() || id.index >= bodies.size())
        return nullptr;
    Body& b = bodies[id.index];
    // The generation tells the present owner of a slot from an earlier one, so an old id yields
    // null instead of somebody else's body. The pointer leads into the vector and does not survive
    // its growth.
    return b.alive && b.generation == id.generation ? &b : nullptr;
}

const Body* WorldState::Find(BodyId id) const
{
    return const_cast<WorldState*>(this)->Find(id);
}

Body* WorldState::Get(BodyId id, const char* operation)
{
    Body* b = Find(id);
    if (!b)
        warnings.Report(Warning::StaleId, std::string(operation) + " on a body that does not exist");
    return b;
}

btTransform WorldState::BulletPose(const Body& b) const
{
    btTransform t;
    if (b.character) {
        // Character capsules stand upright whatever their owner's turn.
        t.setIdentity();
    } else {
        t.setRotation(ToBt(b.rotation));
    }
    // The offset turns with the body even for a character, whose capsule itself stays upright.
    // With position (2, 0, 0), offset (0, 1, 0) and a quarter turn about z, the offset becomes
    // (-1, 0, 0) and the origin (1, 0, 0).
    t.setOrigin(ToBt(b.position + Rotate(b.rotation, b.centre)));
    return t;
}

// Reads the pose from the Bullet object, not from the body's own position and rotation, so the
// object must exist and already carry the wanted transform.
PlacedShape WorldState::Place(const Body& b) const
{
    PlacedShape s;
    s.type = b.type;
    const btTransform& t = b.object->getWorldTransform();
    const btVector3& o = t.getOrigin();
    s.centre = Vec3(o.x(), o.y(), o.z());
    const btMatrix3x3& m = t.getBasis();
    // Bullet indexes its matrix by row, so column c, gathered here, is the shape's local axis c in
    // world space.
    for (int c = 0; c < 3; ++c)
        s.axes[c] = Vec3(m[0][c], m[1][c], m[2][c]);
    s.radius = b.radius;
    s.halfSegment = b.halfSegment;
    s.mesh = b.mesh.get();
    if (b.type == ShapeType::Box) {
        bool aligned = true;
        for (int c = 0; c < 3 && aligned; ++c)
            for (int r = 0; r < 3 && aligned; ++r)
                aligned = NearAxis(s.axes[c][r]);
        s.axisAligned = aligned;
        // An aligned box gets its half extents along the world axes: half (1, 2, 3) after a
        // quarter turn about y becomes (3, 2, 1). Otherwise they stay along the box's own axes,
        // and users of the shape must look at axisAligned to know which they have.
        if (aligned) {
            glm::mat3 absAxes(glm::abs(s.axes[0]), glm::abs(s.axes[1]), glm::abs(s.axes[2]));
            s.half = absAxes * b.half;
        } else {
            s.half = b.half;
        }
    }
    return s;
}

std::unique_ptr<btBoxShape> WorldState::MakeBox(const Body& b) const
{
    auto box = std::make_unique<btBoxShape>(ToBt(b.half));
    // Bullet rounds a box's edges by its collision margin (4 cm by default). The level's boxes
    // get a sharper 1 cm, so that what a character bumps into is the box rays and overlaps
    // see; rigid bodies keep the default, which keeps their resting contacts steady.
    constexpr float kLevelMargin = 0.01f;
    // The margin is only ever lowered here, so a box that already has a thinner one keeps it.
    if (b.motion != MotionType::Dynamic && box->getMargin() > kLevelMargin)
        box->setMargin(kLevelMargin);
    return box;
}

void WorldState::MakeBulletObjects(std::uint32_t slot)
{
    Body& b = bodies[slot];
    switch (b.type) {
    case ShapeType::Box:
        b.shape = MakeBox(b);
        break;
    case ShapeType::Sphere:
        b.shape = std::make_unique<btSphereShape>(b.radius);
        break;
    case ShapeType::Capsule:
        // Bullet's capsule height is the distance between the two cap centres, without the caps.
        // Radius 0.3 and half segment 0.6 give a height of 1.2 and a capsule 1.8 tall overall.
        b.shape = std::make_unique<btCapsuleShape>(b.radius, 2 * b.halfSegment);
        break;
    case ShapeType::TriangleMesh:
        // Bullet keeps pointers to these indices and vertices instead of copying them, and the
        // shape in turn points to this array. The body therefore holds on to both the mesh and the
        // array for as long as the shape is used.
        b.meshArray = std::make_unique<btTriangleIndexVertexArray>(
            b.mesh->TriangleCount(), b.mesh->IndexData(), int(3 * sizeof(int)), b.mesh->VertexCount(),
            b.mesh->VertexData(), int(3 * sizeof(float)));
        b.shape = std::make_unique<btBvhTriangleMeshShape>(b.meshArray.get(), true);
        break;
    }

    bool dynamic = b.motion == MotionType::Dynamic;
    // Bullet takes zero mass to mean immovable by forces, which suits Static and Kinematic bodies
    // alike; their inertia stays zero too.
    float mass = dynamic ? b.mass : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic)
        b.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.shape.get(), inertia);
    info.m_startWorldTransform = BulletPose(b);
    b.object = std::make_unique<btRigidBody>(info);
}

void WorldState::WriteFilterFlags(Body& b)
{
    btRigidBody* o = b.object.get();
    // Old kind and trigger bits are cleared first, so that a body whose motion type or trigger
    // setting changed does not keep both the old and the new ones.
    int flags = o->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b.motion == MotionType::Static)
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (b.motion == MotionType::Kinematic)
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o->setCollisionFlags(flags);

    int filter = 0;
    if (b.trigger)
        filter |= kFlagTrigger;
    if (b.motion == MotionType::Dynamic)
        filter |= kFlagDynamic;
    if (b.motion != MotionType::Static)
        filter |= kFlagMoves;
    // The slot is worked out from the body's address, so the argument must be an element of the
    // bodies vector, never a copy. An index also stays right when the vector reallocates, which a
    // pointer would not.
    o->setUserIndex(int(&b - bodies.data()));
    o->setUserIndex2(b.layer);
    o->setUserIndex3(filter);
    // The pair filter reads the group from the user pointer (no pointer is ever kept there).
    o->setUserPointer(reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.group)));
}

// Each half checks its own membership, so a second call adds nothing twice, and Refilter can use
// it to redo the Bullet half alone.
void WorldState::Insert(std::uint32_t slot)
{
    Body& b = bodies[slot];
    if (!b.inBullet) {
        WriteFilterFlags(b);
        bullet.Add(b.object.get());
        b.inBullet = true;
        // This has to follow the setting of inBullet, because WakeKinematic does not wake a body
        // that is outside Bullet.
        if (b.motion == MotionType::Kinematic)
            WakeKinematic(slot);
        if (b.motion == MotionType::Dynamic) {
            // Bullet's world hands its own gravity to a rigid body as it is added, so the zero is
            // written after Add.
            if (!b.useGravity)
                b.object->setGravity(btVector3(0, 0, 0));
            b.object->activate(true);
        }
    }
    if (!b.inTree && !moving.Contains(slot)) {
        moving.Insert(slot, ShapeBounds(Place(b)), 1u << b.layer);
        if (b.motion == MotionType::Static) {
            // The allowance grows with the tree, so large levels rebuild less often: with 320
            // items it is 16 + 20 = 36, and the 37th loose body asks for a rebuild. The rebuild
            // itself waits for EnsureTree.
            ++looseStatics;
            if (looseStatics > kLooseStaticsBase + std::uint32_t(tree.Items().size() / 16))
                treeDirty = true;
        }
    }
    if (b.motion == MotionType::Static)
        WakeAround(slot);
}

void WorldState::Withdraw(std::uint32_t slot)
{
    Body& b = bodies[slot];
    if (b.inBullet) {
        // Queues the box while the body still has its place; sleepers resting on it are woken
        // later by WakePending.
        WakeAround(slot);
        bullet.Remove(b.object.get());
        b.inBullet = false;
    }
    if (b.inTree) {
        // The item is only switched off, which leaves the other items' indices valid. With 400
        // items the allowance is 64 + 100 = 164, so the 165th dead item asks for a rebuild.
        tree.SetActive(b.treeItem, false);
        b.inTree = false;
        ++deadItems;
        if (deadItems > kDeadItemsBase + std::uint32_t(tree.Items().size() / 4))
            treeDirty = true;
    }
    if (moving.Contains(slot)) {
        moving.Remove(slot);
        if (b.motion == MotionType::Static && looseStatics > 0)
            --looseStatics;
    }
}

void WorldState::Refilter(std::uint32_t slot)
{
    Body& b = bodies[slot];
    if (!b.inBullet)
        return;
    WakeAround(slot);
    bullet.Remove(b.object.get());
    // Clearing the flag makes Insert write the filter flags afresh and add the object again.
    b.inBullet = false;
    Insert(slot);
    WakeAround(slot);
}

void WorldState::WakeAround(std::uint32_t slot)
{
    // Without dynamic bodies there is nobody to wake, and once everything is due to wake a further
    // box adds nothing.
    if (dynamicSlots.empty() || wakeEverything)
        return;
    constexpr std::size_t kMaxPendingWakes = 4096;
    // Bounds the queue: when 4096 boxes are waiting, the next request drops them all and wakes
    // every rigid body instead.
    if (pendingWakes.size() >= kMaxPendingWakes) {
        wakeEverything = true;
        pendingWakes.clear();
        return;
    }
    // The box is taken now because the body may have moved or gone by the time the queue is worked
    // off. The kStay border also catches bodies that are near without touching.
    Aabb box = ShapeBounds(Place(bodies[slot]));
    box.min -= Vec3(ContactTracker::kStay);
    box.max += Vec3(ContactTracker::kStay);
    pendingWakes.push_back(box);
}

void WorldState::WakePending()
{
    if (wakeEverything) {
        for (std::uint32_t slot : dynamicSlots)
            if (bodies[slot].inBullet)
                bodies[slot].object->activate(true);
    } else {
        for (const Aabb& box : pendingWakes) {
            // Searching the moving set is enough, since the static tree holds only Static bodies.
            // The set also holds Static and Kinematic ones, hence the test of each result.
            moving.QueryBox(box, [&](std::uint32_t other) {
                Body& o = bodies[other];
                if (o.motion == MotionType::Dynamic && o.inBullet)
                    o.object->activate(true);
            });
        }
    }
    pendingWakes.clear();
    wakeEverything = false;
}

void WorldState::UpdateLeaf(std::uint32_t slot)
{
    // The new box comes from the Bullet object's transform, so write that first.
    moving.Update(slot, ShapeBounds(Place(slot)));
    if (bodies[slot].motion == MotionType::Kinematic)
        WakeKinematic(slot);
}

void WorldState::WakeKinematic(std::uint32_t slot)
{
    Body& b = bodies[slot];
    // Reset even for a body that is already awake, so that one which keeps moving never counts up
    // to sleep.
    b.quietSteps = 0;
    if (b.kinematicAwake || !b.inBullet)
        return;
    // This state stops Bullet from putting the body to sleep by its own timer; SleepQuietKinematic
    // decides instead. The flag set next keeps the body from being listed twice.
    b.object->forceActivationState(DISABLE_DEACTIVATION);
    b.kinematicAwake = true;
    awakeKinematic.emplace_back(slot, b.generation);
}

void WorldState::SleepQuietKinematic()
{
    // Compacts the list in place: entries that stay awake are copied down to kept and the rest
    // fall off at the resize.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < awakeKinematic.size(); ++i) {
        auto [slot, generation] = awakeKinematic[i];
        Body& b = bodies[slot];
        // Only the entry is dropped; kinematicAwake now belongs to the newer body and must not be
        // touched.
        if (b.generation != generation)
            continue; // the slot holds another body now
        if (!b.alive || !b.inBullet || b.motion != MotionType::Kinematic) {
            b.kinematicAwake = false;
            continue;
        }
        // Two quiet steps: the first after the last move let Bullet see it standing (zero
        // velocity), so asleep it pushes nothing.
        if (b.quietSteps >= 2) {
            // Bullet derives a kinematic body's velocity from the gap between its interpolation
            // and world transforms, so both are made equal and the velocities zeroed. Forcing the
            // state is needed because the ordinary setter does not leave DISABLE_DEACTIVATION.
            btRigidBody* o = b.object.get();
            o->setLinearVelocity(btVector3(0, 0, 0));
            o->setAngularVelocity(btVector3(0, 0, 0));
            o->setInterpolationWorldTransform(o->getWorldTransform());
            o->forceActivationState(ISLAND_SLEEPING);
            b.kinematicAwake = false;
            continue;
        }
        // After a move the count is 0; two calls raise it to 2 and the third puts the body to
        // sleep.
        ++b.quietSteps;
        awakeKinematic[kept++] = awakeKinematic[i];
    }
    awakeKinematic.resize(kept);
}

void WorldState::ListStepped()
{
    btAlignedObjectArray<btRigidBody*>& stepped = bullet.World().Stepped();
    btAlignedObjectArray<btRigidBody*>& boundsOnly = bullet.World().BoundsOnly();
    stepped.resizeNoInitialize(0);
    boundsOnly.resizeNoInitialize(0);
    for (std::uint32_t slot : dynamicSlots)
        if (bodies[slot].inBullet)
            stepped.push_back(bodies[slot].object.get());
    // Must be read before the kinematic bodies join the same list, since it stands for dynamic
    // bodies only.
    const bool rigid = stepped.size() > 0;
    for (auto [slot, generation] : awakeKinematic) {
        Body& b = bodies[slot];
        if (b.generation != generation || !b.alive || !b.inBullet || b.motion != MotionType::Kinematic)
            continue;
        btRigidBody* o = b.object.get();
        if (b.trigger || !rigid) {
            // Nothing it could push: it has no velocity to speak of.
            if (!o->getLinearVelocity().isZero() || !o->getAngularVelocity().isZero()) {
                o->setLinearVelocity(btVector3(0, 0, 0));
                o->setAngularVelocity(btVector3(0, 0, 0));
            }
            boundsOnly.push_back(o);
        } else {
            // Without this, a body moved 3 m while nothing rigid was stepped would appear to cover
            // it in one step: at 0.02 s that is 150 m/s, and it would fling whatever it touches.
            if (!steppedRigid) {
                // Pushing starts now: from where it stands, not from where it last was stepped.
                o->setInterpolationWorldTransform(o->getWorldTransform());
                o->setLinearVelocity(btVector3(0, 0, 0));
                o->setAngularVelocity(btVector3(0, 0, 0));
            }
            stepped.push_back(o);
        }
    }
    steppedRigid = rigid;
    bullet.World().SetRigidBodies(rigid);
}

void WorldState::EnsureTree()
{
    if (!treeDirty)
        return;
    treeDirty = false;
    std::vector<StaticTree::Item> items;
    for (std::uint32_t slot = 0; slot < bodies.size(); ++slot) {
        const Body& b = bodies[slot];
        if (!b.alive || !b.enabled || b.motion != MotionType::Static)
            continue;
        StaticTree::Item item;
        item.shape = Place(b);
        item.body = slot;
        item.layerBit = 1u << b.layer;
        item.trigger = b.trigger;
        items.push_back(item);
    }
    tree.Build(std::move(items));
    std::span<const StaticTree::Item> built = tree.Items();
    // Item indices are read back from the built tree, so treeItem matches the tree's own order
    // whatever order the items were collected in. Leaving the moving set at the same moment keeps
    // a body from being found twice.
    for (std::uint32_t i = 0; i < built.size(); ++i) {
        Body& b = bodies[built[i].body];
        moving.Remove(built[i].body);
        b.inTree = true;
        b.treeItem = i;
    }
    // Every waiting Static body is now in the tree and the switched-off items were not carried
    // over, so both counts start again.
    looseStatics = 0;
    deadItems = 0;
}

} // namespace fs::physics

namespace fs::physics {

std::optional<WorldState::CastHit> WorldState::CastRay(Vec3 origin, Vec3 dir, float maxDistance,
                                                       std::uint32_t layerMask, bool hitTriggers,
                                                       std::uint32_t skip) const
{
    Ray ray = Ray::Make(origin, dir);
    std::optional<CastHit> hit;
    float best = maxDistance;
    StaticTree::RayResult fromTree;
    // Whatever the tree finds shortens the search of the moving set. With a limit of 10 and a tree
    // hit at 6, a moving body counts only if it is nearer than that; one at 4 replaces the hit and
    // lowers the limit again.
    if (tree.RayCast(ray, best, layerMask, hitTriggers, fromTree)) {
        best = fromTree.hit.t;
        hit = CastHit{tree.Items()[fromTree.item].body, best, fromTree.hit.normal};
    }
    moving.QueryRay(
        ray, best,
        [&](std::uint32_t slot) {
            const Body& b = bodies[slot];
            // Masks, triggers and the skipped slot are checked before the exact shape test, so an
            // excluded body can never shorten the ray.
            if (slot == skip || !((layerMask >> b.layer) & 1u) || (b.trigger && !hitTriggers))
                return;
            SurfaceHit h;
            if (RayShape(ray, Place(b), best, h)) {
                best = h.t;
                hit = CastHit{slot, best, h.normal};
            }
        },
        layerMask);
    return hit;
}

void WorldState::StopTunnelling(std::uint32_t slot, Vec3 from)
{
    Body& b = bodies[slot];
    btRigidBody* o = b.object.get();
    btTransform t = o->getWorldTransform();
    Vec3 to(t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z());
    Vec3 path = to - from;
    float travel = glm::length(path);
    // A move no longer than the sweep radius is left to ordinary contacts. Written as a negation,
    // the test also returns for a NaN length, and a zero length never reaches the division below.
    if (!(travel > b.sweepRadius))
        return;
    Vec3 dir = path / travel;
    // The body's own layer row serves as the mask, so it is stopped only by layers it collides
    // with, and it passes through triggers. The ray follows the path of the centre alone.
    std::optional<CastHit> hit = CastRay(from, dir, travel, layerRows[b.layer], false, slot);
    if (!hit)
        return;
    // Just touching it (a tenth of the radius deep), so that the next step has a contact.
    Vec3 centre = from + dir * hit->distance + hit->normal * (b.sweepRadius * 0.9f);
    // With a radius of 0.5 and a head-on hit at 3 m, the centre goes to 2.55 m, leaving 0.05 m of
    // overlap. Rotation and velocity are kept.
    t.setOrigin(btVector3(centre.x, centre.y, centre.z));
    o->setWorldTransform(t);
    o->setInterpolationWorldTransform(t);
}

} // namespace fs::physics
