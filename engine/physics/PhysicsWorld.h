#pragma once
/// The physics world: bodies (colliders, rigid bodies, character capsules), 32 layers with a
/// collision matrix, ray casts, sphere overlaps, trigger and collision contacts, and character
/// motors. Bullet runs the rigid-body simulation underneath; the static level geometry is also
/// kept in a bounding volume hierarchy of our own that is made for fast ray casts and overlaps.
///
/// Units are metres, seconds and kilograms; axes as in engine/core/Math.h. Everything runs on
/// one thread. Bad input (NaN, non-positive sizes, out-of-range layers, stale ids) never
/// crashes: it is refused or clamped, and each kind of problem is logged once as a warning
/// ("physics: ...").
///
/// This layer knows nothing of objects or components. A body carries a 64-bit `userData`
/// (the owner's handle); several bodies may share one. Wrappers keep the BodyId and map
/// contact events back to their owners through `userData`.

#include "engine/core/Color.h"
#include "engine/core/DebugDraw.h"
#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fs {

namespace physics {
struct WorldState;
}

inline constexpr int kMaxLayers = 32;
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

/// A body handle. Ids of destroyed bodies stay invalid even when their slot is reused.
struct BodyId
{
    std::uint32_t index = 0;
    std::uint32_t generation = 0; ///< 0 = no body

    constexpr bool IsValid() const { return generation != 0; }
    friend constexpr bool operator==(BodyId, BodyId) = default;
};

enum class ShapeType : std::uint8_t
{
    Box,
    Sphere,
    Capsule,
    TriangleMesh
};

enum class MotionType : std::uint8_t
{
    Static,    ///< never moves; a Static body that is moved with SetTransform becomes Kinematic
    Kinematic, ///< moved by its owner (doors, platforms, character capsules); pushes dynamic bodies
    Dynamic,   ///< a rigid body: gravity, contacts, impulses, sleeping
};

/// Whether trigger volumes count in a query.
enum class TriggerQuery : std::uint8_t
{
    UseWorldSetting,
    Hit,
    Ignore
};

struct ShapeDesc
{
    ShapeType type = ShapeType::Box;
    Vec3 centre{0, 0, 0}; ///< offset of the shape from the body's origin, in body space, metres
    Vec3 size{1, 1, 1};   ///< Box: full size along the body's axes, each > 0
    float radius = 0.5f;  ///< Sphere, Capsule: > 0
    float height = 2.0f;  ///< Capsule: full height along body y, caps included (at least 2 radius)
    /// TriangleMesh (Static or Kinematic only): copied at creation. At most kMaxMeshVertices
    /// vertices and kMaxMeshTriangles triangles; every index below vertices.size().
    std::span<const Vec3> vertices;
    std::span<const std::uint32_t> indices; ///< three per triangle
};

inline constexpr std::size_t kMaxMeshVertices = 1u << 22;
inline constexpr std::size_t kMaxMeshTriangles = 1u << 22;
inline constexpr std::size_t kMaxBodies = 1u << 20;

struct BodyDesc
{
    ShapeDesc shape;
    MotionType motion = MotionType::Static;
    bool isTrigger = false; ///< a trigger volume: reports enter/exit, never pushes anything
    bool enabled = true;
    int layer = 0; ///< 0..31
    std::uint64_t userData = 0;
    /// Bodies that share a non-zero group never touch one another: no contacts, no trigger
    /// events, and a character motor passes through the others of its group (the colliders of
    /// one object). Queries are not affected.
    std::uint64_t group = 0;
    Vec3 position{0, 0, 0};
    Quat rotation = Identity();
    // Dynamic bodies only:
    float mass = 1; ///< kilograms, > 0
    bool useGravity = true;
    float linearDamping = 0; ///< 0..1 fraction of velocity lost per second
    float angularDamping = 0.05f;
    bool freezeRotation = false; ///< contacts never turn it (SetAngularVelocity still does)
    float friction = 0.5f;       ///< >= 0, for all bodies
    float restitution = 0;       ///< 0..1, for all bodies
};

struct BodyPose
{
    Vec3 position{0, 0, 0};
    Quat rotation = Identity();
};

struct RayHit
{
    BodyId body;
    std::uint64_t userData = 0;
    Vec3 point{0, 0, 0};  ///< on the surface hit
    Vec3 normal{0, 1, 0}; ///< unit surface normal, facing the ray
    float distance = 0;   ///< metres from the origin
};

struct OverlapHit
{
    BodyId body;
    std::uint64_t userData = 0;
};

enum class ContactKind : std::uint8_t
{
    TriggerEnter,
    TriggerExit,
    CollisionEnter
};

struct ContactPoint
{
    Vec3 point{0, 0, 0};  ///< on the contact surface (midway between the two touching surfaces)
    float separation = 0; ///< metres; negative when the bodies overlap
    Vec3 onA{0, 0, 0};    ///< the deepest point of the contact on a's surface
    Vec3 onB{0, 0, 0};    ///< and on b's
};

/// One contact event of the last Step. In trigger events `a` is the trigger volume (with two
/// triggers, the older body). In collision events `a` is the older body. A destroyed body's id
/// is stale by the time its exit is reported, but its userData is kept.
struct ContactEvent
{
    ContactKind kind = ContactKind::TriggerEnter;
    BodyId a, b;
    std::uint64_t userDataA = 0, userDataB = 0;
    Vec3 normal{0, 1, 0}; ///< CollisionEnter: unit normal pointing from b towards a
    int pointCount = 0;   ///< CollisionEnter: 1..4 contact points
    std::array<ContactPoint, 4> points{};
};

/// Per-move settings of a character motor (the owner keeps them per motor).
struct MotorSettings
{
    float skinWidth = 0.04f;    ///< gap kept to surfaces, metres, clamped to [0.001, radius/2]
    float stepHeight = 0.3f;    ///< highest step climbed, metres, clamped to [0, capsule height]
    float slopeLimit = 45;      ///< steepest walkable slope, degrees, clamped to [0, 89]
    bool ridePlatforms = false; ///< carried along by the Kinematic body it stands on
};

struct MotorResult
{
    bool grounded = false;  ///< the move ended on walkable ground (a slope within slopeLimit)
    bool hitSides = false;  ///< touched something sideways
    bool hitAbove = false;  ///< touched something above (a ceiling)
    bool hitBelow = false;  ///< touched something below (ground, or a slope too steep to stand on)
    Vec3 movement{0, 0, 0}; ///< how far the body actually moved, platform ride included
    BodyId ground;          ///< the body stood on, when grounded
    Vec3 groundNormal{0, 1, 0};
};

/// A camera for viewport rays: pose, vertical field of view in degrees (0..180), aspect = width / height.
struct CameraPose
{
    Vec3 position{0, 0, 0};
    Quat rotation = Identity();
    float verticalFov = 60;
    float aspect = 16.0f / 9.0f;
};

/// The ray from the camera's position through viewport point (x, y); (0, 0) is the bottom left,
/// (1, 1) the top right, (0.5, 0.5) straight ahead. Returns the unit direction.
Vec3 ViewportRayDirection(const CameraPose& camera, Vec2 viewport);

class PhysicsWorld
{
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- bodies --------------------------------------------------------------------------

    /// Creates a body. Sizes are clamped to [0.001, 100000] m; a non-finite pose or size, a
    /// malformed mesh or a Dynamic mesh is refused (invalid id, one warning).
    BodyId CreateBody(const BodyDesc& desc);
    /// Removes the body at once. Its open trigger pairs end with exit events at the next Step.
    void DestroyBody(BodyId id);
    bool Exists(BodyId id) const;

    /// A disabled body is out of the world (no contacts, no queries) but keeps its settings.
    /// Disabling ends its open trigger pairs with exit events at the next Step.
    void SetEnabled(BodyId id, bool enabled);
    bool IsEnabled(BodyId id) const;

    /// Layer 0..31. Trigger pairs whose layers no longer collide end at the next Step.
    void SetLayer(BodyId id, int layer);
    int Layer(BodyId id) const;
    MotionType Motion(BodyId id) const;
    bool IsTrigger(BodyId id) const;

    /// Moves the body's origin (teleport). A Kinematic body's move over one step also gives it
    /// the velocity with which it pushes dynamic bodies (moves faster than 100 m/s count as
    /// teleports and push nothing). A Static body moved here becomes Kinematic.
    void SetTransform(BodyId id, Vec3 position, Quat rotation);
    /// The body's origin; for Dynamic bodies as the simulation moved it.
    BodyPose GetTransform(BodyId id) const;
    /// The box round the body where the world holds it (where queries meet it); false for an
    /// invalid or stale id.
    bool Bounds(BodyId id, Vec3& min, Vec3& max) const;

    /// Reshapes a Box body at run time (centre in body space, full size, metres).
    void SetBoxShape(BodyId id, Vec3 centre, Vec3 size);
    /// Reshapes a Box, Sphere or Capsule body at run time, keeping its kind of shape (sizes
    /// clamped as in CreateBody). Its open contacts stay open while it still touches.
    void SetShape(BodyId id, const ShapeDesc& shape);

    /// Dynamic bodies only; metres per second and radians per second, world space.
    Vec3 LinearVelocity(BodyId id) const;
    void SetLinearVelocity(BodyId id, Vec3 velocity);
    Vec3 AngularVelocity(BodyId id) const;
    void SetAngularVelocity(BodyId id, Vec3 velocity);
    /// Changes the velocity by impulse / mass (newton seconds at the centre of mass); wakes the body.
    void ApplyImpulse(BodyId id, Vec3 impulse);
    bool IsSleeping(BodyId id) const;
    void WakeUp(BodyId id);

    // ---- world settings ------------------------------------------------------------------

    /// Metres per second squared; (0, -9.81, 0) by default.
    void SetGravity(Vec3 gravity);
    Vec3 Gravity() const;
    /// Whether layers a and b collide and touch (trigger and collision contacts, motor moves).
    /// All pairs do by default. Changing it ends trigger pairs that no longer touch at the next Step.
    void SetLayersCollide(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    /// Whether trigger volumes stop ray casts and appear in overlaps by default (on by default).
    void SetQueriesHitTriggers(bool hit);

    // ---- queries -------------------------------------------------------------------------

    /// The nearest body on the ray within maxDistance (metres, >= 0) on the layers of `layerMask`.
    /// `direction` need not be unit length. A ray that starts inside a body does not hit that body.
    std::optional<RayHit> RayCast(Vec3 origin, Vec3 direction, float maxDistance,
                                  std::uint32_t layerMask = kAllLayers,
                                  TriggerQuery triggers = TriggerQuery::UseWorldSetting) const;
    /// RayCast from the camera's position through viewport point (x, y) in 0..1.
    std::optional<RayHit> RayCastViewport(const CameraPose& camera, Vec2 viewport, float maxDistance,
                                          std::uint32_t layerMask = kAllLayers,
                                          TriggerQuery triggers = TriggerQuery::UseWorldSetting) const;

    /// Every body on `layerMask` whose volume touches the sphere (radius >= 0, metres), exactly
    /// (not by bounding boxes), in creation order. Replaces the contents of `results`.
    void OverlapSphere(Vec3 centre, float radius, std::uint32_t layerMask, std::vector<OverlapHit>& results,
                       TriggerQuery triggers = TriggerQuery::UseWorldSetting) const;
    std::vector<OverlapHit> OverlapSphere(Vec3 centre, float radius, std::uint32_t layerMask = kAllLayers,
                                          TriggerQuery triggers = TriggerQuery::UseWorldSetting) const;

    // ---- simulation ----------------------------------------------------------------------

    /// One physics tick of dt seconds (0 < dt <= 0.25; larger steps are clamped). Afterwards
    /// ContactEvents() holds this tick's trigger enters and exits and collision enters.
    void Step(float dt);
    /// The events of the last Step, exits first, then enters, each in a stable order.
    std::span<const ContactEvent> ContactEvents() const;
    /// Game time simulated so far, seconds.
    double Time() const;

    // ---- character motors ----------------------------------------------------------------

    /// Moves a Kinematic capsule body by `displacement` (metres) with collide-and-slide. It keeps
    /// `skinWidth` from surfaces, climbs steps up to `stepHeight`, stops at and slides down slopes
    /// steeper than `slopeLimit`, and never passes through a body it collides with, however long
    /// the move (up to 100 km; longer moves are clamped). The capsule always stands upright.
    /// Bodies it meets: non-trigger bodies on layers that collide with its own.
    MotorResult MoveCharacter(BodyId id, Vec3 displacement, const MotorSettings& settings = {});

    // ---- debug drawing -------------------------------------------------------------------

    /// Keeps the ray casts of the last second of game time for DrawDebug (off by default, as
    /// it costs a little per ray).
    void SetRecordRays(bool record);
    /// Sends coloured lines (DebugLine::until left 0) for every enabled collider's wireframe (grey static,
    /// blue kinematic, green dynamic, dark green sleeping, yellow trigger) and the recorded rays (red up to
    /// the hit, white when they hit nothing).
    void DrawDebug(const std::function<void(const DebugLine&)>& sink) const;

private:
    std::unique_ptr<physics::WorldState> state;
};

} // namespace fs
