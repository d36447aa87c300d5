#pragma once
/// Everything a PhysicsWorld holds, and the bookkeeping that keeps Bullet, the static tree and
/// the moving tree in step with the bodies.

#include "engine/physics/Body.h"
#include "engine/physics/BulletScene.h"
#include "engine/physics/ContactTracker.h"
#include "engine/physics/DebugDraw.h"
#include "engine/physics/StaticTree.h"
#include "engine/physics/Warnings.h"

#include <optional>
#include <vector>

namespace fs::physics {

/// A Kinematic body moved faster than this (metres per second) was teleported: it gives what
/// it touches no push.
inline constexpr float kTeleportSpeed = 100.0f;

struct WorldState
{
    WorldState();
    ~WorldState();

    std::uint32_t layerRows[kMaxLayers]; // bit b of row a: layers a and b collide
    BulletScene bullet{layerRows};

    std::vector<Body> bodies; // by slot
    std::vector<std::uint32_t> freeSlots;
    std::uint64_t nextSerial = 1;
    std::vector<std::uint32_t> dynamicSlots;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> awakeKinematic; // slot, generation

    StaticTree tree;
    bool treeDirty = false;
    std::uint32_t looseStatics = 0; // Static bodies in the moving tree waiting for a rebuild
    std::uint32_t deadItems = 0;    // tree items switched off since the last build
    MovingSet moving;

    ContactTracker contacts;
    std::vector<ContactEvent> events;

    bool queriesHitTriggers = true;
    Vec3 gravity{0, -9.81f, 0};
    double time = 0;
    float lastDt = 0.02f;

    bool recordRays = false;
    RayLog rays;
    Warnings warnings;

    // Scratch for queries and steps, kept to avoid allocating per call.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> overlapScratch;
    std::vector<std::pair<std::uint32_t, Vec3>> fastScratch;
    std::vector<Aabb> pendingWakes;
    bool wakeEverything = false; // too many wake-ups were asked for: wake every rigid body

    Body* Find(BodyId id);
    const Body* Find(BodyId id) const;
    /// Find, with a warning for ids that are invalid or stale.
    Body* Get(BodyId id, const char* operation);

    bool LayersCollide(int a, int b) const { return (layerRows[a] >> b) & 1u; }
    bool HitsTriggers(TriggerQuery q) const
    {
        return q == TriggerQuery::UseWorldSetting ? queriesHitTriggers : q == TriggerQuery::Hit;
    }

    /// The pose Bullet holds for the body: its origin moved by the shape's centre offset
    /// (characters always upright).
    btTransform BulletPose(const Body& body) const;
    PlacedShape Place(const Body& body) const;
    PlacedShape Place(std::uint32_t slot) const { return Place(bodies[slot]); }

    /// Builds Bullet's shape and object for a new body.
    void MakeBulletObjects(std::uint32_t slot);
    /// Bullet's box for the body's current size.
    std::unique_ptr<btBoxShape> MakeBox(const Body& body) const;
    void WriteFilterFlags(Body& body);

    /// Puts an enabled body into the world: Bullet and one of the query trees.
    void Insert(std::uint32_t slot);
    /// Takes it out of both again.
    void Withdraw(std::uint32_t slot);
    /// Re-adds it to Bullet so that its pairs are filtered again (layer, kind or shape changed).
    void Refilter(std::uint32_t slot);
    /// Wakes, at the next step, the sleeping rigid bodies near the body where it is now (Bullet
    /// would leave them hanging when the body they rest on goes, or miss a trigger appearing
    /// around them).
    void WakeAround(std::uint32_t slot);
    /// Does the wake-ups asked for since the last step.
    void WakePending();
    /// Refreshes the body's box in the moving tree after it moved.
    void UpdateLeaf(std::uint32_t slot);
    /// A kinematic body that moves is awake for Bullet; one that has stood still for two steps
    /// sleeps, so Bullet neither refreshes its bounds nor saves its motion every step (a crowd of
    /// guards at their posts costs nothing then). Moving it wakes it again.
    void WakeKinematic(std::uint32_t slot);
    void SleepQuietKinematic();
    /// Hands Bullet the bodies it steps next: the dynamic ones and, while there are any, the
    /// awake kinematic solids that may push them.
    void ListStepped();
    bool steppedRigid = false; // the last step had rigid bodies in it
    /// Rebuilds the static tree when it has fallen behind; call before any query.
    void EnsureTree();

    struct CastHit
    {
        std::uint32_t slot;
        float distance;
        Vec3 normal;
    };
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
    /// The nearest body on the ray (unit direction) over both trees, but `skip`; EnsureTree first.
    std::optional<CastHit> CastRay(Vec3 origin, Vec3 dir, float maxDistance, std::uint32_t layerMask,
                                   bool hitTriggers, std::uint32_t skip = kNoSlot) const;
    /// After a step: a rigid body that went from `from` through something solid is put back
    /// against it, so that the next step's contact stops it there.
    void StopTunnelling(std::uint32_t slot, Vec3 from);
};

} // namespace fs::physics
