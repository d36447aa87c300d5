/*
 * Builds a bounding volume hierarchy over a set of boxes, top down, with an explicit stack instead
 * of recursion. Each task owns a range of the order array; it computes the node's box, then either
 * makes a leaf of the range or rearranges it in place and hands the two parts to new child nodes.
 * The boxes themselves never move, so leaves refer to ranges of order, which holds indices into
 * the input. Splits come from a binned cost estimate, with halving as the fallback.
 */
#include "engine/physics/Bvh.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace fs::physics {

namespace {

constexpr int kBins = 16;
// Below this depth splits follow the surface area heuristic; deeper ones halve the primitives,
// which bounds the depth whatever the input.
constexpr int kSahDepth = 40;
constexpr float kTraversalCost = 1.0f;

// Work still to do: a node already allocated but not filled in, and its range [begin, end) of the
// order array.
struct Task
{
    std::uint32_t node;
    std::uint32_t begin, end;
    int depth;
};

// An axis of -1 with infinite cost means no plane was found.
struct Split
{
    int axis = -1;
    int bin = 0; // primitives in bins [0, bin) go left
    float cost = kInfinity;
};

// Sorts centroids into bins along each axis and prices the planes between bins as half area times
// count, summed over both sides. One sweep from the left stores its costs; one from the right
// completes them.
Split FindSahSplit(std::span<const Aabb> bounds, std::span<const Vec3> centroids, const std::uint32_t* prims,
                   std::uint32_t count, const Aabb& centroidBounds)
{
    Split best;
    for (int axis = 0; axis < 3; ++axis) {
        float lo = centroidBounds.min[axis];
        float extent = centroidBounds.max[axis] - lo;
        // Skips a flat axis, which would divide by zero below; written as a negation, it skips NaN
        // as well.
        if (!(extent > 0))
            continue;
        float scale = kBins / extent;
        std::array<Aabb, kBins> binBounds{};
        std::array<std::uint32_t, kBins> binCount{};
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t p = prims[i];
            // The largest centroid falls just past the last bin: with lo 0 and extent 8, a
            // centroid at 8 gives 16 and is clamped to 15.
            int b = std::min(kBins - 1, int((centroids[p][axis] - lo) * scale));
            binBounds[b].Grow(bounds[p]);
            ++binCount[b];
        }
        std::array<float, kBins> leftCost{};
        Aabb acc;
        std::uint32_t n = 0;
        for (int b = 0; b < kBins - 1; ++b) {
            acc.Grow(binBounds[b]);
            n += binCount[b];
            leftCost[b] = n ? acc.HalfArea() * float(n) : 0;
        }
        acc = Aabb{};
        n = 0;
        for (int b = kBins - 1; b > 0; --b) {
            acc.Grow(binBounds[b]);
            n += binCount[b];
            std::uint32_t left = count - n;
            if (left == 0 || n == 0)
                continue;
            // Bin b is the first on the right, so the left side ends at b - 1.
            float cost = leftCost[b - 1] + acc.HalfArea() * float(n);
            if (cost < best.cost) {
                best.cost = cost;
                best.axis = axis;
                best.bin = b;
            }
        }
    }
    return best;
}

} // namespace

Bvh BuildBvh(std::span<const Aabb> bounds, int maxLeafSize)
{
    assert(maxLeafSize >= 1 && maxLeafSize <= 16 && "physics: BVH leaf size must be 1..16");
    Bvh bvh;
    const auto count = static_cast<std::uint32_t>(bounds.size());
    if (count == 0)
        return bvh;

    std::vector<Vec3> centroids(count);
    bvh.order.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        centroids[i] = bounds[i].Centre();
        bvh.order[i] = i;
    }
    // Every leaf holds at least one primitive, so there are at most 2 * count - 1 nodes and the
    // vector never reallocates while building.
    bvh.nodes.reserve(std::size_t(count) * 2);
    bvh.nodes.push_back({});

    std::vector<Task> tasks;
    tasks.push_back({0, 0, count, 0});
    while (!tasks.empty()) {
        Task task = tasks.back();
        tasks.pop_back();
        std::uint32_t* prims = bvh.order.data() + task.begin;
        std::uint32_t n = task.end - task.begin;

        Aabb box, centroidBox;
        for (std::uint32_t i = 0; i < n; ++i) {
            box.Grow(bounds[prims[i]]);
            centroidBox.Grow(centroids[prims[i]]);
        }
        BvhNode& node = bvh.nodes[task.node];
        node.min = box.min;
        node.max = box.max;

        auto makeLeaf = [&] {
            BvhNode& leaf = bvh.nodes[task.node];
            leaf.first = task.begin;
            leaf.count = n;
        };
        if (n == 1) {
            makeLeaf();
            continue;
        }

        std::uint32_t mid = 0;
        if (task.depth < kSahDepth) {
            Split split = FindSahSplit(bounds, centroids, prims, n, centroidBox);
            float leafCost = box.HalfArea() * float(n);
            float splitCost = kTraversalCost * box.HalfArea() + split.cost;
            // Costs are not divided by the parent's area, as it would cancel out. With half area 6
            // and four primitives, a leaf costs 24, so a split must cost under 18 plus the 6 for
            // traversal. Ranges above maxLeafSize are split whatever the cost.
            if (n <= std::uint32_t(maxLeafSize) && (split.axis < 0 || leafCost <= splitCost)) {
                makeLeaf();
                continue;
            }
            if (split.axis >= 0) {
                int axis = split.axis;
                float lo = centroidBox.min[axis];
                float scale = kBins / (centroidBox.max[axis] - lo);
                std::uint32_t* it = std::partition(prims, prims + n, [&](std::uint32_t p) {
                    // Must stay the same formula as in FindSahSplit, or primitives would land on
                    // other sides than the ones priced.
                    return std::min(kBins - 1, int((centroids[p][axis] - lo) * scale)) < split.bin;
                });
                mid = std::uint32_t(it - prims);
            }
        } else if (n <= std::uint32_t(maxLeafSize)) {
            makeLeaf();
            continue;
        }
        if (mid == 0 || mid == n) {
            // No useful plane (identical centroids, or too deep): halve along the widest axis.
            Vec3 e = centroidBox.max - centroidBox.min;
            int axis = (e.x >= e.y && e.x >= e.z) ? 0 : (e.y >= e.z ? 1 : 2);
            mid = n / 2;
            // Splits by position, not by value, so both halves are non-empty even when all
            // centroids coincide; n is at least 2 here.
            std::nth_element(prims, prims + mid, prims + n, [&](std::uint32_t a, std::uint32_t b) {
                return centroids[a][axis] < centroids[b][axis];
            });
        }

        // The children sit side by side, so the parent stores only the left index. A count of 0
        // marks an inner node, as leaves hold at least one primitive.
        auto left = static_cast<std::uint32_t>(bvh.nodes.size());
        bvh.nodes[task.node].first = left;
        bvh.nodes[task.node].count = 0;
        bvh.nodes.push_back({});
        bvh.nodes.push_back({});
        // The right child is pushed first so that the left one is popped, and built, first.
        tasks.push_back({left + 1, task.begin + mid, task.end, task.depth + 1});
        tasks.push_back({left, task.begin, task.begin + mid, task.depth + 1});
    }
    return bvh;
}

} // namespace fs::physics
