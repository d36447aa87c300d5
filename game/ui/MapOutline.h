#pragma once
// The level's walls as the automap draws them: one segment per wall face that a player can
// stand in front of, on the ground plane (x east, y north = world z), with the side it faces.
//
// A MapGrid gives one segment per cell edge between a wall cell and a floor cell (cheap, and as
// fine as the player's view needs). Levels made of brushes give the four upright sides of every
// static, solid brush at least kMinWallHeight tall that no MapGrid made; floor slabs and steps
// are left out.

#include "engine/core/Math.h"

#include <cstddef>
#include <vector>

namespace fs {
class Scene;
}

struct MapSegment
{
    fs::Vec2 a{0}, b{0}; ///< ends, metres on the ground plane
    fs::Vec2 normal{0};  ///< unit, pointing to the side a player sees it from
    fs::Vec2 Middle() const { return (a + b) * 0.5f; }
};

class MapOutline
{
public:
    /// Brushes lower than this (metres) are floors, steps or crates, not walls.
    static constexpr float kMinWallHeight = 1.2f;
    /// Side of the buckets that segments are sorted into, metres.
    static constexpr float kBucket = 8.0f;

    /// Collects the walls of every MapGrid and static brush of `scene`.
    void Build(const fs::Scene& scene);

    const std::vector<MapSegment>& Segments() const { return segments_; }
    /// Calls `visit(index)` for every segment whose middle may lie within `radius` of `centre`
    /// (whole buckets: callers check the distance themselves).
    template <class F> void ForEachNear(fs::Vec2 centre, float radius, F&& visit) const
    {
        if (segments_.empty())
            return;
        const int x0 = BucketX(centre.x - radius), x1 = BucketX(centre.x + radius);
        const int y0 = BucketY(centre.y - radius), y1 = BucketY(centre.y + radius);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (std::size_t i : buckets_[static_cast<std::size_t>(y * columns_ + x)])
                    visit(i);
    }

private:
    void Add(fs::Vec2 a, fs::Vec2 b, fs::Vec2 normal);
    void SortIntoBuckets();
    int BucketX(float x) const;
    int BucketY(float y) const;

    std::vector<MapSegment> segments_;
    std::vector<std::vector<std::size_t>> buckets_;
    fs::Vec2 origin_{0};
    int columns_ = 0, rows_ = 0;
};
