#include "engine/nav/RouteWindow.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fs {

namespace {
constexpr int kMaxWhole = RouteWindow::kMaxPolys + RouteWindow::kWindow;
// How far along the route to look for the polygon the agent's corridor joins it at.
constexpr int kJoinSearch = RouteWindow::kWindow + 24;

Vec3 ToVec(const float* p)
{
    return {p[0], p[1], p[2]};
}
} // namespace

void RouteWindow::Set(const dtPolyRef* polys, int count, Vec3 routeEnd)
{
    route.assign(polys, polys + std::clamp(count, 0, kMaxPolys));
    end = routeEnd;
    cursor = 0;
    windowEnd = -1;
}

void RouteWindow::Clear()
{
    route.clear();
    cursor = 0;
    windowEnd = -1;
}

bool RouteWindow::Apply(dtCrowdAgent& agent, const dtNavMeshQuery& query)
{
    if (route.empty())
        return false;
    const dtPolyRef* path = agent.corridor.getPath();
    const int npath = agent.corridor.getPathCount();
    const int size = static_cast<int>(route.size());

    // The corridor's first polygons may be a shortcut the crowd found; from where it meets the
    // route on, it follows the route.
    int joinPath = -1, joinRoute = -1;
    if (windowEnd < 0) {
        // Fresh route: it starts at the agent's polygon.
        joinPath = 0;
        joinRoute = 0;
    } else {
        for (int i = 0; i < npath && joinRoute < 0; ++i) {
            for (int r = cursor; r < std::min(size, cursor + kJoinSearch); ++r) {
                if (route[static_cast<std::size_t>(r)] == path[i]) {
                    joinPath = i;
                    joinRoute = r;
                    break;
                }
            }
        }
        if (joinRoute < 0)
            return false;
    }

    // Forget the part walked, so searches and copies stay short.
    if (joinRoute > kWindow * 2) {
        route.erase(route.begin(), route.begin() + joinRoute);
        joinRoute = 0;
    }
    cursor = joinRoute;

    dtPolyRef polys[kWindow * 2];
    int n = 0;
    for (int i = 0; i < joinPath && n < kWindow - 1; ++i)
        polys[n++] = path[i];
    const int routeSize = static_cast<int>(route.size());
    int r = joinRoute;
    for (; r < routeSize && n < kWindow; ++r)
        polys[n++] = route[static_cast<std::size_t>(r)];
    windowEnd = r - 1;

    const Vec3 target = CoversEnd() ? end : WindowTarget(agent, query, polys, n);
    agent.corridor.setCorridor(&target.x, polys, n);
    // The crowd plans again by itself when its corridor ends short of its target polygon: the
    // window's end is the target as far as it knows.
    agent.targetRef = polys[n - 1];
    dtVcopy(agent.targetPos, &target.x);
    return true;
}

Vec3 RouteWindow::WindowTarget(const dtCrowdAgent& agent, const dtNavMeshQuery& query, const dtPolyRef* polys,
                               int count) const
{
    // Aim where the straight path leaves the window: walk the window and a window's length of the
    // route beyond it, and take the point where the path crosses into the next polygon.
    dtPolyRef ahead[kWindow * 3];
    int n = 0;
    for (int i = 0; i < count; ++i)
        ahead[n++] = polys[i];
    const int size = static_cast<int>(route.size());
    const int next = windowEnd + 1;
    for (int r = next; r < size && n < kWindow * 3; ++r)
        ahead[n++] = route[static_cast<std::size_t>(r)];
    const bool reachesEnd = windowEnd + (n - count) >= size - 1;

    float lookTo[3];
    if (reachesEnd || dtStatusFailed(query.closestPointOnPoly(ahead[n - 1], &end.x, lookTo, nullptr)))
        dtVcopy(lookTo, &end.x);

    float points[kWindow * 3 * 3 * 2];
    dtPolyRef refs[kWindow * 3 * 2];
    int found = 0;
    query.findStraightPath(agent.npos, lookTo, ahead, n, points, nullptr, refs, &found, kWindow * 3 * 2,
                           DT_STRAIGHTPATH_ALL_CROSSINGS);
    const dtPolyRef exitInto = next < size ? route[static_cast<std::size_t>(next)] : 0;
    for (int i = 0; i < found; ++i) {
        if (refs[i] == exitInto)
            return ToVec(&points[i * 3]);
    }
    float closest[3];
    if (dtStatusSucceed(query.closestPointOnPoly(polys[count - 1], lookTo, closest, nullptr)))
        return ToVec(closest);
    return ToVec(agent.npos);
}

bool RouteWindow::NeedsMove(const dtCrowdAgent& agent) const
{
    if (route.empty() || CoversEnd())
        return false;
    if (agent.corridor.getPathCount() <= kLow)
        return true;
    const int last = agent.ncorners - 1;
    return last >= 0 && (agent.cornerFlags[last] & DT_STRAIGHTPATH_END) &&
           dtVdist2D(agent.npos, &agent.cornerVerts[last * 3]) < kLead;
}

bool RouteWindow::StretchEnd(Vec3 goal, SurfaceWalk& walk, const dtNavMeshQuery& query,
                             const dtQueryFilter& filter, float climb, bool& applyNeeded)
{
    applyNeeded = false;
    if (route.empty() || !walk.Walk(route.back(), end, goal, query, filter))
        return false;
    const Vec3 reached = walk.Reached();
    if (std::hypot(reached.x - goal.x, reached.z - goal.z) > 0.01f ||
        std::fabs(reached.y - goal.y) > climb + 0.01f)
        return false;
    const dtPolyRef* visited = walk.Visited();
    const int nvisited = walk.VisitedCount();
    constexpr int kMaxVisited = SurfaceWalk::kMaxVisited;
    // Join the walk on at the first route polygon it passes through: a goal that walked back
    // along the route cuts the route short there instead of leaving a loop in it.
    // Only the route's last stretch can lie where a short walk from its end goes.
    int common = -1, commonVisited = -1;
    const int size = static_cast<int>(route.size());
    for (int i = std::max(0, size - kMaxVisited * 2); i < size && common < 0; ++i) {
        for (int j = 0; j < nvisited; ++j) {
            if (route[static_cast<std::size_t>(i)] == visited[j]) {
                common = i;
                commonVisited = j;
                break;
            }
        }
    }
    if (common < 0)
        return false;
    const bool coveredEnd = CoversEnd();
    route.resize(static_cast<std::size_t>(common) + 1);
    for (int j = commonVisited + 1; j < nvisited && static_cast<int>(route.size()) < kMaxPolys; ++j)
        route.push_back(visited[j]);
    // The walk got there; the goal itself is the end, so that every route stretched to it ends
    // at the same point (and the next walk from there is shared too).
    end = goal;
    // Only when the change reaches into the window does the crowd's corridor have to follow.
    applyNeeded = coveredEnd || windowEnd > common;
    return true;
}

std::optional<float> RouteWindow::LeastLength(const dtCrowdAgent& agent, const dtNavMeshQuery& query,
                                              EndMemo& ends) const
{
    const int count = agent.corridor.getPathCount();
    if (route.empty() || count <= 0)
        return 0.0f; // Corners has nothing to give
    const int beyond = static_cast<int>(route.size()) - 1 - windowEnd;
    if (count + std::max(beyond, 0) >= kMaxWhole)
        return std::nullopt;
    // The straight path starts and ends at these points, each kept inside its polygon.
    const dtPolyRef last = beyond > 0 ? route.back() : agent.corridor.getLastPoly();
    float from[3];
    if (!agent.corridor.getFirstPoly() || !last ||
        dtStatusFailed(query.closestPointOnPolyBoundary(agent.corridor.getFirstPoly(), agent.npos, from)))
        return std::nullopt;
    if (!ends.valid || ends.poly != last || std::memcmp(&ends.asked, &end, sizeof end) != 0) {
        float to[3];
        if (dtStatusFailed(query.closestPointOnPolyBoundary(last, &end.x, to)))
            return std::nullopt;
        ends.valid = true;
        ends.poly = last;
        ends.asked = end;
        dtVcopy(ends.found, to);
    }
    return Distance(ToVec(from), ToVec(ends.found));
}

int RouteWindow::WholePath(const dtCrowdAgent& agent, dtPolyRef* out, int max) const
{
    int n = 0;
    const dtPolyRef* path = agent.corridor.getPath();
    for (int i = 0; i < agent.corridor.getPathCount() && n < max; ++i)
        out[n++] = path[i];
    for (int r = windowEnd + 1; r < static_cast<int>(route.size()) && n < max; ++r)
        out[n++] = route[static_cast<std::size_t>(r)];
    return n;
}

void RouteWindow::Keep(const dtCrowdAgent& agent, Kept& out) const
{
    out.polys.clear();
    out.from = ToVec(agent.npos);
    out.end = end;
    out.onePolygon = false;
    if (route.empty() || agent.corridor.getPathCount() <= 0)
        return;
    if (agent.corridor.getPathCount() == 1 && windowEnd + 1 >= static_cast<int>(route.size())) {
        out.onePolygon = true;
        out.polys.push_back(agent.corridor.getFirstPoly());
        return;
    }
    out.polys.resize(kMaxWhole);
    out.polys.resize(static_cast<std::size_t>(WholePath(agent, out.polys.data(), kMaxWhole)));
}

void RouteWindow::Corners(const dtCrowdAgent& agent, const dtNavMeshQuery& query, std::vector<Vec3>& out,
                          Scratch& scratch) const
{
    Kept& now = scratch.now;
    Keep(agent, now);
    Corners(now, query, out, scratch);
}

void RouteWindow::Corners(const Kept& kept, const dtNavMeshQuery& query, std::vector<Vec3>& out,
                          Scratch& scratch)
{
    out.clear();
    if (kept.polys.empty())
        return;
    if (kept.onePolygon) {
        // One polygon from here to the end (a guard at its post): the straight path is the two
        // points, each kept inside the polygon, as the full search would find them.
        const dtPolyRef poly = kept.polys.front();
        float from[3], to[3];
        if (!poly || dtStatusFailed(query.closestPointOnPolyBoundary(poly, &kept.from.x, from)) ||
            dtStatusFailed(query.closestPointOnPolyBoundary(poly, &kept.end.x, to))) {
            out.push_back(kept.from);
            return;
        }
        out.push_back(ToVec(from));
        if (!dtVequal(from, to))
            out.push_back(ToVec(to));
        return;
    }
    scratch.points.resize(static_cast<std::size_t>(kMaxWhole) * 3);
    int count = 0;
    if (dtStatusFailed(query.findStraightPath(&kept.from.x, &kept.end.x, kept.polys.data(),
                                              static_cast<int>(kept.polys.size()), scratch.points.data(),
                                              nullptr, nullptr, &count, kMaxWhole)) ||
        count <= 0) {
        out.push_back(kept.from);
        return;
    }
    for (int i = 0; i < count; ++i)
        out.push_back(ToVec(&scratch.points[static_cast<std::size_t>(i) * 3]));
}

} // namespace fs
