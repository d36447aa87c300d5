#include "engine/physics/StaticTree.h"

namespace fs::physics {

void StaticTree::Build(std::vector<Item> input)
{
    std::vector<Aabb> bounds;
    bounds.reserve(input.size());
    for (const Item& item : input)
        bounds.push_back(ShapeBounds(item.shape));
    // Leaves of up to four: a room's wall segments and floor tend to share one.
    Bvh bvh = BuildBvh(bounds, 4);
    nodes = std::move(bvh.nodes);
    items.clear();
    itemBounds.clear();
    items.reserve(input.size());
    itemBounds.reserve(input.size());
    for (std::uint32_t i : bvh.order) {
        items.push_back(input[i]);
        itemBounds.push_back(bounds[i]);
    }
}

void StaticTree::Clear()
{
    nodes.clear();
    items.clear();
    itemBounds.clear();
}

bool StaticTree::RayCast(const Ray& ray, float maxT, std::uint32_t mask, bool hitTriggers,
                         RayResult& result) const
{
    if (nodes.empty())
        return false;
    std::uint32_t stack[kMaxBvhDepth];
    int depth = 0;
    float best = maxT;
    bool found = false;
    const BvhNode* node = &nodes[0];
    if (RayBoxEntry(ray, node->min, node->max, best) == kInfinity)
        return false;
    for (;;) {
        if (node->count > 0) {
            for (std::uint32_t i = node->first; i < node->first + node->count; ++i) {
                const Item& item = items[i];
                if (!item.active || !(item.layerBit & mask) || (item.trigger && !hitTriggers))
                    continue;
                SurfaceHit hit;
                if (RayShape(ray, item.shape, best, hit)) {
                    best = hit.t;
                    result.item = i;
                    result.hit = hit;
                    found = true;
                }
            }
        } else {
            const BvhNode* a = &nodes[node->first];
            const BvhNode* b = a + 1;
            float ta = RayBoxEntry(ray, a->min, a->max, best);
            float tb = RayBoxEntry(ray, b->min, b->max, best);
            if (ta > tb) {
                std::swap(ta, tb);
                std::swap(a, b);
            }
            if (ta != kInfinity) {
                if (tb != kInfinity)
                    stack[depth++] = std::uint32_t(b - nodes.data());
                node = a;
                continue;
            }
        }
        // Pop the next node that can still hold a nearer hit.
        for (;;) {
            if (depth == 0)
                return found;
            node = &nodes[stack[--depth]];
            if (RayBoxEntry(ray, node->min, node->max, best) != kInfinity)
                break;
        }
    }
}

} // namespace fs::physics
