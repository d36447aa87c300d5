/*
 * Runs Detour's moveAlongSurface and remembers the answer, so repeating the last request returns
 * the stored outcome, a failure included, without another query.
 */
#include "engine/nav/SurfaceWalk.h"

namespace fs {

bool SurfaceWalk::Walk(dtPolyRef from, Vec3 start, Vec3 goal, const dtNavMeshQuery& query,
                       const dtQueryFilter& filter)
{
    // The query and filter are not compared: after changing either, call Forget first.
    if (known && from == lastFrom && start == lastStart && goal == lastGoal)
        return ok;
    float out[3];
    count = 0;
    ok = dtStatusSucceed(
             query.moveAlongSurface(from, &start.x, &goal.x, &filter, out, visited, &count, kMaxVisited)) &&
         count > 0;
    reached = Vec3(out[0], out[1], out[2]);
    known = true;
    lastFrom = from;
    lastStart = start;
    lastGoal = goal;
    return ok;
}

} // namespace fs
