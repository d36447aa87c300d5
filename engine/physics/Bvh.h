#pragma once
/// A bounding volume hierarchy over boxes, built once with the surface area heuristic and
/// stored flat for fast traversal. Used for the static level and inside triangle meshes.

#include "engine/core/Math.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fs::physics {

struct Aabb
{
    Vec3 min{kInfinity, kInfinity, kInfinity};
    Vec3 max{-kInfinity, -kInfinity, -kInfinity};

    void Grow(Vec3 p)
    {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void Grow(const Aabb& b)
    {
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
    }
    bool IsEmpty() const { return min.x > max.x; }
    Vec3 Centre() const { return (min + max) * 0.5f; }
    float HalfArea() const
    {
        Vec3 e = max - min;
        return e.x * e.y + e.y * e.z + e.z * e.x;
    }
    bool Overlaps(const Aabb& b) const
    {
        return min.x <= b.max.x && max.x >= b.min.x && min.y <= b.max.y && max.y >= b.min.y &&
               min.z <= b.max.z && max.z >= b.min.z;
    }
};

/// 32 bytes. An interior node (count == 0) has its two children at `first` and `first + 1`;
/// a leaf holds `count` primitives starting at `first` in the primitive order.
struct alignas(32) BvhNode
{
    Vec3 min;
    std::uint32_t first;
    Vec3 max;
    std::uint32_t count;
};

/// Deepest tree the builder makes; traversal stacks of this size never overflow.
inline constexpr int kMaxBvhDepth = 64;

struct Bvh
{
    std::vector<BvhNode> nodes;       ///< nodes[0] is the root; empty when there are no primitives
    std::vector<std::uint32_t> order; ///< primitive indices in leaf order
};

/// Builds over the given primitive bounds (each non-empty). Leaves hold at most `maxLeafSize`
/// primitives (1..16).
Bvh BuildBvh(std::span<const Aabb> bounds, int maxLeafSize);

} // namespace fs::physics
