/*
 * Holds the static items in the leaf order of a bounding volume tree and casts rays against them.
 * Build sorts the items once, so that a leaf's range from the tree indexes them directly.
 */
#include "engine/physics/StaticTree.h"

namespace fs::physics {

void StaticTree::Build(std::vector<Item> input)
{
    std::vector<Aabb> bounds;
    bounds.reserve(input.size());
    for (const Item& item : input)
        bounds.push_back(ShapeBounds(item.shape));
    // Leaves of up to four: a room's wall segments and floor tend to share one.
    tree.Build(bounds, 4);
    items.clear();
    itemBounds.clear();
    items.reserve(input.size());
    itemBounds.reserve(input.size());
    // Item i of the input moves to its place in the leaf order, so indices from before a build no
    // longer hold.
    for (std::uint32_t i : tree.Order()) {
        items.push_back(input[i]);
        itemBounds.push_back(bounds[i]);
    }
}

void StaticTree::Clear()
{
    tree.Clear();
    items.clear();
    itemBounds.clear();
}

bool StaticTree::RayCast(const Ray& ray, float maxT, std::uint32_t mask, bool hitTriggers,
                         RayResult& result) const
{
    // Shrinks with each hit, so a later shape counts only if it is nearer. The result stays
    // untouched when nothing is hit.
    float best = maxT;
    bool found = false;
    tree.Ray(ray, best, [&](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = first; i < first + count; ++i) {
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
    });
    return found;
}

} // namespace fs::physics
