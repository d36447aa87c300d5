#pragma once
/// The static level in one BVH made for queries: boxes (most of them axis aligned), spheres,
/// capsules and triangle meshes of Static bodies, tested exactly in the leaves. Built in one go;
/// bodies that leave it afterwards are switched off in place until the next build.

#include "engine/physics/WideBvh.h"

#include <span>
#include <vector>

namespace fs::physics {

class StaticTree
{
public:
    struct Item
    {
        PlacedShape shape;
        std::uint32_t body = 0; ///< slot of the owning body
        std::uint32_t layerBit = 1;
        bool trigger = false;
        bool active = true;
    };

    struct RayResult
    {
        std::uint32_t item = 0;
        SurfaceHit hit;
    };

    /// Replaces the contents; the items are reordered (see Items()).
    void Build(std::vector<Item> items);
    void Clear();
    std::span<const Item> Items() const { return items; }
    void SetActive(std::uint32_t item, bool active) { items[item].active = active; }
    void SetLayerBit(std::uint32_t item, std::uint32_t bit) { items[item].layerBit = bit; }

    /// Nearest active item hit within maxT on the mask.
    bool RayCast(const Ray& ray, float maxT, std::uint32_t mask, bool hitTriggers, RayResult& result) const;

    /// Calls visit(itemIndex) for every item (active or not) whose box touches the sphere; the
    /// caller filters and runs the exact test.
    template <class Visit> void QuerySphere(Vec3 centre, float radius, Visit&& visit) const
    {
        float r2 = radius * radius;
        tree.Sphere(centre, radius, [&](std::uint32_t first, std::uint32_t count) {
            for (std::uint32_t i = first; i < first + count; ++i)
                if (DistanceSqToBox(centre, itemBounds[i].min, itemBounds[i].max) <= r2)
                    visit(i);
        });
    }

    /// Calls visit(itemIndex, entry) for every item whose box a box of `halfExtents` touches
    /// while it sweeps from `origin` along `delta`; `entry` is the distance swept before it does.
    template <class Visit> void QuerySweptBox(Vec3 origin, Vec3 delta, Vec3 halfExtents, Visit&& visit) const
    {
        float length = glm::length(delta);
        Ray ray = Ray::Make(origin, length > 0 ? delta / length : Vec3(0, 1, 0));
        tree.SweptBox(ray, length, halfExtents, [&](std::uint32_t first, std::uint32_t count) {
            for (std::uint32_t i = first; i < first + count; ++i) {
                float entry = RayBoxEntry(ray, itemBounds[i].min - halfExtents,
                                          itemBounds[i].max + halfExtents, length);
                if (entry != kInfinity)
                    visit(i, entry);
            }
        });
    }

private:
    WideBvh tree;
    std::vector<Item> items;      // in leaf order
    std::vector<Aabb> itemBounds; // parallel to items
};

} // namespace fs::physics
