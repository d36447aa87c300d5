#pragma once
/// A four-wide BVH: each node holds the boxes of up to four children side by side, so that one
/// SSE pass tests all four against a ray or a sphere. Built by collapsing a binary SAH tree;
/// can be refitted in place when its items move.

#include "engine/physics/Bvh.h"
#include "engine/physics/Geometry.h"

#include <array>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fs::physics {

struct alignas(64) WideNode
{
    float minX[4], minY[4], minZ[4];
    float maxX[4], maxY[4], maxZ[4];
    std::uint32_t child[4]; ///< node index, or the first position in Order() for a leaf
    std::uint8_t count[4];  ///< 0: child is a node; else a leaf of that many items
    std::uint8_t lanes;     ///< children in use, 1..4
};

class WideBvh
{
public:
    /// Builds over the given item bounds (each non-empty), at most `maxLeafSize` items a leaf.
    void Build(std::span<const Aabb> bounds, int maxLeafSize);
    /// Recomputes every box from the items' new bounds (indexed as at Build); same topology.
    /// Returns the summed half surface area of all child boxes, a measure of the tree's quality.
    float Refit(std::span<const Aabb> bounds);
    /// Refit after only `items` (indices into `bounds`) changed: the nodes above them alone.
    float RefitItems(std::span<const Aabb> bounds, std::span<const std::uint32_t> items);
    /// The same measure, as built.
    float BuiltArea() const { return builtArea; }
    void Clear();
    bool Empty() const { return nodes.empty(); }
    /// Item indices in leaf order; leaves name ranges of it.
    std::span<const std::uint32_t> Order() const { return order; }

    /// Visits leaves the ray enters before `best`, nearest first: leaf(first, count) may lower `best`.
    /// With layers given (SetItemLayers), subtrees holding no item on `layerMask` are skipped.
    template <class Leaf>
    void Ray(const physics::Ray& ray, float& best, Leaf&& leaf, std::uint32_t layerMask = 0xFFFFFFFFu) const;
    /// The layer bits of the items (indexed as at Build), summed up per child so that rays can skip
    /// what their mask excludes. Call again after Build or when a bit changes.
    void SetItemLayers(std::span<const std::uint32_t> itemBits);
    /// Visits leaves whose box is within `radius` of `centre`: visit(first, count).
    template <class Visit> void Sphere(Vec3 centre, float radius, Visit&& visit) const;
    /// Visits leaves whose box a box of `halfExtents` touches sweeping along the ray for
    /// `length` metres (zero length: whose box holds the ray's origin, extents added).
    template <class Visit>
    void SweptBox(const physics::Ray& ray, float length, Vec3 halfExtents, Visit&& visit) const;

private:
    /// Lane mask of the children whose box the (inflated) ray enters within maxT, and the entry
    /// distances.
    static int RayLanes(const WideNode& n, const physics::Ray& ray, Vec3 grow, float maxT, float t[4]);
    static int SphereLanes(const WideNode& n, Vec3 centre, float radius);
    std::uint32_t Collapse(const Bvh& bvh, std::uint32_t binary);
    /// Refits one node from its children (or items) and returns its lanes' total half area.
    float RefitNode(std::uint32_t node, std::span<const Aabb> bounds);

    std::vector<WideNode> nodes; // children always after their parents
    std::vector<std::uint32_t> order;
    /// Per node, the layer bits under each child; empty when no layers were given.
    std::vector<std::array<std::uint32_t, 4>> laneLayers;
    float builtArea = 0;
    // For refits of a few items: each node's parent (the root's is kNoNode), the node holding
    // each item, each node's lanes' half area as last fitted, and their sum.
    static constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
    std::vector<std::uint32_t> parent;
    std::vector<std::uint32_t> itemNode;
    std::vector<float> nodeArea;
    float area = 0;
    std::vector<std::uint32_t> dirtyNodes;
    std::vector<std::uint8_t> dirtyMark;
};

inline int WideBvh::RayLanes(const WideNode& n, const physics::Ray& ray, Vec3 grow, float maxT, float t[4])
{
#if defined(__SSE2__)
    __m128 gx = _mm_set1_ps(grow.x), gy = _mm_set1_ps(grow.y), gz = _mm_set1_ps(grow.z);
    __m128 ox = _mm_set1_ps(ray.origin.x), oy = _mm_set1_ps(ray.origin.y), oz = _mm_set1_ps(ray.origin.z);
    __m128 ix = _mm_set1_ps(ray.invDir.x), iy = _mm_set1_ps(ray.invDir.y), iz = _mm_set1_ps(ray.invDir.z);
    __m128 x1 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_load_ps(n.minX), gx), ox), ix);
    __m128 x2 = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_load_ps(n.maxX), gx), ox), ix);
    __m128 y1 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_load_ps(n.minY), gy), oy), iy);
    __m128 y2 = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_load_ps(n.maxY), gy), oy), iy);
    __m128 z1 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_load_ps(n.minZ), gz), oz), iz);
    __m128 z2 = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_load_ps(n.maxZ), gz), oz), iz);
    __m128 enter = _mm_max_ps(_mm_max_ps(_mm_min_ps(x1, x2), _mm_min_ps(y1, y2)),
                              _mm_max_ps(_mm_min_ps(z1, z2), _mm_setzero_ps()));
    __m128 exit = _mm_min_ps(_mm_min_ps(_mm_max_ps(x1, x2), _mm_max_ps(y1, y2)),
                             _mm_min_ps(_mm_max_ps(z1, z2), _mm_set1_ps(maxT)));
    _mm_storeu_ps(t, enter);
    return _mm_movemask_ps(_mm_cmple_ps(enter, exit)) & ((1 << n.lanes) - 1);
#else
    int mask = 0;
    for (int i = 0; i < n.lanes; ++i) {
        Vec3 mn(n.minX[i], n.minY[i], n.minZ[i]), mx(n.maxX[i], n.maxY[i], n.maxZ[i]);
        t[i] = RayBoxEntry(ray, mn - grow, mx + grow, maxT);
        if (t[i] != kInfinity)
            mask |= 1 << i;
    }
    return mask;
#endif
}

inline int WideBvh::SphereLanes(const WideNode& n, Vec3 c, float radius)
{
#if defined(__SSE2__)
    __m128 cx = _mm_set1_ps(c.x), cy = _mm_set1_ps(c.y), cz = _mm_set1_ps(c.z);
    __m128 dx = _mm_sub_ps(cx, _mm_min_ps(_mm_max_ps(cx, _mm_load_ps(n.minX)), _mm_load_ps(n.maxX)));
    __m128 dy = _mm_sub_ps(cy, _mm_min_ps(_mm_max_ps(cy, _mm_load_ps(n.minY)), _mm_load_ps(n.maxY)));
    __m128 dz = _mm_sub_ps(cz, _mm_min_ps(_mm_max_ps(cz, _mm_load_ps(n.minZ)), _mm_load_ps(n.maxZ)));
    __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    return _mm_movemask_ps(_mm_cmple_ps(d2, _mm_set1_ps(radius * radius))) & ((1 << n.lanes) - 1);
#else
    int mask = 0;
    for (int i = 0; i < n.lanes; ++i)
        if (DistanceSqToBox(c, {n.minX[i], n.minY[i], n.minZ[i]}, {n.maxX[i], n.maxY[i], n.maxZ[i]}) <=
            radius * radius)
            mask |= 1 << i;
    return mask;
#endif
}

template <class Leaf>
void WideBvh::Ray(const physics::Ray& ray, float& best, Leaf&& leaf, std::uint32_t layerMask) const
{
    if (nodes.empty())
        return;
    struct Entry
    {
        std::uint32_t child;
        std::uint32_t count;
        float t;
    };
    // Each of at most 32 levels leaves up to three siblings behind.
    Entry stack[4 * kMaxBvhDepth];
    int depth = 0;
    stack[depth++] = {0, 0, 0};
    while (depth > 0) {
        Entry e = stack[--depth];
        if (e.t > best)
            continue;
        if (e.count > 0) {
            leaf(e.child, e.count);
            continue;
        }
        const WideNode& n = nodes[e.child];
        float t[4];
        int mask = RayLanes(n, ray, Vec3(0), best, t);
        if (mask && layerMask != 0xFFFFFFFFu && !laneLayers.empty()) {
            const auto& layers = laneLayers[e.child];
            for (int i = 0; i < 4; ++i)
                if (!(layers[i] & layerMask))
                    mask &= ~(1 << i);
        }
        if (!mask)
            continue;
        // Push the hits farthest first, so that the nearest is visited next.
        Entry hits[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            if (!(mask & (1 << i)))
                continue;
            Entry h{n.child[i], n.count[i], t[i]};
            int j = count++;
            while (j > 0 && hits[j - 1].t < h.t) {
                hits[j] = hits[j - 1];
                --j;
            }
            hits[j] = h;
        }
        for (int i = 0; i < count; ++i)
            stack[depth++] = hits[i];
    }
}

template <class Visit> void WideBvh::Sphere(Vec3 centre, float radius, Visit&& visit) const
{
    if (nodes.empty())
        return;
    std::uint32_t stack[4 * kMaxBvhDepth];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const WideNode& n = nodes[stack[--depth]];
        int mask = SphereLanes(n, centre, radius);
        for (int i = 0; i < 4; ++i) {
            if (!(mask & (1 << i)))
                continue;
            if (n.count[i] > 0)
                visit(n.child[i], std::uint32_t(n.count[i]));
            else
                stack[depth++] = n.child[i];
        }
    }
}

template <class Visit>
void WideBvh::SweptBox(const physics::Ray& ray, float length, Vec3 halfExtents, Visit&& visit) const
{
    if (nodes.empty())
        return;
    std::uint32_t stack[4 * kMaxBvhDepth];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const WideNode& n = nodes[stack[--depth]];
        float t[4];
        int mask = RayLanes(n, ray, halfExtents, length, t);
        for (int i = 0; i < 4; ++i) {
            if (!(mask & (1 << i)))
                continue;
            if (n.count[i] > 0)
                visit(n.child[i], std::uint32_t(n.count[i]));
            else
                stack[depth++] = n.child[i];
        }
    }
}

} // namespace fs::physics
