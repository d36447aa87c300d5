#pragma once
/// Navigation as engine components: an agent that walks its object along the level's navigation
/// mesh, a marker for moving obstacles that should block the mesh, and the service that builds the
/// mesh when a scene loads and moves the agents each frame.

#include "engine/core/Component.h"
#include "engine/core/ServiceList.h"
#include "engine/core/Subsystem.h"
#include "engine/nav/Navigation.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fs {

class NavWorld;
class NavService;

/// Walks its object along the navigation mesh. Switched off (disabled) it stays where it is and
/// stops at once; switched on again it is snapped to the mesh and waits for a destination.
class NavMeshAgent : public Component
{
public:
    float speed = 3.5f;          ///< top speed, m/s
    float acceleration = 8.0f;   ///< m/s²
    float angularSpeed = 120.0f; ///< degrees per second the facing turns
    float radius = 0.5f;         ///< metres other agents keep off
    float height = 2.0f;         ///< metres
    float stoppingDistance = 0;  ///< metres before the destination where it stops
    /// Turn the object toward where it walks.
    bool updateRotation = true;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Starts a path computation toward `target` (world position); PathPending() is true until the
    /// path is known (the next frame). Off the mesh or out of reach, the agent heads for the nearest
    /// reachable point. False when the agent is off or not on a mesh.
    bool SetDestination(Vec3 target);
    /// The goal as it stands (the nearest reachable point once a request proved out of reach).
    Vec3 Destination() const;
    bool PathPending() const;
    /// Metres along the current path to its end; 0 when there is none.
    float RemainingDistance() const;
    /// RemainingDistance() <= metres, cheaply when the agent is further than that in a straight line.
    bool RemainingDistanceAtMost(float metres) const;
    /// The stop flag: holds the agent in place; clearing it resumes the same path.
    void SetStopped(bool stopped);
    bool IsStopped() const;
    /// Teleports to `position`, snapped to the mesh.
    bool Warp(Vec3 position);
    Vec3 Velocity() const;
    bool HasPath() const;

    static void Describe(TypeInfo<NavMeshAgent>& t);

private:
    friend class NavService;
    NavService* Service() const;
    void PushSettings();
    std::uint32_t agent_ = 0;
    /// Its place in the service's list, from Awake to OnDestroy.
    ServiceLink link_;
    /// The service, looked up once (agents ask it for everything).
    mutable NavService* service_ = nullptr;
    /// Where the service last put the object: a script that moved it elsewhere teleports the agent
    /// (turning the object, as billboards do every frame, does not).
    Vec3 placed_{0};
    /// The settings the world last had from this component, and for which of its agents.
    NavAgentSettings pushed_;
    std::uint32_t pushedTo_ = 0;
};

/// Marks a moving object whose Brushes should block the navigation mesh for good, or (with
/// `carve`) a doorway that shuts and opens: the floor under its box gets polygons of its own,
/// shut while this component is enabled and active, open while it is not (a door switches it
/// off as it opens). Agents plan round a shut doorway, or to the nearest point they can reach.
class NavMeshObstacle : public Component
{
public:
    bool carve = false;
    Vec3 center{0}; ///< metres, object space: the doorway's box (carve only)
    Vec3 size{1};   ///< full size, metres; tall enough to reach the floor it stands on

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeInfo<NavMeshObstacle>& t);

private:
    void Shut(bool shut);
};

class NavService : public Subsystem
{
public:
    explicit NavService(Engine& engine);
    ~NavService() override;

    /// Builds (or loads from the cache in the data folder) the mesh of the level's static geometry.
    void OnSceneBuilt(Scene& scene) override;
    void OnSceneUnloading(Scene& scene) override;
    /// Moves every agent and puts their objects where they walk.
    void AfterUpdates(float deltaTime) override;

    NavWorld& World() { return *world_; }
    bool HasMesh() const;
    /// What the last build did: built or read from the cache, and how long it took.
    double LastBuildMilliseconds() const { return lastBuildMs_; }
    bool LastBuildFromCache() const { return lastFromCache_; }

private:
    friend class NavMeshAgent;
    Engine& engine_;
    std::unique_ptr<NavWorld> world_;
    /// Every agent, with what each frame reads of it side by side: whether it walks (it has a
    /// world agent and is active and enabled) and the transform version of its object when the
    /// service last looked (a script that moved the object since teleports the agent).
    struct Slot
    {
        NavMeshAgent* agent = nullptr;
        const GameObject* object = nullptr;
        std::uint32_t version = 0;
        bool walking = false;
    };
    ServiceList<Slot> slots_;
    std::vector<std::uint32_t> moved_; // slots whose objects a script moved, during AfterUpdates
    /// The agent's slot, or nullptr when it has none.
    Slot* SlotOf(const NavMeshAgent& agent);
    void Join(NavMeshAgent& agent);
    void SetWalking(NavMeshAgent& agent, bool walking);
    /// Puts the agent's object where its world agent stands (and faces).
    void Place(Slot& slot, bool teleported);
    double lastBuildMs_ = 0;
    bool lastFromCache_ = false;
};

void RegisterNavTypes();

} // namespace fs
