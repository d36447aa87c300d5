#include "engine/core/Log.h"
#include "engine/nav/LibraryChecks.h"
#include "engine/nav/NavMeshBlob.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/RestGrid.h"
#include "engine/nav/RouteWindow.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourProximityGrid.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace fs {

namespace {
constexpr int kMaxAgents = 16384;
constexpr int kFirstCrowdCapacity = 32;

/// The crowd's next size when it is full: a quarter more. The crowd walks all its places (used
/// or not) three times a step, so a level of 10,000 agents should not pay for 16,384.
int GrownCapacity(int capacity)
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

bool Finite(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string Describe(Vec3 v)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return buf;
}

Vec3 ToVec(const float* p)
{
    return {p[0], p[1], p[2]};
}

float HorizontalDistance(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

float WrapDegrees(float d)
{
    d = std::fmod(d, 360.0f);
    if (d < 0)
        d += 360.0f;
    return d >= 360.0f ? 0.0f : d;
}

bool Pending(const dtCrowdAgent* ag)
{
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
/// Whether this agent could walk into a neighbour: on a link, or moving.
bool Moving(const dtCrowdAgent& ag)
{
    return ag.state != DT_CROWDAGENT_STATE_WALKING ||
           ag.vel[0] * ag.vel[0] + ag.vel[2] * ag.vel[2] > kStillSpeed * kStillSpeed;
}
} // namespace

struct NavWorld::Impl
{
    struct Agent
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
        int crowdIndex = -1;    // -1: not walking (switched off, or no mesh under it)
        int awakeAt = -1;       // index in the list of agents taking part in the steps, -1 when not
        std::uint32_t user = 0; // the owner's number for it
        int quietSteps = 0;     // steps stood idle among idle neighbours; resting from kRestAfterSteps
        Vec3 position{};        // off the crowd, or resting: where it stands
        Vec3 destination{};     // what Destination reads back
        mutable float remaining = 0;
        float yaw = 0;
        mutable std::uint64_t remainingStamp = 0;
        mutable bool remainingResting =
            false; // `remaining` was worked out while it rests, and holds till it wakes

        // What a component hands over on every frame.
        // The last destination asked for, exactly as given, once accepted: guards ask for their
        // post on every frame, and it need not be looked up on the mesh again.
        Vec3 asked{};
        // The settings as last given, before clamping: the same again changes nothing.
        NavAgentSettings given;
        NavAgentSettings settings;

        std::string name;
        Vec3 held{};
        Vec3 goal{}; // the request, on the mesh
        dtPolyRef goalRef = 0;
        bool unreachable = false; // the last plan ended at the nearest reachable point
        bool cutShort = false;    // the last plan stopped short of the goal: plan again near its end
        bool warnedRefused = false;
        RouteWindow route;
        Vec3 plannedGoal{};
        float drift = 0;
    };

    std::vector<Agent> agents;
    std::vector<int> freeSlots;
    int agentCount = 0;

    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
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
    std::vector<dtPolyRef> pathScratch = std::vector<dtPolyRef>(kMaxPathPolys);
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

    Impl()
    {
        filter.setIncludeFlags(0xffff);
        filter.setExcludeFlags(0);
    }

    ~Impl()
    {
        // The crowd and the query point at the mesh: they go first.
        crowd.reset();
        query.reset();
        mesh.reset();
    }

    // ---- agents ------------------------------------------------------------------------------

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

    static NavAgentSettings Clamped(const std::string& name, const NavAgentSettings& s)
    {
        NavAgentSettings c = s;
        std::string bad;
        auto clamp = [&](float& v, float lo, float hi, float fallback, const char* field) {
            const float before = v;
            v = std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
            if (!(v == before))
                bad += bad.empty() ? field : std::string(", ") + field;
        };
        const NavAgentSettings d;
        clamp(c.speed, 0, 100, d.speed, "speed");
        clamp(c.acceleration, 0, 1000, d.acceleration, "acceleration");
        clamp(c.angularSpeed, 0, 36000, d.angularSpeed, "angular speed");
        clamp(c.radius, 0.05f, 5, d.radius, "radius");
        clamp(c.height, 0.1f, 20, d.height, "height");
        clamp(c.stoppingDistance, 0, 1000, d.stoppingDistance, "stopping distance");
        if (!bad.empty())
            Log::Warning("nav: agent '" + name + "': " + bad + " out of range, clamped");
        return c;
    }

    static dtCrowdAgentParams CrowdParams(const NavAgentSettings& s)
    {
        dtCrowdAgentParams p = {};
        p.radius = s.radius;
        p.height = s.height;
        p.maxAcceleration = s.acceleration;
        p.maxSpeed = s.speed;
        p.collisionQueryRange = s.radius * kCollisionRangeRadii;
        p.pathOptimizationRange = s.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags = kSteerFlags;
        p.obstacleAvoidanceType = 0;
        p.queryFilterType = 0;
        p.userData = nullptr;
        return p;
    }

    /// Nearest point on the mesh within `reach` metres, looking close first.
    bool Snap(Vec3 p, float reach, dtPolyRef& ref, Vec3& out) const
    {
        // A crowd chasing the player asks for the same point once per agent each frame.
        if (snapMemo.valid && p == snapMemo.asked && reach == snapMemo.reach) {
            ref = snapMemo.ref;
            out = snapMemo.found;
            return true;
        }
        if (!query || !Finite(p))
            return false;
        for (float e : {0.5f, 2.0f, 8.0f, 32.0f, kGoalReach}) {
            const float h = std::min(e, reach);
            const float ext[3] = {h, std::max(h, 2.0f), h};
            float nearest[3];
            dtPolyRef r = 0;
            if (dtStatusSucceed(query->findNearestPoly(&p.x, ext, &filter, &r, nearest)) && r) {
                ref = r;
                out = ToVec(nearest);
                snapMemo = {true, p, reach, r, out};
                return true;
            }
            if (h >= reach)
                break;
        }
        return false;
    }

    bool IsOnMesh(Vec3 asked, Vec3 snapped) const
    {
        return HorizontalDistance(asked, snapped) <= kOnMeshHorizontal &&
               std::fabs(asked.y - snapped.y) <= meshClimb + kOnMeshHorizontal;
    }

    /// Snaps `p` for agent `a`, with one warning when it moves the agent. False when nothing is near.
    bool SnapAgent(const Agent& a, Vec3 p, Vec3& out, const char* what)
    {
        dtPolyRef ref = 0;
        if (!Snap(p, kGoalReach, ref, out)) {
            Log::Warning("nav: agent '" + a.name + "' " + what + " at " + Describe(p) +
                         " has no navigation mesh within 100 m; it stays where it is");
            return false;
        }
        if (!IsOnMesh(p, out))
            Log::Warning("nav: agent '" + a.name + "' " + what + " at " + Describe(p) +
                         " is off the navigation mesh; snapped to " + Describe(out));
        return true;
    }

    /// Puts agent `slot` into the crowd at `where` (already on the mesh).
    bool Enter(int slot, Vec3 where)
    {
        Agent& a = agents[static_cast<std::size_t>(slot)];
        if (crowdCount >= crowdCapacity || a.settings.radius > crowdMaxRadius) {
            const int capacity = crowdCount >= crowdCapacity ? GrownCapacity(crowdCapacity) : crowdCapacity;
            if (!RebuildCrowd(capacity, std::max(crowdMaxRadius, a.settings.radius)))
                return false;
        }
        const dtCrowdAgentParams params = CrowdParams(a.settings);
        const int idx = AddToCrowd(where, params);
        if (idx < 0) {
            Log::Warning("nav: agent '" + a.name + "' could not join the crowd; it stays where it is");
            return false;
        }
        a.crowdIndex = idx;
        a.position = ToVec(crowd->getAgent(idx)->npos);
        a.held = a.position;
        a.remainingStamp = 0;
        a.crowdPending = false;
        ++crowdCount;
        AddAwake(slot);
        return true;
    }

    /// The crowd hands out the first slot whose agent is inactive, and resting agents are inactive:
    /// those before the first free slot count as taken while it looks.
    int AddToCrowd(Vec3 where, const dtCrowdAgentParams& params)
    {
        flippedScratch.clear();
        for (int i = 0; i < crowdCapacity; ++i) {
            dtCrowdAgent* ag = crowd->getEditableAgent(i);
            if (ag->active)
                continue;
            if (!crowdResting[static_cast<std::size_t>(i)])
                break;
            ag->active = true;
            flippedScratch.push_back(i);
        }
        const int idx = crowd->addAgent(&where.x, &params);
        for (int i : flippedScratch)
            crowd->getEditableAgent(i)->active = false;
        return idx;
    }

    void AddAwake(int slot)
    {
        Agent& a = agents[static_cast<std::size_t>(slot)];
        if (a.awakeAt >= 0)
            return;
        a.awakeAt = static_cast<int>(awake.size());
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

    int SlotIndex(const Agent& a) const { return static_cast<int>(&a - agents.data()); }

    NavAgentId IdOf(int slot) const
    {
        return (static_cast<NavAgentId>(agents[static_cast<std::size_t>(slot)].generation) << 16) |
               static_cast<NavAgentId>(slot + 1);
    }

    /// Plans, steers and moves for `dt` seconds (see NavWorld::Update).
    void Advance(float dt);

    void CollectWalkers()
    {
        walkers.swap(lastWalkers);
        walkers.clear();
        for (int slot : awake)
            walkers.push_back({IdOf(slot), agents[static_cast<std::size_t>(slot)].user});
        // Those that stopped taking part were last put somewhere in between steps.
        for (const NavWalker& w : lastWalkers) {
            const int slot = SlotOf(w.id);
            if (slot >= 0 && agents[static_cast<std::size_t>(slot)].awakeAt < 0)
                walkers.push_back(w);
        }
    }

    void MarkPending(Agent& a)
    {
        a.pending = true;
        pendingSlots.push_back(SlotIndex(a));
    }

    /// A resting agent was told something: whether it still rests is decided at the next step.
    void MarkRecheck(Agent& a)
    {
        if (!a.resting || a.recheck)
            return;
        a.recheck = true;
        a.remainingResting = false;
        recheckSlots.push_back(SlotIndex(a));
    }

    /// Leaves agent `slot` out of the crowd's steps from now on.
    void Rest(Agent& a, dtCrowdAgent& ag, int slot)
    {
        dtVset(ag.vel, 0, 0, 0);
        dtVset(ag.nvel, 0, 0, 0);
        dtVset(ag.dvel, 0, 0, 0);
        ag.active = false;
        a.resting = true;
        a.awakeAt = -1;
        a.position = ToVec(ag.npos);
        crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 1;
        restGrid.Insert(slot, ag.npos[0], ag.npos[2], ag.params.collisionQueryRange + kWakeMargin);
    }

    /// Gives a resting agent back to the crowd's steps; it rests again only after kRestAfterSteps.
    void Wake(Agent& a, int slot)
    {
        if (!a.resting)
            return;
        a.remainingResting = false;
        restGrid.Remove(slot);
        crowd->getEditableAgent(a.crowdIndex)->active = true;
        crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 0;
        a.resting = false;
        a.quietSteps = 0;
        AddAwake(slot);
    }

    /// Where the agent is now: between fixed-interval steps, run on at its velocity.
    Vec3 Shown(const Agent& a) const
    {
        // A resting agent stands where it was when it came to rest (kept in position).
        if (a.crowdIndex < 0 || a.resting)
            return a.position;
        const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
        Vec3 p = ToVec(ag->npos);
        if (stepInterval > 0 && !a.stopped)
            p += ToVec(ag->vel) * sinceStep;
        return p;
    }

    /// Moves the crowd's agent to where it is shown, so stopping or leaving happens there.
    void Settle(Agent& a)
    {
        if (a.crowdIndex < 0 || stepInterval <= 0 || sinceStep <= 0)
            return;
        const Vec3 shown = Shown(a);
        dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
        ag->corridor.movePosition(&shown.x, query.get(), &filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
        a.position = ToVec(ag->npos);
    }

    void PlanPending()
    {
        if (pendingSlots.empty())
            return;
        // In the order of the slots, each once.
        planScratch.swap(pendingSlots);
        pendingSlots.clear();
        std::sort(planScratch.begin(), planScratch.end());
        planScratch.erase(std::unique(planScratch.begin(), planScratch.end()), planScratch.end());
        for (int slot : planScratch) {
            Agent& a = agents[static_cast<std::size_t>(slot)];
            if (!a.used || !a.pending)
                continue;
            if (a.crowdIndex >= 0)
                Plan(a);
            else
                pendingSlots.push_back(slot); // planned once it walks again
        }
    }

    void Leave(Agent& a)
    {
        a.route.Clear();
        if (a.crowdIndex < 0)
            return;
        Settle(a);
        if (a.resting) {
            restGrid.Remove(SlotIndex(a));
            crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 0;
            a.resting = false;
        }
        DropAwake(a);
        a.position = ToVec(crowd->getAgent(a.crowdIndex)->npos);
        crowd->removeAgent(a.crowdIndex);
        a.crowdIndex = -1;
        --crowdCount;
    }

    /// A new crowd of `capacity` agents with everyone moved over, paths and all.
    bool RebuildCrowd(int capacity, float maxRadius)
    {
        std::unique_ptr<dtCrowd, CrowdDeleter> fresh(dtAllocCrowd());
        if (!fresh || !fresh->init(capacity, maxRadius, mesh.get())) {
            Log::Warning("nav: could not make room for " + std::to_string(capacity) + " agents");
            return false;
        }
        ConfigureAvoidance(*fresh);
        for (Agent& a : agents) {
            if (!a.used || a.crowdIndex < 0)
                continue;
            const dtCrowdAgent* old = crowd->getAgent(a.crowdIndex);
            const int idx = fresh->addAgent(old->npos, &old->params);
            if (idx < 0) {
                a.position = ToVec(old->npos);
                if (a.resting) {
                    restGrid.Remove(SlotIndex(a));
                    a.resting = false;
                }
                DropAwake(a);
                a.crowdIndex = -1;
                --crowdCount;
                continue;
            }
            dtCrowdAgent* n = fresh->getEditableAgent(idx);
            a.remainingStamp = 0;
            a.crowdPending = false;
            dtVcopy(n->vel, old->vel);
            dtVcopy(n->dvel, old->dvel);
            n->desiredSpeed = old->desiredSpeed;
            if (old->targetState == DT_CROWDAGENT_TARGET_VALID && old->corridor.getPathCount() > 0 &&
                old->corridor.getFirstPoly() == n->corridor.getFirstPoly()) {
                fresh->requestMoveTarget(idx, old->targetRef, old->targetPos);
                n->corridor.setCorridor(old->corridor.getTarget(), old->corridor.getPath(),
                                        old->corridor.getPathCount());
                n->targetState = DT_CROWDAGENT_TARGET_VALID;
                n->partial = old->partial;
                n->targetReplanTime = old->targetReplanTime;
            } else if (a.hasGoal) {
                MarkPending(a);
            }
            a.crowdIndex = idx;
        }
        // Resting agents stay out of the steps in the new crowd too (once every slot is handed out).
        crowdResting.assign(static_cast<std::size_t>(capacity), 0);
        for (Agent& a : agents) {
            if (!a.used || a.crowdIndex < 0 || !a.resting)
                continue;
            dtCrowdAgent* n = fresh->getEditableAgent(a.crowdIndex);
            n->active = false;
            a.position = ToVec(n->npos);
            crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 1;
            restGrid.Insert(SlotIndex(a), n->npos[0], n->npos[2],
                            n->params.collisionQueryRange + kWakeMargin);
            MarkRecheck(a);
        }
        crowd = std::move(fresh);
        crowdCapacity = capacity;
        crowdMaxRadius = maxRadius;
        return true;
    }

    static void ConfigureAvoidance(dtCrowd& c)
    {
        // Few samples: enough to slip past one another in corridors, cheap with hundreds of agents.
        dtObstacleAvoidanceParams p = {};
        p.velBias = 0.5f;
        p.weightDesVel = 2.0f;
        p.weightCurVel = 0.75f;
        p.weightSide = 0.75f;
        p.weightToi = 2.5f;
        p.horizTime = 2.5f;
        p.gridSize = 33;
        p.adaptiveDivs = 5;
        p.adaptiveRings = 2;
        p.adaptiveDepth = 1;
        c.setObstacleAvoidanceParams(0, &p);
    }

    // ---- paths -------------------------------------------------------------------------------

    /// Plans agent `a`'s path to its goal from where it stands and hands it to the crowd.
    void Plan(Agent& a)
    {
        a.pending = false;
        a.crowdPending = false;
        a.remainingStamp = 0;
        if (a.drift > kReplanDrift)
            drifting.erase(SlotIndex(a));
        a.drift = 0;
        MarkRecheck(a);
        a.plannedGoal = a.goal;
        const int idx = a.crowdIndex;
        dtCrowdAgent* ag = crowd->getEditableAgent(idx);
        const dtPolyRef startRef = ag->corridor.getFirstPoly();
        int n = 0;
        const dtStatus status = startRef ? query->findPath(startRef, a.goalRef, ag->npos, &a.goal.x, &filter,
                                                           pathScratch.data(), &n, kMaxPathPolys)
                                         : DT_FAILURE;
        if (dtStatusFailed(status) || n <= 0) {
            crowd->resetMoveTarget(idx);
            a.route.Clear();
            a.unreachable = true;
            a.destination = ToVec(ag->npos);
            return;
        }
        const dtPolyRef endRef = pathScratch[static_cast<std::size_t>(n - 1)];
        Vec3 end = a.goal;
        if (endRef != a.goalRef) {
            float closest[3];
            if (dtStatusSucceed(query->closestPointOnPoly(endRef, &a.goal.x, closest, nullptr)))
                end = ToVec(closest);
        }
        // A search cut short (path too long to hold, or out of search nodes) is not proof that the
        // goal is out of reach: the agent walks the part it has and plans the rest near its end.
        a.cutShort = (status & (DT_BUFFER_TOO_SMALL | DT_OUT_OF_NODES)) != 0 && endRef != a.goalRef;
        a.unreachable = endRef != a.goalRef && !a.cutShort;
        a.destination = a.unreachable ? end : a.goal;
        crowd->requestMoveTarget(idx, endRef, &end.x);
        a.route.Set(pathScratch.data(), n, end);
        a.route.Apply(*ag, *query);
        ag->boundary.reset();
        ag->partial = endRef != a.goalRef;
        ag->targetState = DT_CROWDAGENT_TARGET_VALID;
        ag->targetReplanTime = 0;
        ag->targetPathqRef = DT_PATHQ_INVALID;
        ag->targetReplan = false;
    }

    /// Follows a goal that moved a little by stretching the known path. False when that cannot
    /// be done and the path has to be planned again.
    bool Stretch(Agent& a, Vec3 goal, dtPolyRef goalRef)
    {
        if (!a.hasGoal || a.pending || a.crowdIndex < 0 || a.route.Empty() ||
            Distance(goal, a.goal) > kStretchReach)
            return false;
        dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID)
            return false;
        if (a.unreachable) {
            // Still out of reach: the nearest reachable point barely moves, keep walking to it.
            if (Distance(goal, a.plannedGoal) > kStretchReach)
                return false;
            AddDrift(a, Distance(goal, a.goal));
            a.goal = goal;
            a.goalRef = goalRef;
            return true;
        }
        if (a.cutShort || a.route.LastPoly() != a.goalRef)
            return false;
        bool applyNeeded = false;
        if (!a.route.StretchEnd(goal, surfaceWalk, *query, filter, meshClimb, applyNeeded))
            return false;
        if (applyNeeded && !a.route.Apply(*ag, *query))
            return false;
        AddDrift(a, Distance(goal, a.goal));
        a.goal = goal;
        a.goalRef = a.route.LastPoly();
        a.destination = goal;
        return true;
    }

    void AddDrift(Agent& a, float metres)
    {
        const bool before = a.drift > kReplanDrift;
        a.drift += metres;
        if (!before && a.drift > kReplanDrift)
            drifting.insert(SlotIndex(a));
    }

    float PathLength(const Agent& a, const dtCrowdAgent* ag) const
    {
        a.route.Corners(*ag, *query, cornerScratch, routeScratch);
        if (cornerScratch.empty())
            return 0;
        float length = 0;
        for (std::size_t i = 1; i < cornerScratch.size(); ++i)
            length += Distance(cornerScratch[i - 1], cornerScratch[i]);
        return length;
    }

    /// Distance to the end of the path through the corners the crowd steers by; exact when the
    /// last of them is the end, else nullopt (the end is further than the corners show).
    static std::optional<float> CornerDistance(const dtCrowdAgent* ag)
    {
        if (ag->ncorners <= 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
            return std::nullopt;
        float d = dtVdist(ag->npos, ag->cornerVerts);
        for (int i = 1; i < ag->ncorners; ++i)
            d += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
        return d;
    }

    // ---- stepping ----------------------------------------------------------------------------

    /// Whether any neighbour (as the crowd found them last step) will meet this agent soon if it
    /// walks on as it wants to. Sampling avoidance velocities is the crowd's costliest part;
    /// agents that walk along together, or apart, do not need it.
    bool Closing(const dtCrowdAgent& ag) const
    {
        for (int j = 0; j < ag.nneis; ++j) {
            const dtCrowdAgent* nei = crowd->getAgent(ag.neis[j].idx);
            const float rx = nei->npos[0] - ag.npos[0], rz = nei->npos[2] - ag.npos[2];
            const float d = std::sqrt(rx * rx + rz * rz);
            const float gap = d - ag.params.radius - nei->params.radius;
            if (gap <= 0.05f)
                return true;
            const float vx = nei->vel[0] - ag.dvel[0], vz = nei->vel[2] - ag.dvel[2];
            const float closing = -(rx * vx + rz * vz) / d;
            if (closing > 0 && gap < closing * kAvoidHorizon)
                return true;
        }
        return false;
    }

    void Step(float dt)
    {
        ++stepCount;
        PlanPending();
        ReplanDrifted();
        RecheckResting();

        // The agents taking part: their steering for this step, then whether they rest from now on.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < awake.size(); ++i) {
            const int slot = awake[i];
            Agent& a = agents[static_cast<std::size_t>(slot)];
            dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
            Steer(a, ag, slot);
            if (!Idle(a, *ag)) {
                a.quietSteps = 0;
            } else if (a.quietSteps >= kRestAfterSteps && !a.cutShort) {
                Rest(a, *ag, slot);
                continue;
            }
            a.awakeAt = static_cast<int>(kept);
            awake[kept++] = slot;
        }
        awake.resize(kept);

        crowd->update(dt, nullptr);

        wokenScratch.clear();
        const int parity = static_cast<int>(stepCount % kRestCheckEvery);
        for (int slot : awake) {
            Agent& a = agents[static_cast<std::size_t>(slot)];
            dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
            // Anyone on the move wakes the resting agents it comes near: from the next step on,
            // they take part again (and are seen).
            if (!restGrid.Empty() && Moving(*ag))
                restGrid.TakeWithin(ag->npos[0], ag->npos[2], ag->params.radius, parity, wokenScratch);
            HoldOrArrive(a, ag);
            a.crowdPending = Pending(ag);
            a.position = ToVec(ag->npos);
            if (!a.stopped)
                a.held = a.position;
            if (Idle(a, *ag) && !Moving(*ag) && NeighboursStill(*ag))
                a.quietSteps = std::min(a.quietSteps + 1, kRestAfterSteps);
            else
                a.quietSteps = 0;

            const float speed = std::hypot(ag->vel[0], ag->vel[2]);
            if (speed > 0.05f) {
                const float want = std::atan2(ag->vel[0], ag->vel[2]) * kRadToDeg;
                float turn = WrapDegrees(want - a.yaw);
                if (turn > 180)
                    turn -= 360;
                const float most = a.settings.angularSpeed * dt;
                a.yaw = WrapDegrees(a.yaw + std::clamp(turn, -most, most));
            }
        }
        for (int slot : wokenScratch)
            Wake(agents[static_cast<std::size_t>(slot)], slot);
    }

    /// Stretched paths drift from the best one; re-plans one of them each step, in turn by slot.
    void ReplanDrifted()
    {
        int replans = 0;
        for (int pass = 0; pass < 2 && replans < kDriftReplansPerStep; ++pass) {
            auto it = pass == 0 ? drifting.lower_bound(replanCursor) : drifting.begin();
            const auto end = pass == 0 ? drifting.end() : drifting.lower_bound(replanCursor);
            while (it != end && replans < kDriftReplansPerStep) {
                const int slot = *it;
                Agent& a = agents[static_cast<std::size_t>(slot)];
                if (!a.used || !(a.drift > kReplanDrift)) {
                    it = drifting.erase(it);
                    continue;
                }
                ++it;
                if (a.crowdIndex >= 0 && a.hasGoal) {
                    Plan(a);
                    ++replans;
                    replanCursor = (slot + 1) % static_cast<int>(agents.size());
                }
            }
        }
    }

    /// Resting agents told something since the last step: those with somewhere to go now wake;
    /// the others stay out, put where a step would have put them.
    void RecheckResting()
    {
        for (int slot : recheckSlots) {
            Agent& a = agents[static_cast<std::size_t>(slot)];
            a.recheck = false;
            if (!a.used || !a.resting || a.crowdIndex < 0)
                continue;
            dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
            if (!Idle(a, *ag) || a.cutShort) {
                Wake(a, slot);
            } else {
                HoldOrArrive(a, ag);
                a.position = ToVec(ag->npos);
            }
        }
        recheckSlots.clear();
    }

    /// The crowd's settings for this step: speed, braking and which kinds of steering it needs.
    void Steer(Agent& a, dtCrowdAgent* ag, int slot)
    {
        ag->params.maxSpeed = a.settings.speed;
        ag->params.updateFlags = kSteerFlags;
        if (a.stopped) {
            ag->params.maxSpeed = 0;
            ag->params.updateFlags = 0;
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
            dtVset(ag->nvel, 0, 0, 0);
            return;
        }
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) {
            // Nowhere to go: brake, without steering around anyone.
            ag->params.updateFlags = DT_CROWD_SEPARATION;
            return;
        }
        if (a.route.NeedsMove(*ag) && !a.route.Apply(*ag, *query))
            Plan(a);
        else if (a.cutShort && a.route.CoversEnd() && ag->corridor.getPathCount() <= RouteWindow::kLow)
            Plan(a);
        // Brake so as to halt at the stopping distance: never faster than the acceleration can
        // stop from in the distance left.
        if (!a.route.CoversEnd()) {
            // The end is beyond the window, far enough not to brake for yet.
        } else if (auto d = CornerDistance(ag)) {
            const float left = *d - a.settings.stoppingDistance;
            ag->params.maxSpeed =
                left <= 0 ? 0 : std::min(a.settings.speed, std::sqrt(2 * a.settings.acceleration * left));
        }
        if (!Closing(*ag))
            ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OBSTACLE_AVOIDANCE);
        if ((stepCount + static_cast<std::uint64_t>(slot)) % kVisibilityEvery != 0)
            ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_OPTIMIZE_VIS);
        // Arrived, it keeps no distance from its neighbours: that would have agents posted a
        // metre apart shuffle about their posts for ever (an overlap, which the crowd always
        // parts, still moves it; pushed off its goal, it walks back).
        if (Idle(a, *ag))
            ag->params.updateFlags &= static_cast<unsigned char>(~DT_CROWD_SEPARATION);
    }

    /// After a step: a stopped agent holds its ground, one next to its goal is put on it.
    void HoldOrArrive(const Agent& a, dtCrowdAgent* ag)
    {
        if (a.stopped) {
            // Others may have pushed it: it holds its ground.
            if (dtVdist2DSqr(ag->npos, &a.held.x) > 1e-8f) {
                ag->corridor.movePosition(&a.held.x, query.get(), &filter);
                dtVcopy(ag->npos, ag->corridor.getPos());
            }
            dtVset(ag->vel, 0, 0, 0);
        } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && a.route.CoversEnd() &&
                   a.settings.stoppingDistance < kArriveDistance &&
                   dtVdist(ag->npos, ag->corridor.getTarget()) < kArriveDistance &&
                   ag->corridor.getPathCount() <= 2) {
            ag->corridor.movePosition(ag->corridor.getTarget(), query.get(), &filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
            dtVset(ag->vel, 0, 0, 0);
        }
    }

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
        const float reach = std::max(a.settings.stoppingDistance, kArriveDistance) + kStillSpeed;
        return dtVdist2DSqr(ag.npos, &a.destination.x) <= reach * reach &&
               std::fabs(ag.npos[1] - a.destination.y) <= meshClimb + kOnMeshHorizontal;
    }

    bool NeighboursStill(const dtCrowdAgent& ag) const
    {
        for (int j = 0; j < ag.nneis; ++j)
            if (Moving(*crowd->getAgent(ag.neis[j].idx)))
                return false;
        return true;
    }

    // ---- mesh --------------------------------------------------------------------------------

    void DropMesh()
    {
        for (Agent& a : agents) {
            if (!a.used)
                continue;
            a.position = Shown(a);
            a.crowdIndex = -1;
            a.askedValid = false;
            a.goalRef = 0;
            a.pending = false;
            a.resting = false;
            a.recheck = false;
            a.awakeAt = -1;
            a.route.Clear();
        }
        awake.clear();
        restGrid.Clear();
        crowdResting.clear();
        recheckSlots.clear();
        pendingSlots.clear();
        crowd.reset();
        query.reset();
        mesh.reset();
        surfaceWalk.Forget();
        snapMemo.valid = false;
        crowdCount = 0;
        crowdCapacity = 0;
        crowdMaxRadius = 0;
    }
};

// ---- construction and mesh --------------------------------------------------------------------

NavWorld::NavWorld() : impl(std::make_unique<Impl>())
{
    InstallLibraryChecks();
}

NavWorld::~NavWorld() = default;

bool NavWorld::LoadMesh(const std::vector<std::uint8_t>& bytes, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "nav: " + why;
        return false;
    };
    std::string why;
    auto contents = NavMeshBlob::Read(bytes.data(), bytes.size(), &why);
    if (!contents)
        return fail(why);

    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh)
        return fail("out of memory for the navigation mesh");
    dtNavMeshParams params = {};
    dtVcopy(params.orig, contents->origin);
    params.tileWidth = contents->tileWidth;
    params.tileHeight = contents->tileHeight;
    params.maxTiles = std::max(1, static_cast<int>(contents->tiles.size()));
    params.maxPolys = std::max(1, contents->maxTilePolygons);
    if (dtStatusFailed(mesh->init(&params)))
        return fail("the navigation mesh has too many tiles or polygons");
    for (const auto& tile : contents->tiles) {
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size), DT_ALLOC_PERM));
        if (!data)
            return fail("out of memory for the navigation mesh");
        std::copy(tile.data, tile.data + tile.size, data);
        if (dtStatusFailed(mesh->addTile(data, static_cast<int>(tile.size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return fail("a navigation mesh tile was refused");
        }
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kSearchNodes)))
        return fail("out of memory for path searches");

    Impl& w = *impl;
    w.DropMesh();
    w.mesh = std::move(mesh);
    w.query = std::move(query);
    w.meshClimb = 0;
    if (!contents->tiles.empty()) {
        dtMeshHeader h;
        std::copy(contents->tiles[0].data, contents->tiles[0].data + sizeof h,
                  reinterpret_cast<std::uint8_t*>(&h));
        w.meshClimb = h.walkableClimb;
    }
    float bmin[2] = {FLT_MAX, FLT_MAX}, bmax[2] = {-FLT_MAX, -FLT_MAX};
    const dtNavMesh& loaded = *w.mesh;
    for (int t = 0; t < loaded.getMaxTiles(); ++t) {
        const dtMeshTile* tile = loaded.getTile(t);
        if (!tile || !tile->header)
            continue;
        bmin[0] = std::min(bmin[0], tile->header->bmin[0]);
        bmin[1] = std::min(bmin[1], tile->header->bmin[2]);
        bmax[0] = std::max(bmax[0], tile->header->bmax[0]);
        bmax[1] = std::max(bmax[1], tile->header->bmax[2]);
    }
    w.restGrid.Reset(bmin[0], bmin[1], bmax[0], bmax[1]);

    float maxRadius = 0.5f;
    for (const auto& a : w.agents) {
        if (a.used)
            maxRadius = std::max(maxRadius, a.settings.radius);
    }
    int capacity = kFirstCrowdCapacity;
    while (capacity < w.agentCount && capacity < kMaxAgents)
        capacity = GrownCapacity(capacity);
    w.crowd.reset(dtAllocCrowd());
    if (!w.crowd || !w.crowd->init(capacity, maxRadius, w.mesh.get())) {
        w.DropMesh();
        return fail("out of memory for the crowd");
    }
    Impl::ConfigureAvoidance(*w.crowd);
    w.crowdCapacity = capacity;
    w.crowdMaxRadius = maxRadius;
    w.crowdResting.assign(static_cast<std::size_t>(capacity), 0);
    w.warnedNoMesh = false;

    for (std::size_t slot = 0; slot < w.agents.size(); ++slot) {
        Impl::Agent& a = w.agents[slot];
        if (!a.used || !a.enabled)
            continue;
        Vec3 where;
        if (!w.SnapAgent(a, a.position, where, "placed") || !w.Enter(static_cast<int>(slot), where))
            continue;
        dtPolyRef ref = 0;
        Vec3 goal;
        if (a.hasGoal && w.Snap(a.goal, kGoalReach, ref, goal)) {
            a.goal = goal;
            a.goalRef = ref;
            a.destination = goal;
            w.MarkPending(a);
        } else {
            a.hasGoal = false;
        }
    }
    return true;
}

void NavWorld::UnloadMesh()
{
    impl->DropMesh();
}

bool NavWorld::HasMesh() const
{
    return impl->mesh != nullptr;
}

// ---- agents ------------------------------------------------------------------------------------

NavAgentId NavWorld::AddAgent(std::string_view name, Vec3 position, const NavAgentSettings& settings,
                              float yawDegrees)
{
    Impl& w = *impl;
    const std::string agentName(name);
    if (w.agentCount >= kMaxAgents) {
        Log::Warning("nav: agent '" + agentName + "' refused: already " + std::to_string(kMaxAgents) +
                     " agents");
        return kNoNavAgent;
    }
    if (!Finite(position)) {
        Log::Warning("nav: agent '" + agentName + "' refused: its position " + Describe(position) +
                     " is not finite");
        return kNoNavAgent;
    }
    int slot;
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        slot = static_cast<int>(w.agents.size());
        w.agents.emplace_back();
    }
    Impl::Agent& a = w.agents[static_cast<std::size_t>(slot)];
    const std::uint16_t generation = a.generation;
    a = Impl::Agent();
    a.used = true;
    a.generation = generation;
    a.name = agentName;
    a.settings = Impl::Clamped(agentName, settings);
    a.given = settings;
    a.position = position;
    a.held = position;
    a.yaw = std::isfinite(yawDegrees) ? WrapDegrees(yawDegrees) : 0.0f;
    ++w.agentCount;
    if (w.mesh) {
        Vec3 where;
        if (w.SnapAgent(a, position, where, "created"))
            w.Enter(slot, where);
    }
    return w.IdOf(slot);
}

void NavWorld::RemoveAgent(NavAgentId id)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return;
    w.Leave(*a);
    a->used = false;
    a->generation = static_cast<std::uint16_t>(a->generation + 1 == 0 ? 1 : a->generation + 1);
    a->name.clear();
    w.freeSlots.push_back(static_cast<int>(a - w.agents.data()));
    --w.agentCount;
}

bool NavWorld::IsAgent(NavAgentId id) const
{
    return impl->SlotOf(id) >= 0;
}

int NavWorld::AgentCount() const
{
    return impl->agentCount;
}

void NavWorld::SetAgentSettings(NavAgentId id, const NavAgentSettings& settings)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    // Components hand over their settings on every frame; the same again changes nothing.
    if (!a || std::memcmp(&a->given, &settings, sizeof settings) == 0)
        return;
    a->given = settings;
    a->settings = Impl::Clamped(a->name, settings);
    if (a->crowdIndex < 0)
        return;
    if (a->settings.radius > w.crowdMaxRadius && !w.RebuildCrowd(w.crowdCapacity, a->settings.radius))
        a->settings.radius = w.crowdMaxRadius;
    const dtCrowdAgentParams params = Impl::CrowdParams(a->settings);
    w.crowd->updateAgentParameters(a->crowdIndex, &params);
    if (a->resting) {
        // Its reach for movers follows its radius; a new stopping distance may send it on.
        const dtCrowdAgent* ag = w.crowd->getAgent(a->crowdIndex);
        w.restGrid.Insert(w.SlotIndex(*a), ag->npos[0], ag->npos[2],
                          ag->params.collisionQueryRange + kWakeMargin);
        w.MarkRecheck(*a);
    }
}

NavAgentSettings NavWorld::AgentSettings(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a ? a->settings : NavAgentSettings{};
}

void NavWorld::SetEnabled(NavAgentId id, bool enabled)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a || a->enabled == enabled)
        return;
    a->enabled = enabled;
    if (!enabled) {
        w.Leave(*a);
        a->hasGoal = false;
        a->pending = false;
        return;
    }
    a->warnedRefused = false;
    Vec3 where;
    if (w.mesh && w.SnapAgent(*a, a->position, where, "switched on"))
        w.Enter(static_cast<int>(a - w.agents.data()), where);
}

bool NavWorld::IsEnabled(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a && a->enabled;
}

// ---- destinations ------------------------------------------------------------------------------

bool NavWorld::SetDestination(NavAgentId id, Vec3 position)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return false;
    auto refuse = [&](const std::string& why) {
        // Game code sets destinations every frame: say it once until a destination is accepted.
        if (!a->warnedRefused)
            Log::Warning("nav: agent '" + a->name + "': destination " + Describe(position) +
                         " refused: " + why);
        a->warnedRefused = true;
        return false;
    };
    if (!Finite(position))
        return refuse("not a finite position");
    if (!a->enabled)
        return refuse("the agent is switched off");
    if (a->crowdIndex < 0)
        return refuse(w.mesh ? "the agent is not on the navigation mesh" : "no navigation mesh is loaded");
    if (a->hasGoal && a->askedValid && position == a->asked)
        return true;
    dtPolyRef ref = 0;
    Vec3 goal;
    if (!w.Snap(position, kGoalReach, ref, goal))
        return refuse("no navigation mesh within 100 m of it");
    a->warnedRefused = false;
    a->askedValid = true;
    a->asked = position;
    if (a->hasGoal && Distance(goal, a->goal) < kSameGoal)
        return true;
    w.MarkRecheck(*a);
    if (w.Stretch(*a, goal, ref))
        return true;
    a->hasGoal = true;
    a->goal = goal;
    a->goalRef = ref;
    a->destination = goal;
    w.MarkPending(*a);
    a->unreachable = false;
    return true;
}

void NavWorld::ResetPath(NavAgentId id)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return;
    a->hasGoal = false;
    a->pending = false;
    a->route.Clear();
    if (a->crowdIndex >= 0)
        w.crowd->resetMoveTarget(a->crowdIndex);
    a->crowdPending = false;
    w.MarkRecheck(*a);
}

Vec3 NavWorld::Destination(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a)
        return {};
    return a->hasGoal ? a->destination : Position(id);
}

bool NavWorld::HasPath(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a && a->hasGoal && a->crowdIndex >= 0 &&
           impl->crowd->getAgent(a->crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavWorld::PathPending(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a || !a->hasGoal || a->crowdIndex < 0)
        return false;
    return a->pending || a->crowdPending;
}

float NavWorld::RemainingDistance(NavAgentId id) const
{
    const Impl& w = *impl;
    const Impl::Agent* a = w.Find(id);
    if (!a || !a->hasGoal || a->crowdIndex < 0)
        return 0;
    // Known this step already: the crowd's target was valid then, and only a new plan (which
    // forgets the figure) changes that between steps. A resting agent's figure holds till it is
    // told something or wakes.
    if (!a->pending && a->remainingStamp != 0 &&
        (a->remainingStamp == w.stepCount || (a->resting && a->remainingResting)))
        return a->remaining;
    const dtCrowdAgent* ag = w.crowd->getAgent(a->crowdIndex);
    if (a->pending || Pending(ag))
        return Distance(ToVec(ag->npos), a->goal);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return 0;
    if (a->remainingStamp != w.stepCount) {
        a->remaining = w.PathLength(*a, ag);
        a->remainingStamp = w.stepCount;
    }
    a->remainingResting = a->resting;
    return a->remaining;
}

void NavWorld::SetStopped(NavAgentId id, bool stopped)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a || a->stopped == stopped)
        return;
    if (stopped)
        w.Settle(*a);
    a->stopped = stopped;
    w.MarkRecheck(*a);
    if (stopped && a->crowdIndex >= 0) {
        dtCrowdAgent* ag = w.crowd->getEditableAgent(a->crowdIndex);
        a->held = ToVec(ag->npos);
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
    }
}

bool NavWorld::IsStopped(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a && a->stopped;
}

bool NavWorld::Warp(NavAgentId id, Vec3 position)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return false;
    if (!Finite(position)) {
        Log::Warning("nav: agent '" + a->name + "': warp to " + Describe(position) + " refused: not finite");
        return false;
    }
    if (!w.mesh) {
        a->position = position;
        a->held = position;
        return true;
    }
    Vec3 where;
    if (!w.SnapAgent(*a, position, where, "warped"))
        return false;
    w.Leave(*a);
    a->position = where;
    a->held = where;
    // Somewhere else, among others: seen by them until it has stood there a while.
    a->quietSteps = 0;
    if (a->enabled && w.Enter(static_cast<int>(a - w.agents.data()), where) && a->hasGoal)
        w.MarkPending(*a);
    return true;
}

Vec3 NavWorld::Position(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a)
        return {};
    return impl->Shown(*a);
}

Vec3 NavWorld::Velocity(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a || a->crowdIndex < 0)
        return {};
    return ToVec(impl->crowd->getAgent(a->crowdIndex)->vel);
}

float NavWorld::Yaw(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a ? a->yaw : 0.0f;
}

Quat NavWorld::Facing(NavAgentId id) const
{
    return AngleAxis(Yaw(id), kUp);
}

const std::vector<NavWalker>& NavWorld::Walkers() const
{
    return impl->walkers;
}

void NavWorld::SetUser(NavAgentId id, std::uint32_t user)
{
    if (Impl::Agent* a = impl->Find(id))
        a->user = user;
}

void NavWorld::Impl::Advance(float dt)
{
    if (!std::isfinite(dt) || dt <= 0) {
        if (!warnedBadStep && !(dt == 0))
            Log::Warning("nav: update with a time step of " + std::to_string(dt) + " s ignored");
        warnedBadStep = warnedBadStep || !(dt == 0);
        return;
    }
    if (!crowd) {
        if (agentCount > 0 && !warnedNoMesh)
            Log::Warning("nav: no navigation mesh is loaded; " + std::to_string(agentCount) +
                         " agents stand still");
        warnedNoMesh = agentCount > 0;
        return;
    }
    dt = std::min(dt, kMaxUpdate);
    if (stepInterval <= 0) {
        const int n = std::max(1, static_cast<int>(std::ceil(dt / kMaxStep - 1e-4f)));
        for (int i = 0; i < n; ++i)
            Step(dt / static_cast<float>(n));
        return;
    }
    PlanPending();
    sinceStep += dt;
    while (sinceStep >= stepInterval) {
        Step(stepInterval);
        sinceStep -= stepInterval;
    }
}

void NavWorld::Update(float dt)
{
    impl->Advance(dt);
    impl->CollectWalkers();
}

void NavWorld::SetStepInterval(float seconds)
{
    Impl& w = *impl;
    const float interval =
        std::isfinite(seconds) && seconds > 0 ? std::clamp(seconds, 1.0f / 240, kMaxStep) : 0.0f;
    if (interval == w.stepInterval)
        return;
    // Agents continue from where they are shown.
    for (Impl::Agent& a : w.agents) {
        if (a.used)
            w.Settle(a);
    }
    w.stepInterval = interval;
    w.sinceStep = 0;
}

float NavWorld::StepInterval() const
{
    return impl->stepInterval;
}

// ---- queries -----------------------------------------------------------------------------------

std::optional<Vec3> NavWorld::SamplePosition(Vec3 position, float maxDistance) const
{
    if (!std::isfinite(maxDistance) || maxDistance < 0)
        return std::nullopt;
    dtPolyRef ref = 0;
    Vec3 out;
    if (!impl->Snap(position, std::min(maxDistance, 1000.0f), ref, out) ||
        Distance(out, position) > maxDistance)
        return std::nullopt;
    return out;
}

std::optional<NavPath> NavWorld::FindPath(Vec3 from, Vec3 to) const
{
    const Impl& w = *impl;
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    if (!w.Snap(from, 5.0f, startRef, start) || !w.Snap(to, 5.0f, endRef, end))
        return std::nullopt;
    std::vector<dtPolyRef> polys(kMaxQueryPathPolys);
    int n = 0;
    const dtStatus status = w.query->findPath(startRef, endRef, &start.x, &end.x, &w.filter, polys.data(), &n,
                                              kMaxQueryPathPolys);
    if (dtStatusFailed(status) || n <= 0)
        return std::nullopt;
    NavPath path;
    if (polys[static_cast<std::size_t>(n - 1)] != endRef) {
        path.partial = true;
        float closest[3];
        if (dtStatusSucceed(w.query->closestPointOnPoly(polys[static_cast<std::size_t>(n - 1)], &end.x,
                                                        closest, nullptr)))
            end = ToVec(closest);
    }
    std::vector<float> points(static_cast<std::size_t>(kMaxQueryPathPolys) * 3);
    int count = 0;
    if (dtStatusFailed(w.query->findStraightPath(&start.x, &end.x, polys.data(), n, points.data(), nullptr,
                                                 nullptr, &count, kMaxQueryPathPolys)) ||
        count <= 0)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        path.corners.push_back(ToVec(&points[static_cast<std::size_t>(i) * 3]));
        if (i > 0)
            path.length += Distance(path.corners[static_cast<std::size_t>(i) - 1], path.corners.back());
    }
    return path;
}

NavRayHit NavWorld::Raycast(Vec3 from, Vec3 to) const
{
    const Impl& w = *impl;
    NavRayHit result;
    dtPolyRef startRef = 0;
    Vec3 start;
    if (!Finite(to) || !w.Snap(from, 2.0f, startRef, start)) {
        // Nowhere to walk from: blocked at once.
        result.hit = true;
        result.point = from;
        result.fraction = 0;
        return result;
    }
    dtRaycastHit hit = {};
    if (dtStatusFailed(w.query->raycast(startRef, &start.x, &to.x, &w.filter, 0, &hit))) {
        result.hit = true;
        result.point = start;
        result.fraction = 0;
        return result;
    }
    if (hit.t == FLT_MAX || hit.t >= 1.0f) {
        result.point = to;
        return result;
    }
    result.hit = true;
    result.fraction = std::clamp(hit.t, 0.0f, 1.0f);
    result.point = start + (to - start) * result.fraction;
    result.normal = ToVec(hit.hitNormal);
    return result;
}

void NavWorld::DrawDebug(const NavLineSink& sink) const
{
    const Impl& w = *impl;
    if (!sink || !w.mesh)
        return;
    const Vec3 lift(0, 0.05f, 0);
    const Vec4 inner(0.3f, 0.6f, 1.0f, 0.35f);
    const Vec4 boundary(0.1f, 0.4f, 1.0f, 1.0f);
    const dtNavMesh& mesh = *w.mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header)
            continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            for (int j = 0; j < poly.vertCount; ++j) {
                const unsigned short nei = poly.neis[j];
                // Shared inner edges once, from the lower-numbered polygon.
                if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 < i)
                    continue;
                const Vec3 a = ToVec(&tile->verts[poly.verts[j] * 3]) + lift;
                const Vec3 b = ToVec(&tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3]) + lift;
                sink(a, b, nei == 0 ? boundary : inner);
            }
        }
    }
    const Vec4 walking(1.0f, 0.85f, 0.1f, 1.0f);
    const Vec4 partial(1.0f, 0.35f, 0.1f, 1.0f);
    for (const auto& a : w.agents) {
        if (!a.used || a.crowdIndex < 0 || !a.hasGoal)
            continue;
        const dtCrowdAgent* ag = w.crowd->getAgent(a.crowdIndex);
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID)
            continue;
        a.route.Corners(*ag, *w.query, w.cornerScratch, w.routeScratch);
        const Vec4 colour = a.unreachable ? partial : walking;
        for (std::size_t i = 1; i < w.cornerScratch.size(); ++i)
            sink(w.cornerScratch[i - 1] + lift, w.cornerScratch[i] + lift, colour);
    }
}

} // namespace fs
