#pragma once
/// Navigation: the walkable mesh built from a level's static geometry, and the agents that walk on it.
///
/// Two halves:
///  - NavMeshBuilder turns a triangle soup (the level's floors, walls, stairs and ledges) into a
///    serialised navigation mesh, and keeps it in a cache file so that loading the same level again
///    costs a hash and a file read instead of a build.
///  - NavWorld loads such a mesh and moves agents on it: paths, steering, avoidance of one another,
///    arrival, and the facing each agent turns toward where it walks.
///
/// Everything here is in world units (metres, seconds, degrees), in the world's frame (x right,
/// y up, z forward). Positions of agents are their feet, on the mesh. The mesh follows the floor
/// within a millimetre where floors lie at a multiple of the cell height (box levels usually do)
/// and at most one cell height above it elsewhere.
///
/// Threads: a NavWorld belongs to one thread. A NavMeshBuilder may build on a loading thread; it
/// uses worker threads of its own and logs only from the thread that called it.
///
/// Nothing in this module throws or aborts on bad input: outside data (geometry, cache files,
/// serialised meshes) is refused with an error string, bad calls at run time (no mesh loaded, NaNs,
/// stale agent ids) are refused with a "nav: ..." warning and leave the world as it was.

#include "engine/core/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

// ---------------------------------------------------------------------------------------------
// Building

/// What a triangle of the input is to the agents.
enum class NavArea : std::uint8_t
{
    Obstacle = 0, ///< blocks, never walked on (ceilings, door frames the level marks, props)
    Walkable = 1, ///< walked on where it faces up and is no steeper than the slope limit
};

/// A doorway that can be shut at run time: the floor under its box gets polygons of its own,
/// which NavWorld::SetGatesOpen shuts (agents plan round them) and opens again.
struct NavGate
{
    Vec3 center{0};             ///< world metres
    Vec3 size{1};               ///< full extents, metres, each >= 0
    Quat rotation = Identity(); ///< turned about y only (the footprint is what counts)
};

/// Static level geometry: a triangle soup in world coordinates.
///
/// Triangle (a, b, c) faces along cross(b - a, c - a), which must point out of the solid: a floor
/// faces up. Only upward-facing Walkable triangles no steeper than the slope limit become floor;
/// everything else is an obstacle. Doors and other moving things are simply left out, unless the
/// level wants them to block (then add them as Obstacle).
struct NavGeometry
{
    std::vector<Vec3> vertices;
    std::vector<std::uint32_t> indices; ///< three per triangle, each < vertices.size()
    std::vector<NavArea> areas;         ///< one per triangle
    std::vector<NavGate> gates;         ///< doorways that can be shut (open as built)

    std::size_t TriangleCount() const { return indices.size() / 3; }

    void AddTriangle(Vec3 a, Vec3 b, Vec3 c, NavArea area = NavArea::Walkable);

    /// A box of full extents `size` (metres, each >= 0) centred on `center`, turned by `rotation`,
    /// as 12 outward-facing triangles.
    void AddBox(Vec3 center, Vec3 size, Quat rotation = Identity(), NavArea area = NavArea::Walkable);

    void AddGate(Vec3 center, Vec3 size, Quat rotation = Identity())
    {
        gates.push_back({center, size, rotation});
    }

    /// "" when the geometry can be built, else what is wrong with it (counts that do not match,
    /// indices out of range, coordinates that are not finite or beyond 100 km).
    std::string Check() const;
};

/// How the mesh is built; the level gives the agent-related values.
struct NavBuildSettings
{
    float agentRadius = 0.5f; ///< metres, 0..5: walls are kept this far from the walkable area
    float agentHeight = 2.0f; ///< metres, 0.1..20: least headroom
    float stepHeight = 0.4f;  ///< metres, 0..5: highest ledge an agent steps onto (stair risers)
    float maxSlope = 45.0f;   ///< degrees, 0..89: steepest floor
    float cellSize = 0.2f;    ///< metres, 0.05..1: horizontal grid the geometry is sampled on
    float cellHeight = 0.1f;  ///< metres, 0.02..1: vertical sampling step

    /// "" when every value is within its limits, else which one is not.
    std::string Check() const;
};

/// Result of a build or a cached load.
struct NavBuildResult
{
    std::vector<std::uint8_t> mesh; ///< serialised mesh for NavWorld::LoadMesh; empty on failure
    std::string error;              ///< "" on success, else why it failed
    bool fromCache = false;         ///< true when the cache file was used and nothing was built
    int tileCount = 0;              ///< tiles holding polygons
    int polygonCount = 0;
    double milliseconds = 0; ///< wall time spent, hashing and file access included

    bool Ok() const { return error.empty(); }
};

/// Builds navigation meshes. The mesh is made of square tiles built independently (on up to
/// `threadCount` threads) and put together in a fixed order, so the bytes are the same for the
/// same geometry and settings whatever the thread count.
class NavMeshBuilder
{
public:
    explicit NavMeshBuilder(const NavBuildSettings& settings = {});

    /// Worker threads, clamped to 1..8. The default is the number of cores, at most 4: a level is
    /// built while it loads, when nothing else runs (a large maze in well under a second).
    void SetThreadCount(int threads);

    /// Builds the mesh for `geometry`. A level with nothing walkable gives an empty mesh, not an error.
    NavBuildResult Build(const NavGeometry& geometry) const;

    /// Like Build, but first looks in `cacheDir` for the file of `levelName` (see CachePath). When it
    /// holds the mesh of this very geometry and these settings, and checks out (magic, version, sizes,
    /// checksum, mesh structure), it is used as it is; otherwise the mesh is built and the file is
    /// replaced atomically. A cache that cannot be written is reported as a "nav: ..." warning, not an
    /// error: the built mesh is still returned.
    NavBuildResult BuildCached(const NavGeometry& geometry, const std::string& cacheDir,
                               std::string_view levelName) const;

    /// The cache key: a 64-bit hash of the geometry's content, the settings and the builder's version.
    std::uint64_t CacheKey(const NavGeometry& geometry) const;

    /// cacheDir + "/" + levelName + ".navmesh", with every character of levelName other than
    /// letters, digits, '-' and '_' replaced by '_' so the file stays inside cacheDir.
    static std::string CachePath(const std::string& cacheDir, std::string_view levelName);

private:
    NavBuildSettings settings;
    int threadCount;
};

// ---------------------------------------------------------------------------------------------
// Agents and queries

/// Identifies an agent of one NavWorld. 0 is never an agent.
using NavAgentId = std::uint32_t;
inline constexpr NavAgentId kNoNavAgent = 0;

/// An agent whose position may have changed, with the number its owner gave it (NavWorld::SetUser).
struct NavWalker
{
    NavAgentId id = 0;
    std::uint32_t user = 0;
    /// Out of the crowd's steps, and shown where it was, facing as it was, at the last Update:
    /// putting its object there again changes nothing but a rotation its owner set itself.
    bool still = false;
};

/// How an agent moves. Values out of range are clamped (with a warning naming the agent).
struct NavAgentSettings
{
    float speed = 3.5f;          ///< top speed, m/s, 0..100
    float acceleration = 8.0f;   ///< m/s², 0..1000: how fast it speeds up, brakes and swerves
    float angularSpeed = 120.0f; ///< degrees per second, 0..36000: how fast the facing turns
    float radius = 0.5f;         ///< metres, 0.05..5: how far other agents keep off
    float height = 2.0f;         ///< metres, 0.1..20
    float stoppingDistance =
        0.0f; ///< metres, 0..1000: stops this far (along the path) before the destination
};

/// A path on the mesh: the corners to walk through, from the start point to the end point.
struct NavPath
{
    std::vector<Vec3> corners; ///< start first, end last; at least 1 point
    bool partial = false;      ///< the goal cannot be reached: the path ends at the nearest reachable point
    float length = 0;          ///< metres, along the corners
};

/// Result of a walkability ray along the mesh surface.
struct NavRayHit
{
    bool hit = false;   ///< false when the segment stays on the mesh all the way
    Vec3 point{};       ///< where the ray left the walkable area (the end point when !hit)
    Vec3 normal{};      ///< horizontal normal of the boundary edge hit, (0, 0, 0) when !hit
    float fraction = 1; ///< 0..1 along the segment
};

/// One line of the debug overlay: the mesh's polygon edges, and each agent's path.
using NavLineSink = std::function<void(Vec3 from, Vec3 to, Vec4 rgba)>;

/// A navigation mesh and the agents walking on it.
///
/// Paths: SetDestination remembers the goal and marks the path pending; the next Update computes
/// the path before it moves anyone, so PathPending is true from SetDestination until the next Update
/// and false after it. A goal that moves only a little (a chased player) is followed by stretching
/// the known path, which keeps it known: no new computation and no pending flag. Stretched paths
/// are planned afresh in the background, one agent per step, once their goal has moved 2 m.
///
/// Cost: about 2.3 us per agent per frame with 100 agents chasing one target across a level, and
/// 3.4 us with 1000 packed behind it; SetStepInterval(1.0f / 30) halves that (see bench/nav).
/// Agents that stand idle (no goal, stopped, or at their goal) among others standing too rest after
/// a few steps and then cost next to nothing: the crowd leaves them out until someone moving comes
/// within a few metres (they wake in time to be walked round) or they are told something new.
class NavWorld
{
public:
    NavWorld();
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    /// Loads a mesh made by NavMeshBuilder. It is outside input and is checked whole before use; on
    /// refusal the mesh loaded before (if any) stays and `error` says why. Agents are placed again on
    /// the new mesh (snapped, with a warning for those off it) and keep their goals.
    bool LoadMesh(const std::vector<std::uint8_t>& mesh, std::string* error = nullptr);
    void UnloadMesh();
    bool HasMesh() const;

    /// Adds an agent with feet at `position`, facing `yawDegrees` (0 = +z, positive turns right).
    /// It is snapped onto the nearest polygon; when that moves it, one warning names it. Returns
    /// kNoNavAgent (with a warning) for a position that is not finite or beyond the agent limit (16384).
    NavAgentId AddAgent(std::string_view name, Vec3 position, const NavAgentSettings& settings = {},
                        float yawDegrees = 0);
    void RemoveAgent(NavAgentId agent);
    bool IsAgent(NavAgentId agent) const;
    int AgentCount() const;

    void SetAgentSettings(NavAgentId agent, const NavAgentSettings& settings);
    NavAgentSettings AgentSettings(NavAgentId agent) const;

    /// Off: the agent stays where it is, stops at once, drops its path and takes no part in avoidance.
    /// On again: it is snapped onto the mesh where it stands and waits for a new destination.
    void SetEnabled(NavAgentId agent, bool enabled);
    bool IsEnabled(NavAgentId agent) const;

    /// Starts walking to `position`. A goal off the mesh is moved to the nearest point on it at once;
    /// a goal that cannot be reached turns, once the path is known, into the nearest reachable point.
    /// Setting the same goal again changes nothing. Returns false (and changes nothing) when the agent
    /// is off, not on any mesh, or the position is not finite or has no mesh within 100 m.
    bool SetDestination(NavAgentId agent, Vec3 position);
    /// Drops the path; the agent brakes to a halt.
    void ResetPath(NavAgentId agent);
    /// The goal as it stands: the requested point (on the mesh), or the nearest reachable point once
    /// the path shows the request cannot be reached. The agent's position when there is no goal.
    Vec3 Destination(NavAgentId agent) const;
    bool HasPath(NavAgentId agent) const;
    /// True from SetDestination until the path is known (the next Update), and while the crowd
    /// re-plans a path that turned out too long to hold at once.
    bool PathPending(NavAgentId agent) const;
    /// Metres along the current path to its end (the nearest reachable point for a partial path);
    /// 0 when there is no path. While the path is pending it is the straight-line distance to the
    /// goal, so that waiting for arrival never sees a false arrival. On arrival it shrinks to the
    /// stopping distance or less (0 when the stopping distance is 0).
    float RemainingDistance(NavAgentId agent) const;
    /// Exactly RemainingDistance(agent) <= metres, without walking the path when the agent is
    /// further than that from its end in a straight line.
    bool RemainingDistanceAtMost(NavAgentId agent, float metres) const;

    /// The stop flag: holds the agent in place (it stops at once and others walk around it);
    /// clearing it resumes the same path.
    void SetStopped(NavAgentId agent, bool stopped);
    bool IsStopped(NavAgentId agent) const;

    /// Teleports the agent to `position`, snapped onto the mesh (one warning when that moves it).
    /// It keeps its goal and plans a new path from there. Returns false for a position that is not
    /// finite (nothing changes).
    bool Warp(NavAgentId agent, Vec3 position);

    Vec3 Position(NavAgentId agent) const;
    /// The agents whose position or facing may have changed in the last Update: those taking part in
    /// the crowd's steps after it or after the Update before (the others stand where they stood, and
    /// only Warp, SetEnabled or a new mesh moves them). Thousands of resting agents are not in it.
    const std::vector<NavWalker>& Walkers() const;
    /// A number of the owner's for the agent, handed back by Walkers (0 until set).
    void SetUser(NavAgentId agent, std::uint32_t user);
    Vec3 Velocity(NavAgentId agent) const; ///< m/s
    float Yaw(NavAgentId agent) const;     ///< degrees in [0, 360), 0 = +z, 90 = +x
    Quat Facing(NavAgentId agent) const;   ///< the rotation for Yaw

    /// Advances every agent by `dt` seconds of game time: > 0, at most 0.5 s of it (a longer hitch is
    /// cut), in steps of at most 0.1 s.
    /// First the pending paths are computed, then the crowd steers, avoids and moves.
    void Update(float dt);

    /// How often the crowd steps, in seconds of game time. 0 (the default) steps it on every Update.
    /// A fixed interval (1/240 to 0.1 s, e.g. 1/30) steps it at that rate whatever the frame rate, and
    /// between steps each agent's position runs on at its velocity: a big crowd then costs a fraction
    /// per frame and still moves smoothly. Paths are computed on every Update either way.
    void SetStepInterval(float seconds);
    float StepInterval() const;

    /// The nearest point on the mesh within `maxDistance` metres (0..1000) of `position`.
    std::optional<Vec3> SamplePosition(Vec3 position, float maxDistance) const;
    /// The path an agent would take from `from` to `to` (both snapped onto the mesh within 5 m), up
    /// to 4096 polygons long.
    std::optional<NavPath> FindPath(Vec3 from, Vec3 to) const;
    /// Walks a straight segment from `from` (snapped onto the mesh) toward `to` along the surface.
    NavRayHit Raycast(Vec3 from, Vec3 to) const;

    /// Opens or shuts every gate polygon (NavGeometry::gates) that meets the world box from
    /// `boundsMin` to `boundsMax`. Shut, no path crosses it: agents with a goal plan again at the
    /// next Update (round it, or to the nearest reachable point), and one standing in it steps
    /// out. Returns how many polygons changed (0 without a mesh or gates there).
    int SetGatesOpen(Vec3 boundsMin, Vec3 boundsMax, bool open);

    /// Feeds the debug overlay: every polygon edge (boundary edges brighter) and each agent's path.
    void DrawDebug(const NavLineSink& sink) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace fs
