#pragma once
/// A walk along the mesh surface from one point toward another, remembered. Agents that chase the
/// same goal stretch their routes by the very same walk each time it moves, so it is done once.

#include "engine/core/Math.h"

#include <DetourNavMeshQuery.h>

namespace fs {

class SurfaceWalk
{
public:
    static constexpr int kMaxVisited = 16;

    /// Walks from `start` (in polygon `from`) toward `goal`; repeats of the last walk are free.
    /// False when the walk failed.
    bool Walk(dtPolyRef from, Vec3 start, Vec3 goal, const dtNavMeshQuery& query,
              const dtQueryFilter& filter);

    /// Forget the last walk (the mesh changed).
    void Forget() { known = false; }

    Vec3 Reached() const { return reached; }
    const dtPolyRef* Visited() const { return visited; }
    int VisitedCount() const { return count; }

private:
    bool known = false;
    bool ok = false;
    dtPolyRef lastFrom = 0;
    Vec3 lastStart{}, lastGoal{};
    Vec3 reached{};
    dtPolyRef visited[kMaxVisited] = {};
    int count = 0;
};

} // namespace fs
