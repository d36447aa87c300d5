// Agents joining and leaving the crowd, the crowd itself, and finding places on the mesh.

#include "engine/nav/NavWorldImpl.h"

#include <cstring>

namespace fs {

using namespace navworld;

// Turns requested agent settings into crowd members and keeps each agent's record, the crowd and
// the lists of awake and resting agents in step. A position is snapped to the mesh, then Enter
// adds the agent, rebuilding a larger crowd first when there is no room, and Leave takes it out
// again. The crowd index ties the two sides together: a rebuild changes it, and -1 means the
// agent's own position counts. Dropping the mesh ends crowd membership for everyone but keeps
// their slots and goals.
NavAgentSettings NavWorld::Impl::Clamped(const std::string& name, const NavAgentSettings& s)
{
    NavAgentSettings c = s;
    std::string bad;
    auto clamp = [&](float& v, float lo, float hi, float fallback, const char* field) {
        const float before = v;
        // NaN and infinity have no nearest bound, so they become the default: a speed of 150 gives
        // 100, a NaN speed gives the default speed.
        v = std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
        // NaN equals nothing, itself included, so this form reports replaced NaNs as well as
        // clamped values.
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

dtCrowdAgentParams NavWorld::Impl::CrowdParams(const NavAgentSettings& s)
{
    dtCrowdAgentParams p = {};
    p.radius = s.radius;
    p.height = s.height;
    p.maxAcceleration = s.acceleration;
    p.maxSpeed = s.speed;
    // A radius of 0.5 m gives a range of 1.5 m.
    p.collisionQueryRange = s.radius * kCollisionRangeRadii;
    p.pathOptimizationRange = s.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = kSteerFlags;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = nullptr;
    return p;
}

void NavWorld::Impl::ConfigureAvoidance(dtCrowd& c)
{
    // The crowd's own steps keep off shut gates too.
    c.getEditableFilter(0)->setExcludeFlags(kShutFlag);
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
    // Set 0 is the one CrowdParams picks with obstacleAvoidanceType, as filter 0 is picked with
    // queryFilterType. The crowd copies the values, so a local is enough.
    c.setObstacleAvoidanceParams(0, &p);
}

bool NavWorld::Impl::Snap(Vec3 p, float reach, dtPolyRef& ref, Vec3& out) const
{
    // A crowd chasing the player asks for the same point once per agent each frame.
    if (snapMemo.valid && p == snapMemo.asked && reach == snapMemo.reach) {
        // Only successful lookups are remembered; a point with no mesh near it is searched for
        // again each time.
        ref = snapMemo.ref;
        out = snapMemo.found;
        return true;
    }
    if (!query || !Finite(p))
        return false;
    // Small boxes touch few polygons, so most of the mesh is left alone when the point is close. A
    // reach of 10 tries 0.5, 2, 8 and then 10 metres.
    for (float e : {0.5f, 2.0f, 8.0f, 32.0f, kGoalReach}) {
        const float h = std::min(e, reach);
        // The box reaches at least 2 m up and down, so a floor 1.5 m below the point is found on
        // the first pass.
        const float ext[3] = {h, std::max(h, 2.0f), h};
        float nearest[3];
        dtPolyRef r = 0;
        // The query also succeeds when the box holds no polygon, leaving the reference 0, so both
        // are checked.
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

bool NavWorld::Impl::IsOnMesh(Vec3 asked, Vec3 snapped) const
{
    // Height gets more room than the plane because the walkable surface may lie a climbable step
    // away from the point asked for.
    return HorizontalDistance(asked, snapped) <= kOnMeshHorizontal &&
           std::fabs(asked.y - snapped.y) <= meshClimb + kOnMeshHorizontal;
}

bool NavWorld::Impl::SnapAgent(const Agent& a, Vec3 p, Vec3& out, const char* what)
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

bool NavWorld::Impl::Enter(int slot, Vec3 where)
{
    Agent& a = agents[static_cast<std::size_t>(slot)];
    if (crowdCount >= crowdCapacity || a.settings.radius > crowdMaxRadius) {
        // A full crowd grows from 0 to 32, 32 to 64 or 400 to 500. A crowd with room keeps its
        // capacity and is rebuilt just for the wider radius.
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
    // The crowd places the agent on its nearest polygon, so the position is read back rather than
    // taken from the request.
    a.position = ToVec(crowd->getAgent(idx)->npos);
    a.held = a.position;
    // Steps count from 1, so a stamp of 0 marks the remembered distances as out of date.
    a.remainingStamp = 0;
    a.leastStamp = 0;
    a.crowdPending = false;
    ++crowdCount;
    AddAwake(slot);
    return true;
}

int NavWorld::Impl::AddToCrowd(Vec3 where, const dtCrowdAgentParams& params)
{
    flippedScratch.clear();
    // With nobody resting (a level being loaded), the first inactive slot is the first free one.
    const std::size_t places =
        std::min(static_cast<std::size_t>(std::max(crowdCapacity, 0)), crowdResting.size());
    if (!std::memchr(crowdResting.data(), 1, places))
        return crowd->addAgent(&where.x, &params);
    // With slot 0 walking, 1 resting and 2 free, slot 1 is made active for the moment, the loop
    // stops at 2, and the crowd hands out 2. Without this it would overwrite the resting agent in
    // slot 1.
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
    // Undone whether or not the agent was added, or the resting agents would be back in the steps.
    for (int i : flippedScratch)
        crowd->getEditableAgent(i)->active = false;
    return idx;
}

void NavWorld::Impl::Leave(Agent& a)
{
    a.route.Clear();
    if (a.crowdIndex < 0)
        return;
    // Comes first, while the crowd index and velocity still tell where the agent is shown.
    Settle(a);
    if (a.resting) {
        restGrid.Remove(SlotIndex(a));
        // A flag left set would make AddToCrowd pass over this slot as taken after it is freed.
        crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 0;
        a.resting = false;
    }
    DropAwake(a);
    a.position = ToVec(crowd->getAgent(a.crowdIndex)->npos);
    crowd->removeAgent(a.crowdIndex);
    a.crowdIndex = -1;
    --crowdCount;
}

bool NavWorld::Impl::RebuildCrowd(int capacity, float maxRadius)
{
    // Built beside the old crowd, so when this fails everyone stays in the old one unchanged.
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
        // An agent the new crowd refuses keeps its last position and goes on outside the crowd,
        // its index cleared before the old crowd is freed.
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
        a.leastStamp = 0;
        a.crowdPending = false;
        // A newly added agent starts at rest; copying the velocities keeps walkers from halting at
        // the rebuild.
        dtVcopy(n->vel, old->vel);
        dtVcopy(n->dvel, old->dvel);
        n->desiredSpeed = old->desiredSpeed;
        // A path is a chain of polygons from the one underfoot, so it carries over only if both
        // crowds put the agent on the same first polygon. Otherwise an agent with a goal is
        // planned again.
        if (old->targetState == DT_CROWDAGENT_TARGET_VALID && old->corridor.getPathCount() > 0 &&
            old->corridor.getFirstPoly() == n->corridor.getFirstPoly()) {
            fresh->requestMoveTarget(idx, old->targetRef, old->targetPos);
            // Follows the request, which marks the target as still to be searched for. With the
            // known path in place, marking it valid spares that search.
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
        // Done in a second pass because an inactive agent's slot would be handed to the next one
        // added.
        n->active = false;
        a.position = ToVec(n->npos);
        crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 1;
        restGrid.Insert(SlotIndex(a), n->npos[0], n->npos[2], n->params.collisionQueryRange + kWakeMargin);
        MarkRecheck(a);
    }
    // The old crowd is freed here, after the last read from it.
    crowd = std::move(fresh);
    crowdCapacity = capacity;
    crowdMaxRadius = maxRadius;
    return true;
}

void NavWorld::Impl::Settle(Agent& a)
{
    // With a step on every Update, or right after a step, the shown place is already the crowd's.
    if (a.crowdIndex < 0 || stepInterval <= 0 || sinceStep <= 0)
        return;
    // Must run before the move, since the remaining distance is measured from the old position.
    KeepFigure(a);
    const Vec3 shown = Shown(a);
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
    // At 2 m/s and 0.05 s since the step this moves 0.1 m, sliding along the mesh so a wall stops
    // it. Shown still adds that run for an agent that walks on, so the caller has to stop it or
    // take it out.
    ag->corridor.movePosition(&shown.x, query.get(), &filter);
    dtVcopy(ag->npos, ag->corridor.getPos());
    a.position = ToVec(ag->npos);
}

void NavWorld::Impl::CollectWalkers()
{
    walkers.swap(lastWalkers);
    walkers.clear();
    for (int slot : awake)
        walkers.push_back({IdOf(slot), agents[static_cast<std::size_t>(slot)].user, false});
    // Those that stopped taking part were last put somewhere in between steps; from the Update
    // after that on they are still until they are shown elsewhere or facing another way.
    for (NavWalker w : lastWalkers) {
        // Agents removed since, even if their slot was given out again, fail the generation check
        // and drop off the list.
        const int slot = SlotOf(w.id);
        if (slot < 0)
            continue;
        Agent& a = agents[static_cast<std::size_t>(slot)];
        if (a.awakeAt >= 0)
            continue;
        const Vec3 shown = Shown(a);
        // The first time after leaving the steps there is nothing to compare with, so it counts as
        // moved; later, an exact match of place and yaw makes it still.
        w.still = a.outShown && std::memcmp(&shown, &a.shownOut, sizeof shown) == 0 &&
                  std::memcmp(&a.yaw, &a.yawOut, sizeof a.yaw) == 0;
        a.outShown = true;
        a.shownOut = shown;
        a.yawOut = a.yaw;
        walkers.push_back(w);
    }
}

void NavWorld::Impl::DropMesh()
{
    for (Agent& a : agents) {
        if (!a.used)
            continue;
        // Read before the fields below are reset, as it depends on the crowd index, the resting
        // flag and the live crowd.
        a.position = Shown(a);
        a.crowdIndex = -1;
        a.askedValid = false;
        // Polygon references mean nothing without their mesh; the goal point itself is kept.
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
    // Snap looks at its memo before it checks for a query, so a memo left valid would answer with
    // a polygon of the freed mesh.
    snapMemo.valid = false;
    endMemo.valid = false;
    crowdCount = 0;
    // With no capacity, the next Enter has to build a crowd first.
    crowdCapacity = 0;
    crowdMaxRadius = 0;
}

} // namespace fs
