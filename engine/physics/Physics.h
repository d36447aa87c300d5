#pragma once
/// Physics for objects: collider components (box, sphere, capsule), rigid bodies and the character
/// motor, mirrored into a PhysicsWorld by the PhysicsService, which steps it in every physics tick
/// and delivers trigger and collision messages to the objects' components.
///
/// Units are metres, seconds and kilograms; a collider's centre and size are in its object's
/// space, so the object's scale scales the shape (a sphere by the largest axis, a capsule's
/// radius by the larger of x and z, its height by y). The object's layer is the body's layer.
///
/// Lifetime: a collider's body is made in Awake, joins the world in OnEnable, leaves it in
/// OnDisable and goes in OnDestroy. Colliders may be made, enabled, disabled, removed and moved
/// to other layers at any time, also from inside contact messages; a collider that leaves the
/// world, or whose layer no longer meets the other's, ends its trigger contacts with exits at the
/// next tick. Without a PhysicsService in the engine the components are plain data.
///
/// Each physics tick, after every FixedUpdate, the service
///  1. pushes to the world what changed since the last tick: moved, turned, rescaled or
///     re-layered objects (seen through GameObject::TransformVersion), and the fields of rigid
///     bodies and character motors assigned directly (`rb->mass = ...`). A box, sphere or
///     capsule collider's shape and its trigger flag are read from the level file or template
///     before it wakes and changed afterwards only through its setters, which apply at once
///     (nothing has to look at the thousands of colliders that never change);
///  2. steps the world;
///  3. writes rigid bodies back to their objects;
///  4. delivers OnTriggerExit, then OnTriggerEnter, then OnCollisionEnter to every enabled
///     component of both objects of each pair (only while the object is active).
/// Queries (ray casts, overlaps) see bodies where the last tick put them; SyncTransforms pushes
/// moved objects at once for code that cannot wait. Character motor moves show at once.
///
/// The colliders of one object never touch one another. A rigid body moves the first box,
/// sphere or capsule collider of its own object; its other colliders follow the object and
/// colliders on child objects are separate bodies (rays report the child's own object).
///
/// A contact whose collider was removed before its message went out (a walker destroyed inside
/// a trigger) is still delivered to the other side, which is handed a stand-in for the removed
/// collider: it reads as destroyed (`Ref<Collider>` to it is empty), its object reads as
/// destroyed but keeps the removed object's name, tag and layer, belongs to no scene and has no
/// other components. It lives only until that tick's messages are delivered: keep a Ref, never a
/// plain pointer. The removed side itself gets nothing, as its components are gone (when only
/// the collider was removed, its object's other components still get the message).

#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"
#include "engine/physics/PhysicsWorld.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace fs {

class Brush;
class Engine;
class GameObject;
class PhysicsService;
class RigidBody;

/// Registers BoxCollider, SphereCollider, CapsuleCollider, RigidBody and CharacterMotor under
/// those names for level files. The PhysicsService does it too; tools that only read levels
/// call it themselves. Safe to call more than once.
void RegisterPhysicsTypes();

// ---- colliders ------------------------------------------------------------------------------

class Collider : public Component
{
public:
    /// A trigger volume reports enter and exit and never blocks anything (a character motor is
    /// never one).
    bool IsTrigger() const { return isTrigger_; }
    /// Changing it at run time remakes the body at once (its open contacts end and start again
    /// at the next tick).
    void SetTrigger(bool trigger);

    /// A collider's shape as its fields give it: unscaled, in its object's space.
    struct ShapeFields
    {
        ShapeType type = ShapeType::Box;
        Vec3 center{0};
        Vec3 size{1};        ///< Box
        float radius = 0.5f; ///< Sphere, Capsule
        float height = 2;    ///< Capsule
        friend bool operator==(const ShapeFields&, const ShapeFields&) = default;
    };

    ~Collider() override;

    /// The shape the fields give now (the body follows at the next tick or setter).
    virtual ShapeFields Shape() const = 0;
    /// The rigid body that moves this collider (on its own object), or nullptr.
    RigidBody* AttachedRigidBody() const;
    /// Whether this collider is in the physics world now (made, enabled and active).
    bool InWorld() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    /// Applies the fields to the body now (the setters of derived colliders call it).
    void ApplyShape();
    /// Sets one field of the shape and applies it.
    template <class F> void Reshape(F& field, F value)
    {
        field = value;
        ApplyShape();
    }

    template <class T> static void DescribeCollider(TypeInfo<T>& t)
    {
        t.template Field<bool>("isTrigger", &Collider::isTrigger_);
    }

private:
    bool isTrigger_ = false;
    friend class PhysicsService;
    friend class CharacterMotor;
    friend class RigidBody;
    PhysicsService* service_ = nullptr;
    std::uint64_t handle_ = 0; ///< the service's record; 0 before Awake and after OnDestroy
    bool going_ = false;       ///< in OnDestroy: no longer counts as its object's collider
};

class BoxCollider : public Collider
{
public:
    Vec3 Center() const { return center_; } ///< metres, object space
    Vec3 Size() const { return size_; }     ///< full size, metres, each > 0
    /// Set and applied at once (rays see it now).
    void SetCenter(Vec3 value) { Reshape(center_, value); }
    void SetSize(Vec3 value) { Reshape(size_, value); }

    ShapeFields Shape() const override;
    static void Describe(TypeInfo<BoxCollider>& t);

private:
    friend class PhysicsService;
    Vec3 center_{0};
    Vec3 size_{1};
    /// The level brush this box was made for (PhysicsService::OnSceneBuilt), else nullptr.
    const Brush* brush_ = nullptr;
};

class SphereCollider : public Collider
{
public:
    Vec3 Center() const { return center_; }  ///< metres, object space
    float Radius() const { return radius_; } ///< metres, > 0
    /// Set and applied at once (rays see it now).
    void SetCenter(Vec3 value) { Reshape(center_, value); }
    void SetRadius(float value) { Reshape(radius_, value); }

    ShapeFields Shape() const override;
    static void Describe(TypeInfo<SphereCollider>& t);

private:
    Vec3 center_{0};
    float radius_ = 0.5f;
};

/// Upright along the object's y axis.
class CapsuleCollider : public Collider
{
public:
    Vec3 Center() const { return center_; }  ///< metres, object space
    float Radius() const { return radius_; } ///< metres, > 0
    /// Full height, caps included, metres (at least 2 x radius is used).
    float Height() const { return height_; }
    /// Set and applied at once (rays see it now).
    void SetCenter(Vec3 value) { Reshape(center_, value); }
    void SetRadius(float value) { Reshape(radius_, value); }
    void SetHeight(float value) { Reshape(height_, value); }

    ShapeFields Shape() const override;
    static void Describe(TypeInfo<CapsuleCollider>& t);

private:
    Vec3 center_{0};
    float radius_ = 0.5f;
    float height_ = 2;
};

// ---- rigid body -----------------------------------------------------------------------------

/// Makes the first box, sphere or capsule collider of its object a body that falls, bounces,
/// takes impulses and moves the object. A character motor is never driven by it. Changing a
/// field at run time remakes the body at the next tick, keeping its velocity (open contacts end
/// and start again). Velocities and impulses given before the body exists (before its
/// collider's Awake) are kept and applied when it is made. Disabling the component changes
/// nothing; remove it to make its collider a plain one again.
class RigidBody : public Component
{
public:
    float mass = 1; ///< kilograms, > 0
    bool useGravity = true;
    /// Moved only by its object (a script), pushing other bodies; impulses and velocities are
    /// ignored.
    bool isKinematic = false;
    float drag = 0;              ///< per second, >= 0: the velocity decays as e^(-drag t)
    float angularDrag = 0.05f;   ///< per second, >= 0, likewise for the spin
    bool freezeRotation = false; ///< contacts never turn it

    /// Metres per second, world space; zero when it has no body.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);
    /// Changes the velocity by impulse / mass (newton seconds, world space) and wakes the body.
    void AddImpulse(Vec3 impulse);
    bool IsSleeping() const;
    void WakeUp();
    /// The collider it moves, or nullptr.
    Collider* DrivenCollider() const;

    void Awake() override;
    void OnDestroy() override;

    static void Describe(TypeInfo<RigidBody>& t);

private:
    friend class Collider;
    friend class PhysicsService;
    PhysicsService* service_ = nullptr;
    bool going_ = false; ///< in OnDestroy: no longer drives a collider
    Vec3 pendingVelocity_{0};
    Vec3 pendingImpulse_{0};
    bool hasPendingVelocity_ = false;
};

// ---- character motor ------------------------------------------------------------------------

/// What a character motor's move touched (bits).
enum class CollisionFlags : std::uint8_t
{
    None = 0,
    Sides = 1,
    Above = 2,
    Below = 4,
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b)
{
    return CollisionFlags(std::uint8_t(a) | std::uint8_t(b));
}
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags flag)
{
    return (std::uint8_t(flags) & std::uint8_t(flag)) != 0;
}

/// An upright capsule moved by displacements with collide-and-slide. It is a collider like any
/// other: triggers see it (its object gets their messages), rays hit it, it pushes rigid
/// bodies. It is never a trigger (`isTrigger` is ignored). Its object's origin is the point the
/// motor moves; `center` puts the capsule above it (feet at the origin by default).
class CharacterMotor : public Collider
{
public:
    float radius = 0.4f;        ///< metres, > 0
    float height = 1.8f;        ///< full height, metres, > 0
    Vec3 center{0, 0.9f, 0};    ///< metres, object space
    float skinWidth = 0.04f;    ///< gap kept to surfaces, metres, clamped to [0.001, radius / 2]
    float stepHeight = 0.45f;   ///< highest step climbed, metres
    float slopeLimit = 45;      ///< steepest walkable slope, degrees, 0..90 (above 89 counts as 89)
    bool ridePlatforms = false; ///< carried by the moving body it stands on (move every frame)

    /// Moves the object by `displacement` (metres, world space) at once, sliding along what it
    /// meets; it never passes through a wall or floor however long the move. Does nothing (and
    /// returns None) while the motor is disabled or inactive.
    CollisionFlags Move(Vec3 displacement);
    /// Whether the last move ended on walkable ground below.
    bool IsGrounded() const { return grounded_; }
    /// The last move's actual movement divided by the frame time of that moment (metres per
    /// second; zero when time stood still).
    Vec3 Velocity() const { return velocity_; }
    CollisionFlags LastFlags() const { return flags_; }

    ShapeFields Shape() const override;
    static void Describe(TypeInfo<CharacterMotor>& t);

private:
    bool grounded_ = false;
    Vec3 velocity_{0};
    CollisionFlags flags_ = CollisionFlags::None;
};

// ---- contacts -------------------------------------------------------------------------------

/// What OnCollisionEnter receives: the first contact of two solid colliders.
struct Collision
{
    Collider* collider = nullptr;     ///< the other collider (a stand-in when it was removed)
    GameObject* gameObject = nullptr; ///< its object (that of its rigid body)
    RigidBody* rigidBody = nullptr;   ///< its rigid body, or nullptr
    /// Unit normal of the contact, pointing from the other collider towards this one.
    Vec3 normal{0, 1, 0};
    int contactCount = 0; ///< 1..4
    /// `point` lies on the other collider's surface: where this one touched it (a rocket's
    /// burst point on the wall). `onA`/`onB` are the world's two sides as it saw them.
    std::array<ContactPoint, 4> contacts{};

    /// Contact i, 0 <= i < contactCount (asserted; clamped to the four kept), the deepest first.
    const ContactPoint& GetContact(int i) const;
};

struct RaycastHit
{
    Collider* collider = nullptr;
    /// The object hit: that of the collider's rigid body when it has one, else the collider's.
    GameObject* object = nullptr;
    RigidBody* rigidBody = nullptr;
    Vec3 point{0};
    Vec3 normal{0, 1, 0}; ///< unit, facing the ray
    float distance = 0;   ///< metres from the origin
};

// ---- the service ----------------------------------------------------------------------------

class PhysicsService : public Subsystem
{
public:
    /// Registers the physics types and takes the gravity and layer matrix of engine.World().
    explicit PhysicsService(Engine& engine);
    ~PhysicsService() override;
    PhysicsService(const PhysicsService&) = delete;
    PhysicsService& operator=(const PhysicsService&) = delete;

    /// The world underneath (benchmarks, tools). Bodies made here directly belong to no
    /// collider: overlaps leave them out, and a ray that ends on one reports no hit.
    PhysicsWorld& World() { return *world_; }

    /// Whether trigger volumes stop rays and appear in overlaps when a query says
    /// TriggerQuery::UseWorldSetting (on by default).
    bool queriesHitTriggers = true;

    // ---- queries ----
    /// The nearest collider on the ray within maxDistance (metres, >= 0) on the layers of
    /// `mask`; `direction` need not be unit length. A ray that starts inside a collider does not
    /// hit it. `hit` may be null. Rays are recorded for the debug overlay while it is on.
    bool RayCast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask, RaycastHit* hit,
                 TriggerQuery triggers = TriggerQuery::UseWorldSetting);
    /// False when a RayCast of the same ray cannot end on any collider of `object`: the ray
    /// passes clear of all their bounds. True when it may (or while rays are drawn for the
    /// debug overlay, so that every ray asked about is still cast and drawn).
    bool RayCanReach(const GameObject& object, Vec3 origin, Vec3 direction, float maxDistance) const
    {
        return RaysCanReach(object, {&origin, 1}, direction, maxDistance);
    }
    /// The same for rays from several origins along one direction: whether any of them may.
    bool RaysCanReach(const GameObject& object, std::span<const Vec3> origins, Vec3 direction,
                      float maxDistance) const;
    /// RayCast from `cameraObject`'s world position through viewport point (x, y): (0, 0) bottom
    /// left, (1, 1) top right, (0.5, 0.5) along its forward axis. Field of view in degrees
    /// (0..180), aspect = width / height.
    bool RayCastViewport(const GameObject& cameraObject, float verticalFovDegrees, float aspect,
                         Vec2 viewport, float maxDistance, LayerMask mask, RaycastHit* hit,
                         TriggerQuery triggers = TriggerQuery::UseWorldSetting);
    /// Every collider on `mask` whose volume touches the sphere (radius >= 0, metres), in the
    /// order their bodies were made. Replaces the contents of `results`.
    void OverlapSphere(Vec3 centre, float radius, LayerMask mask, std::vector<Collider*>& results,
                       TriggerQuery triggers = TriggerQuery::UseWorldSetting);
    std::vector<Collider*> OverlapSphere(Vec3 centre, float radius, LayerMask mask,
                                         TriggerQuery triggers = TriggerQuery::UseWorldSetting);

    /// Metres per second squared; the scene list's value from each scene build on.
    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);

    /// Pushes every moved object and changed collider field to the world now.
    void SyncTransforms();

    // ---- engine hooks ----
    /// Takes gravity and the layer matrix of engine.World(), and gives every static, solid brush
    /// of an object that will be active a BoxCollider (the brush's centre and size), made with
    /// its object: that is how the level collides, blocks rays and touches triggers.
    void OnSceneBuilt(Scene& scene) override;
    void PhysicsTick(float fixedDeltaTime) override;
    /// Sends the colliders' wireframes and the last second of rays to engine.Debug() while
    /// engine.drawGizmos is on.
    void AfterUpdates(float deltaTime) override;

    /// Colliders known to the service (made and not yet removed).
    std::size_t ColliderCount() const;

private:
    friend class Collider;
    friend class RigidBody;
    friend class CharacterMotor;
    struct State;

    TriggerQuery Resolve(TriggerQuery triggers) const;
    void RecordRays();
    bool FillHit(const RayHit& found, RaycastHit* hit) const;

    Engine& engine_;
    std::unique_ptr<PhysicsWorld> world_;
    std::unique_ptr<State> state_;
};

} // namespace fs
