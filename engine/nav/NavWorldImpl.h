#pragma once
/// The inside of a NavWorld, shared by the files that make it up: the agents and the crowd
/// (NavWorldCrowd.cpp), resting and waking (NavWorldResting.cpp), planning paths
/// (NavWorldPlanning.cpp) and stepping (NavWorldStepping.cpp); the public calls are in NavWorld.cpp.
/// Only those files include it.

#include "engine/core/Log.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/RestGrid.h"
#include "engine/nav/RouteWindow.h"
#include "engine/nav/SurfaceWalk.h"
#include "engine/nav/TileBuilder.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs {

namespace navworld {
constexpr int kMaxAgents = 16384;
constexpr int kFirstCrowdCapacity = 32;

/// The crowd's next size when it is full: a quarter more. The crowd walks all its places (used
/// or not) three times a step, so a level of 10,000 agents should not pay for 16,384.
inline int GrownCapacity(int capacity)
{
    return std::min(capacity + std::max(capacity / 4, kFirstCrowdCapacity), kMaxAgents);
}

// Polygons in one planned path; a longer one is walked in parts, planned again near its end.
constexpr int kMaxPathPolys = RouteWindow::kMaxPolys;
// FindPath answers with whole paths up to this many polygons.
constexpr int kMaxQueryPathPolys = 4096;
// Search nodes for one path: enough to cover a whole big level when the goal cannot be reached.
constexpr int kSearchNodes = 8192;
// How far from a request the mesh is looked for, metres.
constexpr float kGoalReach = 100.0f;
// A request within this distance of the last one is the same request.
constexpr float kSameGoal = 0.001f;
// A goal that moves less than this is followed by stretching the path, metres.
constexpr float kStretchReach = 3.0f;
// Once a goal has been stretched this far in total, its path is planned again, one agent per step.
constexpr float kReplanDrift = 2.0f;
constexpr int kDriftReplansPerStep = 1;
// Closer than this to its goal (with no stopping distance), an agent is put on it.
constexpr float kArriveDistance = 0.05f;
// Moving agents shortcut their path through visible corners every few steps, not every step.
constexpr int kVisibilityEvery = 8;
// Neighbours (and walls) within this many agent radii count for steering. Every neighbour in
// range costs on every step, and in a packed crowd there are many.
constexpr float kCollisionRangeRadii = 3.0f;
// A neighbour that would meet the agent within this many seconds makes it steer around.
constexpr float kAvoidHorizon = 1.5f;
// Beyond this an agent counts as off the mesh where it was placed.
constexpr float kOnMeshHorizontal = 0.05f;
constexpr float kMaxStep = 0.1f;
// A path found no shorter than its straight line plus this much (metres, and per metre of it) is
// certainly longer than the straight line says, whatever the rounding of its length.
constexpr float kLengthSlack = 1e-3f;
constexpr float kLengthSlackPerMetre = 1e-4f;
// A longer frame (a hitch, a debugger pause) is cut to this much.
constexpr float kMaxUpdate = 0.5f;

// An agent that has stood still at its goal (or with none), among others standing too, for this many
// steps rests: the crowd leaves it out of its steps (it costs nothing, and others do not see it)
// until someone moving comes within its steering range and this margin, metres, or it is told
// something new. Movers look for resting agents near them, so resting ones cost nothing per step.
constexpr int kRestAfterSteps = 4;
constexpr float kWakeMargin = 1.5f;
// Movers wake resting agents of one slot parity on one step and of the other on the next: a mover
// stays near for several steps anyway.
constexpr int kRestCheckEvery = 2;
constexpr float kStillSpeed = 0.01f;

constexpr unsigned char kSteerFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE |
                                      DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;

struct MeshDeleter
{
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryDeleter
{
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdDeleter
{
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

inline float LengthSlack(float metres)
{
    return kLengthSlack + metres * kLengthSlackPerMetre;
}

inline bool Finite(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline std::string Describe(Vec3 v)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

inline Vec3 ToVec(const float* p)
{
    return {p[0], p[1], p[2]};
}

inline float HorizontalDistance(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

inline float WrapDegrees(float d)
{
    d = std::fmod(d, 360.0f);
    if (d < 0)
        d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}

inline bool Pending(const dtCrowdAgent* ag)
{
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
/// Whether this agent could walk into a neighbour: on a link, or moving.
inline bool Moving(const dtCrowdAgent& ag)
{
    return ag.state != DT_CROWDAGENT_STATE_WALKING ||
           ag.vel[0] * ag.vel[0] + ag.vel[2] * ag.vel[2] > kStillSpeed * kStillSpeed;
}

} // namespace navworld

struct NavWorld::Impl
{
    // One cache line holds what every call reads of a guard standing at its post: found by id,
    // handed the same post again, asked whether it is there.
    struct alignas(64) Agent
    {
        // What every call and every step reads first, together.
        bool used = false;
        bool enabled = true;
        bool stopped = false;
        bool hasGoal = false;
        bool pending = false;      // planned at the next step
        bool crowdPending = false; // the crowd's own search for a path is under way (as of the last step)
        bool resting = false;      // left out of the crowd's steps (its crowd agent is inactive)
        bool recheck = false; // resting, and changed since: whether it still rests is asked at the next step
        std::uint16_t generation = 1;
        bool askedValid = false;
        mutable bool remainingResting =
            false; // `remaining` was worked out while it rests, and holds till it wakes
        mutable bool remainingKept = false; // `remaining` is still to be worked out from `kept`
        int crowdIndex = -1;                // -1: not walking (switched off, or no mesh under it)
        mutable std::uint64_t remainingStamp = 0;
        mutable float remaining = 0;
        // The largest limit ever asked of this agent by RemainingDistanceAtMost (infinite once
        // RemainingDistance itself was asked).
        mutable float mostAsked = -INFINITY;
        // The last destination asked for, exactly as given, once accepted: guards ask for their
        // post on every frame, and it need not be looked up on the mesh again.
        Vec3 asked{};
        int awakeAt = -1;       // index in the list of agents taking part in the steps, -1 when not
        std::uint32_t user = 0; // the owner's number for it
        // When RemainingDistanceAtMost answered this step without working `remaining` out: the
        // straight line it went by (no less than `remaining` would have been then).
        mutable float least = 0;
        mutable std::uint64_t leastStamp = 0;
        Vec3 position{};    // where it stands while off the crowd or resting (else the crowd's)
        Vec3 destination{}; // what Destination reads back: `goal`, or the nearest reachable point
        float yaw = 0;
        int quietSteps = 0; // steps stood idle among idle neighbours; resting from kRestAfterSteps
        // Out of the steps: where it was shown and how it faced at the last Update (see Walkers).
        bool outShown = false;
        Vec3 shownOut{};
        float yawOut = 0;

        // The settings as last given, before clamping: the same again changes nothing.
        NavAgentSettings given;
        NavAgentSettings settings;

        std::string name;
        Vec3 held{}; // where it holds its ground while stopped; follows it while it walks
        Vec3 goal{}; // `asked` on the mesh: what it walks to (stretching a path moves it along)
        dtPolyRef goalRef = 0;
        bool unreachable = false; // the last plan ended at the nearest reachable point
        bool cutShort = false;    // the last plan stopped short of the goal: plan again near its end
        bool warnedRefused = false;
        RouteWindow route;
        // The path as it was when this step's `remaining` was fixed (KeepFigure), until it is asked.
        mutable RouteWindow::Kept kept;
        Vec3 plannedGoal{}; // `goal` when the path was last planned: how far stretching has taken it
        float drift = 0;
    };

    std::vector<Agent> agents;
    std::vector<int> freeSlots;
    int agentCount = 0;

    std::unique_ptr<dtNavMesh, navworld::MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, navworld::QueryDeleter> query;
    std::unique_ptr<dtCrowd, navworld::CrowdDeleter> crowd;
    int crowdCapacity = 0;
    float crowdMaxRadius = 0;
    int crowdCount = 0;
    dtQueryFilter filter;
    float meshClimb = 0;

    std::uint64_t stepCount = 1;
    float stepInterval = 0; // 0: step on every Update
    float sinceStep = 0;    // game time since the last step, with a fixed interval
    int replanCursor = 0;
    bool warnedNoMesh = false;
    mutable bool warnedBadId = false;
    bool warnedBadStep = false;
    std::vector<dtPolyRef> pathScratch = std::vector<dtPolyRef>(navworld::kMaxPathPolys);
    mutable std::vector<Vec3> cornerScratch;
    mutable RouteWindow::Scratch routeScratch;
    // Slots of the agents in the crowd that take part in its steps (those not resting), in no order.
    std::vector<int> awake;
    // Those taking part after the last Update, and after the one before (see Walkers).
    std::vector<NavWalker> walkers, lastWalkers;
    // The resting ones, by where they stand; and by crowd index, whether that crowd agent rests.
    RestGrid restGrid;
    std::vector<std::uint8_t> crowdResting;
    std::vector<int> recheckSlots;              // resting agents changed since the last step
    std::vector<int> pendingSlots, planScratch; // agents whose path is pending (may repeat)
    std::set<int> drifting;                     // agents whose stretched goal has drifted too far
    std::vector<int> wokenScratch;
    std::vector<int> flippedScratch;
    SurfaceWalk surfaceWalk;
    struct SnapMemo
    {
        bool valid = false;
        Vec3 asked{};
        float reach = 0;
        dtPolyRef ref = 0;
        Vec3 found{};
    };
    mutable SnapMemo snapMemo;
    mutable RouteWindow::EndMemo endMemo;

    Impl()
    {
        filter.setIncludeFlags(0xffff);
        filter.setExcludeFlags(kShutFlag); // no path crosses a shut gate
    }

    ~Impl()
    {
        // The crowd and the query point at the mesh: they go first.
        crowd.reset();
        query.reset();
        mesh.reset();
    }

    // ---- agents and the crowd (NavWorldCrowd.cpp) ---------------------------------------------

    int SlotOf(NavAgentId id) const
    {
        const std::uint32_t slot = (id & 0xffffu) - 1u;
        if (id != kNoNavAgent && slot < agents.size() && agents[slot].used &&
            agents[slot].generation == (id >> 16))
            return static_cast<int>(slot);
        return -1;
    }

    // A stale id is a bug in the caller, but not one worth stopping the game for.
    const Agent* Find(NavAgentId id) const
    {
        const int slot = SlotOf(id);
        if (slot >= 0)
            return &agents[static_cast<std::size_t>(slot)];
        if (!warnedBadId) {
            warnedBadId = true;
            Log::Warning("nav: unknown agent id " + std::to_string(id) +
                         " (removed, or from another world); ignored");
        }
        return nullptr;
    }

    Agent* Find(NavAgentId id) { return const_cast<Agent*>(static_cast<const Impl*>(this)->Find(id)); }

    int SlotIndex(const Agent& a) const { return static_cast<int>(&a - agents.data()); }

    NavAgentId IdOf(int slot) const
    {
        return (static_cast<NavAgentId>(agents[static_cast<std::size_t>(slot)].generation) << 16) |
               static_cast<NavAgentId>(slot + 1);
    }

    void AddAwake(int slot)
    {
        Agent& a = agents[static_cast<std::size_t>(slot)];
        if (a.awakeAt >= 0)
            return;
        a.awakeAt = static_cast<int>(awake.size());
        a.outShown = false;
        awake.push_back(slot);
    }

    void DropAwake(Agent& a)
    {
        if (a.awakeAt < 0)
            return;
        const int last = awake.back();
        awake[static_cast<std::size_t>(a.awakeAt)] = last;
        agents[static_cast<std::size_t>(last)].awakeAt = a.awakeAt;
        awake.pop_back();
        a.awakeAt = -1;
    }

    /// Where the agent is now: between fixed-interval steps, run on at its velocity.
    Vec3 Shown(const Agent& a) const
    {
        // A resting agent stands where it was when it came to rest (kept in position).
        if (a.crowdIndex < 0 || a.resting)
            return a.position;
        const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
        Vec3 p = navworld::ToVec(ag->npos);
        if (stepInterval > 0 && !a.stopped)
            p += navworld::ToVec(ag->vel) * sinceStep;
        return p;
    }

    static NavAgentSettings Clamped(const std::string& name, const NavAgentSettings& s);

    static dtCrowdAgentParams CrowdParams(const NavAgentSettings& s);

    static void ConfigureAvoidance(dtCrowd& c);

    /// Nearest point on the mesh within `reach` metres, looking close first.
    bool Snap(Vec3 p, float reach, dtPolyRef& ref, Vec3& out) const;

    bool IsOnMesh(Vec3 asked, Vec3 snapped) const;

    /// Snaps `p` for agent `a`, with one warning when it moves the agent. False when nothing is near.
    bool SnapAgent(const Agent& a, Vec3 p, Vec3& out, const char* what);

    /// Puts agent `slot` into the crowd at `where` (already on the mesh).
    bool Enter(int slot, Vec3 where);

    /// The crowd hands out the first slot whose agent is inactive, and resting agents are inactive:
    /// those before the first free slot count as taken while it looks.
    int AddToCrowd(Vec3 where, const dtCrowdAgentParams& params);

    void Leave(Agent& a);

    /// A new crowd of `capacity` agents with everyone moved over, paths and all.
    bool RebuildCrowd(int capacity, float maxRadius);

    /// Moves the crowd's agent to where it is shown, so stopping or leaving happens there.
    void Settle(Agent& a);

    void CollectWalkers();

    void DropMesh();

    // ---- resting and waking (NavWorldResting.cpp) ---------------------------------------------

    /// Standing with nowhere to go: told to stand, without a goal, or at its goal already.
    bool Idle(const Agent& a, const dtCrowdAgent& ag) const
    {
        if (a.pending || ag.state != DT_CROWDAGENT_STATE_WALKING)
            return false;
        if (a.stopped || ag.targetState == DT_CROWDAGENT_TARGET_NONE ||
            ag.targetState == DT_CROWDAGENT_TARGET_FAILED)
            return true;
        if (ag.targetState != DT_CROWDAGENT_TARGET_VALID || !a.route.CoversEnd())
            return false;
        const float reach =
            std::max(a.settings.stoppingDistance, navworld::kArriveDistance) + navworld::kStillSpeed;
        return dtVdist2DSqr(ag.npos, &a.destination.x) <= reach * reach &&
               std::fabs(ag.npos[1] - a.destination.y) <= meshClimb + navworld::kOnMeshHorizontal;
    }

    /// A resting agent was told something: whether it still rests is decided at the next step.
    void MarkRecheck(Agent& a);

    /// Leaves agent `slot` out of the crowd's steps from now on.
    void Rest(Agent& a, dtCrowdAgent& ag, int slot);

    /// Gives a resting agent back to the crowd's steps; it rests again only after kRestAfterSteps.
    void Wake(Agent& a, int slot);

    /// Resting agents told something since the last step: those with somewhere to go now wake;
    /// the others stay out, put where a step would have put them.
    void RecheckResting();

    // ---- paths (NavWorldPlanning.cpp) ---------------------------------------------------------

    void MarkPending(Agent& a);

    void PlanPending();

    /// Plans agent `a`'s path to its goal from where it stands and hands it to the crowd.
    void Plan(Agent& a);

    /// Follows a goal that moved a little by stretching the known path. False when that cannot
    /// be done and the path has to be planned again.
    bool Stretch(Agent& a, Vec3 goal, dtPolyRef goalRef);

    void AddDrift(Agent& a, float metres);

    /// Stretched paths drift from the best one; re-plans one of them each step, in turn by slot.
    void ReplanDrifted();

    float PathLength(const Agent& a, const dtCrowdAgent* ag) const;

    /// `remaining`, worked out first if KeepFigure left it to be.
    float Remaining(const Agent& a) const;

    /// Before a change that leaves this step's `remaining` standing (a stretched path, a settled
    /// position): when RemainingDistanceAtMost skipped working it out this step and a limit asked
    /// before might need it, fixes it as it is now (it is worked out from what was kept when asked).
    void KeepFigure(const Agent& a) const;

    /// Distance to the end of the path through the corners the crowd steers by; exact when the
    /// last of them is the end, else nullopt (the end is further than the corners show).
    static std::optional<float> CornerDistance(const dtCrowdAgent* ag);

    // ---- stepping (NavWorldStepping.cpp) ------------------------------------------------------

    /// Plans, steers and moves for `dt` seconds (see NavWorld::Update).
    void Advance(float dt);

    void Step(float dt);

    /// The crowd's settings for this step: speed, braking and which kinds of steering it needs.
    void Steer(Agent& a, dtCrowdAgent* ag, int slot);

    /// Whether any neighbour (as the crowd found them last step) will meet this agent soon if it
    /// walks on as it wants to. Sampling avoidance velocities is the crowd's costliest part;
    /// agents that walk along together, or apart, do not need it.
    bool Closing(const dtCrowdAgent& ag) const;

    /// After a step: a stopped agent holds its ground, one next to its goal is put on it.
    void HoldOrArrive(const Agent& a, dtCrowdAgent* ag);

    bool NeighboursStill(const dtCrowdAgent& ag) const;
};

} // namespace fs
