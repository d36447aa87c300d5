#pragma once
/// What the PhysicsService keeps per collider, and the stand-ins it hands out for colliders that
/// were removed before their last contact messages went out.

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

#include <memory>
#include <string>
#include <vector>

namespace fs::physics {

/// How a collider's body moves.
enum class Role : std::uint8_t
{
    Plain,     ///< no rigid body: Static, Kinematic once its object moves
    Dynamic,   ///< driven by a rigid body
    Kinematic, ///< driven by a kinematic rigid body
    Motor,     ///< a character motor's capsule
};

/// The rigid-body fields a body was made with.
struct RigidSettings
{
    float mass = 1;
    float drag = 0;
    float angularDrag = 0;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotation = false;
    friend bool operator==(const RigidSettings&, const RigidSettings&) = default;
};

/// The body's shape for a collider's fields on an object of world scale `scale` (each axis
/// >= 0): a sphere grows with the largest axis, a capsule's radius with the larger of x and z.
ShapeDesc ScaledShape(const Collider::ShapeFields& fields, Vec3 scale);

/// What a removed collider leaves behind until its last contacts are delivered.
struct RemovedCollider
{
    std::uint64_t step = 0; ///< the service's step count when it went
    std::string name;
    std::string tag;
    int layer = 0;
    Vec3 position{0};
    Quat rotation = Identity();
    std::unique_ptr<GameObject> standIn; ///< made on first need
    Collider* standInCollider = nullptr; ///< owned by standIn
};

struct ColliderEntry
{
    std::uint32_t generation = 0;
    bool used = false;
    Collider* collider = nullptr; ///< null once removed
    GameObject* object = nullptr; ///< null once removed
    Ref<GameObject> objectRef;    ///< tells whether the object outlived its collider
    Ref<RigidBody> rigidBody;     ///< the rigid body driving it (Dynamic and Kinematic roles)
    Ref<RigidBody> attached;      ///< the rigid body of its object, driving it or not
    BodyId body;                  ///< invalid when the world refused the shape
    Role role = Role::Plain;
    bool wanted = false;        ///< its collider is enabled and active
    bool inWorld = false;       ///< wanted, and the world took its shape
    bool sharesObject = false;  ///< another collider lives (or lived) on the same object
    bool listedDynamic = false; ///< in State::dynamicEntries

    // What the world holds, to see what changed.
    std::uint32_t version = 0;
    Vec3 position{0};
    Quat rotation = Identity();
    Vec3 scale{1};
    int layer = 0;
    bool trigger = false;
    Collider::ShapeFields fields; ///< as last applied
    RigidSettings rigid;

    std::unique_ptr<RemovedCollider> removed;
};

/// A removed collider's stand-in and its object: both read as destroyed from the start.
class StandInObject : public GameObject
{
public:
    explicit StandInObject(std::string name) : GameObject(std::move(name)) { MarkDestroyed(); }
};

class StandInCollider : public Collider
{
public:
    StandInCollider() { MarkDestroyed(); }
    ShapeFields fields;
    ShapeFields Shape() const override { return fields; }
};

} // namespace fs::physics

namespace fs {

struct PhysicsService::State
{
    State(Engine& engine, PhysicsWorld& world) : engine(engine), world(world) {}

    Engine& engine;
    PhysicsWorld& world;
    std::vector<physics::ColliderEntry> entries;
    /// What a tick reads of every entry to see whether it needs a look, side by side (an entry
    /// is large, and most never change): a copy, refreshed by Mirror wherever these change.
    struct Watch
    {
        const GameObject* object = nullptr;
        std::uint32_t version = 0;
        bool wanted = false;
        bool polled = false; ///< its fields are looked at on every tick
    };
    std::vector<Watch> watch;
    std::vector<std::uint32_t> freeEntries;
    std::vector<std::uint32_t> removed; ///< entries of removed colliders
    /// Entries (index, generation) that were given a Dynamic body, some of which may have
    /// changed role or gone since: the only ones whose poses come back from the world.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> dynamicEntries;
    std::size_t liveColliders = 0;
    std::uint64_t steps = 0;
    bool recordingRays = false;
    bool warnedNoShape = false;

    std::vector<ContactEvent> events;
    std::vector<OverlapHit> overlaps;

    static std::uint64_t Handle(std::uint32_t index, std::uint32_t generation)
    {
        return (std::uint64_t(generation) << 32) | index;
    }
    /// The entry of a handle, or nullptr when it is unknown or stale.
    physics::ColliderEntry* Find(std::uint64_t handle)
    {
        auto index = std::uint32_t(handle & 0xFFFFFFFFu);
        auto generation = std::uint32_t(handle >> 32);
        if (generation == 0 || index >= entries.size())
            return nullptr;
        physics::ColliderEntry& e = entries[index];
        return e.used && e.generation == generation ? &e : nullptr;
    }
    const physics::ColliderEntry* Find(std::uint64_t handle) const
    {
        return const_cast<State*>(this)->Find(handle);
    }

    // ---- bodies (PhysicsService.cpp) ----
    void ApplyWorldSettings();
    void Attach(Collider& collider);
    /// OnDestroy: the body goes now, the entry waits for the exits of the next step.
    void Detach(Collider& collider);
    /// The collider is being deleted without OnDestroy (the scene is torn down): forget it.
    void Forget(Collider& collider);
    void SetEnabled(Collider& collider, bool enabled);
    /// Which role the collider should have now, the rigid body driving it and that of its object.
    physics::Role RoleFor(const Collider& collider, RigidBody*& driver, RigidBody*& attached) const;
    void RefreshRoles(GameObject& object);
    void MakeBody(std::uint32_t index, bool inWorld);
    void Rebuild(std::uint32_t index);
    /// Pushes what changed about one collider; `fields` also checks its shape and settings.
    void Sync(std::uint32_t index, bool fields);
    /// Sync without refreshing the watch list (Sync does that afterwards).
    void SyncOne(std::uint32_t index, bool fields);
    void SyncAll(bool fields);
    void Mirror(std::uint32_t index)
    {
        const physics::ColliderEntry& e = entries[index];
        // Rigid bodies and motors have fields that may be assigned directly; other colliders
        // change only through their setters.
        watch[index] = {e.object, e.version, e.wanted && e.used, e.role != physics::Role::Plain};
    }
    /// Rigid bodies move their objects; true when one that moved may have followers (other
    /// colliders on its object, children).
    bool WriteBack();
    void ApplyPending(RigidBody& rigidBody, BodyId body);
    void ReleaseRemoved();
    /// The entry of the collider a rigid body drives, or nullptr.
    const physics::ColliderEntry* DrivenBy(const RigidBody& rigidBody);
    /// The entry index of a live collider, or -1.
    std::int64_t IndexOf(const Collider& collider) const;

    // ---- contacts (ServiceContacts.cpp) ----
    void Deliver();
    /// The collider behind a handle: the live one, or the stand-in of a removed one; nullptr
    /// when the handle is unknown.
    Collider* Other(std::uint64_t handle);
    /// The object whose components receive a contact of this handle's collider, or nullptr.
    GameObject* Receiver(std::uint64_t handle);
};

} // namespace fs
