/*
 * Turns the walls of a scene into segments on the ground plane and files them in square buckets
 * for quick lookup by position. Build drives the work: grid cells and brush boxes both pass
 * through Add, and SortIntoBuckets runs last because it needs the finished list. The buckets hold
 * indices into segments_, so any change to that list calls for sorting again.
 */
#include "game/ui/MapOutline.h"

#include "engine/core/Brush.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace fs;

namespace {

Vec2 Ground(Vec3 p)
{
    return Vec2(p.x, p.z);
}

// The sides of a grid's walls that face one of its floor cells.
void GridWalls(const MapGrid& grid, const std::function<void(Vec2, Vec2, Vec2)>& add)
{
    std::map<char, bool> isWall, isFloor;
    // Symbols that are not exactly one character are ignored, and a later legend entry replaces an
    // earlier one with the same symbol.
    for (const MapGridCell& c : grid.legend)
        if (c.symbol.size() == 1) {
            isWall[c.symbol[0]] = c.kind == "wall";
            isFloor[c.symbol[0]] = c.kind == "floor";
        }
    const int rows = static_cast<int>(grid.rows.size());
    // Written as a negated comparison so that a NaN cell size is rejected too.
    if (rows == 0 || !(grid.cellSize > 0))
        return;
    std::size_t cells = 0;
    for (const std::string& r : grid.rows)
        cells += r.size();
    if (cells > MapGrid::kMaxCells)
        return; // the level made nothing of it either
    // Rows may differ in length. Any position outside them reads as a space, so the checks of
    // neighbours below need no bounds tests of their own.
    auto at = [&](int r, int c) -> char {
        if (r < 0 || r >= rows || c < 0 ||
            c >= static_cast<int>(grid.rows[static_cast<std::size_t>(r)].size()))
            return ' ';
        return grid.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    };
    auto wall = [&](char s) { return isWall.count(s) && isWall[s]; };
    auto floor = [&](char s) { return isFloor.count(s) && isFloor[s]; };
    const GameObject& o = grid.Object();
    const float s = grid.cellSize;
    // Grid corner (column c, row r) in the world: x east from the object, rows southward.
    auto corner = [&](int c, int r) { return Ground(o.TransformPoint(Vec3(c * s, 0, -r * s))); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < static_cast<int>(grid.rows[static_cast<std::size_t>(r)].size()); ++c) {
            if (!wall(at(r, c)))
                continue;
            // With cells of 2 m and an unrotated grid at the origin, a wall at row 1, column 3
            // with floor to its north gives the segment (6, -2) to (8, -2). The normal is (6, 0) -
            // (6, -2) = (0, 2), which Add shortens to unit length. Subtracting transformed corners
            // makes it follow the object's rotation.
            if (floor(at(r - 1, c))) // north side
                add(corner(c, r), corner(c + 1, r), corner(c, r - 1) - corner(c, r));
            if (floor(at(r + 1, c))) // south side
                add(corner(c, r + 1), corner(c + 1, r + 1), corner(c, r + 1) - corner(c, r));
            if (floor(at(r, c - 1))) // west side
                add(corner(c, r), corner(c, r + 1), corner(c - 1, r) - corner(c, r));
            if (floor(at(r, c + 1))) // east side
                add(corner(c + 1, r), corner(c + 1, r + 1), corner(c + 1, r) - corner(c, r));
        }
}

// Looks at the direct parent only. Build skips these boxes because GridWalls has already given
// their faces, which would otherwise appear twice.
bool MadeByGrid(const GameObject& o)
{
    const GameObject* p = o.Parent();
    return p && p->GetComponent<MapGrid>();
}

} // namespace

void MapOutline::Add(Vec2 a, Vec2 b, Vec2 normal)
{
    const float n = glm::length(normal);
    // Drops a side whose normal has no direction, which would divide by zero below. One NaN or
    // infinite coordinate makes the whole sum non-finite, so a single test covers all four.
    if (!(n > 0) || !std::isfinite(a.x + a.y + b.x + b.y))
        return;
    segments_.push_back({a, b, normal / n});
}

void MapOutline::Build(const Scene& scene)
{
    segments_.clear();
    auto add = [this](Vec2 a, Vec2 b, Vec2 normal) { Add(a, b, normal); };
    scene.ForEachObject([&](GameObject& o) {
        if (!WillBeActive(o))
            return;
        for (const MapGrid* grid : o.GetComponents<MapGrid>())
            GridWalls(*grid, add);
    });
    for (const BrushBox& box : CollectStaticBrushes(scene)) {
        if (!box.brush->solid || box.size.y < kMinWallHeight || MadeByGrid(*box.object))
            continue;
        const Vec3 h = box.size * 0.5f;
        // The four upright sides, each with its outward direction.
        const Vec3 c[4] = {
            box.center + box.rotation * Vec3(-h.x, 0, h.z), box.center + box.rotation * Vec3(h.x, 0, h.z),
            box.center + box.rotation * Vec3(h.x, 0, -h.z), box.center + box.rotation * Vec3(-h.x, 0, -h.z)};
        const Vec2 centre = Ground(box.center);
        for (int i = 0; i < 4; ++i) {
            const Vec2 a = Ground(c[i]), b = Ground(c[(i + 1) % 4]);
            // The middle of a side minus the centre of the box points outward: a side centred on
            // (10, 6) of a box at (10, 5) gives (0, 1).
            add(a, b, (a + b) * 0.5f - centre);
        }
    }
    SortIntoBuckets();
}

// Positions beyond the edge go to the nearest edge bucket: with the origin at 10, x = -3 gives
// floor(-13 / 8) = -2, clamped to 0. There must be at least one column, or the clamp's bounds
// would be reversed.
int MapOutline::BucketX(float x) const
{
    return std::clamp(static_cast<int>(std::floor((x - origin_.x) / kBucket)), 0, columns_ - 1);
}

int MapOutline::BucketY(float y) const
{
    return std::clamp(static_cast<int>(std::floor((y - origin_.y) / kBucket)), 0, rows_ - 1);
}

void MapOutline::SortIntoBuckets()
{
    buckets_.clear();
    columns_ = rows_ = 0;
    // Leaves no buckets at all, which is why ForEachNear also returns early when there are no
    // segments.
    if (segments_.empty())
        return;
    // The extent is taken from the middles alone, since a segment is filed once, under its middle.
    Vec2 lo = segments_.front().Middle(), hi = lo;
    for (const MapSegment& s : segments_) {
        lo = glm::min(lo, s.Middle());
        hi = glm::max(hi, s.Middle());
    }
    origin_ = lo;
    // A level is at most a few hundred metres across; the clamp keeps a stray brush far away
    // from asking for millions of buckets.
    columns_ = std::clamp(static_cast<int>((hi.x - lo.x) / kBucket) + 1, 1, 1024);
    // Middles spanning 20 m give 20 / 8 = 2, plus 1, so 3 rows. Segments past the upper limit end
    // up in the last row or column.
    rows_ = std::clamp(static_cast<int>((hi.y - lo.y) / kBucket) + 1, 1, 1024);
    buckets_.resize(static_cast<std::size_t>(columns_ * rows_));
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const Vec2 m = segments_[i].Middle();
        // Row by row, the same index formula that ForEachNear reads with.
        buckets_[static_cast<std::size_t>(BucketY(m.y) * columns_ + BucketX(m.x))].push_back(i);
    }
}
