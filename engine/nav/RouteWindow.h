#pragma once
/// The whole planned path of one agent, of which its crowd corridor holds only the first few
/// polygons.
///
/// The crowd looks for the next corners along the corridor on every step, and that search runs
/// to the end of the corridor when the way ahead is straight: with whole paths across a level it
/// is the crowd's largest cost. So the crowd gets a window of the route, aimed at the point where
/// the straight path leaves the window, and the window moves on as the agent walks. The route
/// stays the truth; the window is rebuilt from it whenever it runs short or the route's end moves.

#include "engine/core/Math.h"
#include "engine/nav/SurfaceWalk.h"

#include <DetourCrowd.h>

#include <optional>
#include <vector>

namespace fs {

class RouteWindow
{
public:
    static constexpr int kMaxPolys = 256; ///< longest route; a longer path is planned in parts
    static constexpr int kWindow = 8;     ///< polygons handed to the crowd
    static constexpr int kLow = 4;        ///< this few left in the corridor: move the window on
    static constexpr float kLead = 3.0f;  ///< metres: move it on before the agent nears the window's end

    /// A fresh route from the agent's polygon (polys[0]) to `end`.
    void Set(const dtPolyRef* polys, int count, Vec3 end);
    void Clear();

    bool Empty() const { return route.empty(); }
    dtPolyRef LastPoly() const { return route.empty() ? 0 : route.back(); }
    Vec3 End() const { return end; }
    /// True when the crowd's corridor reaches the end of the route (no window end ahead).
    bool CoversEnd() const { return !route.empty() && windowEnd == static_cast<int>(route.size()) - 1; }

    /// Gives `agent`'s corridor the window that starts where it stands (keeping any shortcut the
    /// crowd took at the front). False when the corridor has left the route: plan again.
    bool Apply(dtCrowdAgent& agent, const dtNavMeshQuery& query);

    /// True when the window should move on before the next crowd step.
    bool NeedsMove(const dtCrowdAgent& agent) const;

    /// Follows a goal that moved: extends the route's end along the surface to `goal`. False when
    /// the surface walk does not get there (plan again); `applyNeeded` tells whether the window has
    /// to be rebuilt because the change reaches into it.
    bool StretchEnd(Vec3 goal, SurfaceWalk& walk, const dtNavMeshQuery& query, const dtQueryFilter& filter,
                    float climb, bool& applyNeeded);

    /// What Corners goes by, kept as it is at one moment so that the corners of that moment can
    /// be had later, after the route and the agent have moved on.
    struct Kept
    {
        std::vector<dtPolyRef> polys; // the polygons walked (one: the agent's own, up to the end)
        Vec3 from{}, end{};
        bool onePolygon = false;
    };

    /// Buffers for Corners, kept by the caller so that asking costs no allocation.
    struct Scratch
    {
        Kept now;
        std::vector<float> points;
    };

    /// The corners from the agent to the end of the route (at most kMaxPolys + kWindow), start first.
    void Corners(const dtCrowdAgent& agent, const dtNavMeshQuery& query, std::vector<Vec3>& out,
                 Scratch& scratch) const;

    /// Keeps what Corners goes by now.
    void Keep(const dtCrowdAgent& agent, Kept& out) const;
    /// Corners as they were when `kept` was kept.
    static void Corners(const Kept& kept, const dtNavMeshQuery& query, std::vector<Vec3>& out,
                        Scratch& scratch);

    /// Metres, at least: the straight line between the first and last of Corners (no path through
    /// them is shorter), found without walking the path. Nullopt when Corners might stop short of
    /// the end (a path too long for it) or the end points cannot be had.
    /// `ends` remembers the last end point found (a crowd chasing one target asks for the same
    /// one once per agent); it must be forgotten when the mesh changes.
    struct EndMemo
    {
        bool valid = false;
        dtPolyRef poly = 0;
        Vec3 asked{};
        float found[3] = {};
    };
    std::optional<float> LeastLength(const dtCrowdAgent& agent, const dtNavMeshQuery& query,
                                     EndMemo& ends) const;

private:
    /// The corridor's polygons followed by the route beyond the window.
    int WholePath(const dtCrowdAgent& agent, dtPolyRef* out, int max) const;
    Vec3 WindowTarget(const dtCrowdAgent& agent, const dtNavMeshQuery& query, const dtPolyRef* polys,
                      int count) const;

    std::vector<dtPolyRef> route;
    Vec3 end{};
    int cursor = 0;     // route index near the agent's polygon
    int windowEnd = -1; // route index of the corridor's last polygon
};

} // namespace fs
