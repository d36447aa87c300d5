// Planning: whole paths to a goal, stretched while the goal moves a little, planned again
// when it has drifted or was cut short.

#include "engine/nav/NavWorldImpl.h"

namespace fs {

using namespace navworld;

void NavWorld::Impl::MarkPending(Agent& a)
{
    a.pending = true;
    pendingSlots.push_back(SlotIndex(a));
}

void NavWorld::Impl::PlanPending()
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

void NavWorld::Impl::Plan(Agent& a)
{
    a.pending = false;
    a.crowdPending = false;
    a.remainingStamp = 0;
    a.leastStamp = 0;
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

bool NavWorld::Impl::Stretch(Agent& a, Vec3 goal, dtPolyRef goalRef)
{
    KeepFigure(a);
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

void NavWorld::Impl::AddDrift(Agent& a, float metres)
{
    const bool before = a.drift > kReplanDrift;
    a.drift += metres;
    if (!before && a.drift > kReplanDrift)
        drifting.insert(SlotIndex(a));
}

void NavWorld::Impl::ReplanDrifted()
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

void NavWorld::Impl::KeepFigure(const Agent& a) const
{
    if (a.leastStamp != stepCount || a.remainingStamp == stepCount || !a.hasGoal || a.pending ||
        a.crowdIndex < 0 || a.resting || a.least > a.mostAsked + LengthSlack(a.least))
        return;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex);
    if (Pending(ag) || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return;
    // Working the length out costs a search along the whole path; most of the time nobody asks
    // for it before the step ends, so only what it goes by is kept.
    a.route.Keep(*ag, a.kept);
    a.remainingKept = true;
    a.remainingStamp = stepCount;
    a.remainingResting = false;
}

namespace {
float Length(const std::vector<Vec3>& corners)
{
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i)
        length += Distance(corners[i - 1], corners[i]);
    return length;
}
} // namespace

float NavWorld::Impl::PathLength(const Agent& a, const dtCrowdAgent* ag) const
{
    a.route.Corners(*ag, *query, cornerScratch, routeScratch);
    return Length(cornerScratch);
}

float NavWorld::Impl::Remaining(const Agent& a) const
{
    if (a.remainingKept) {
        RouteWindow::Corners(a.kept, *query, cornerScratch, routeScratch);
        a.remaining = Length(cornerScratch);
        a.remainingKept = false;
    }
    return a.remaining;
}

std::optional<float> NavWorld::Impl::CornerDistance(const dtCrowdAgent* ag)
{
    if (ag->ncorners <= 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        return std::nullopt;
    float d = dtVdist(ag->npos, ag->cornerVerts);
    for (int i = 1; i < ag->ncorners; ++i)
        d += dtVdist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
    return d;
}

} // namespace fs
