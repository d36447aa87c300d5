// Stepping: the crowd's settings for each step, the step itself, and what follows it.

#include "engine/nav/NavWorldImpl.h"

namespace fs {

using namespace navworld;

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

void NavWorld::Impl::Step(float dt)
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
            const float want = Atan2(ag->vel[0], ag->vel[2]) * kRadToDeg;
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

void NavWorld::Impl::Steer(Agent& a, dtCrowdAgent* ag, int slot)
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

bool NavWorld::Impl::Closing(const dtCrowdAgent& ag) const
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

void NavWorld::Impl::HoldOrArrive(const Agent& a, dtCrowdAgent* ag)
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

bool NavWorld::Impl::NeighboursStill(const dtCrowdAgent& ag) const
{
    for (int j = 0; j < ag.nneis; ++j)
        if (Moving(*crowd->getAgent(ag.neis[j].idx)))
            return false;
    return true;
}

} // namespace fs
