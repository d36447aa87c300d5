#pragma once
/// The boxes of the bodies that are not in the static tree: everything that moves, and static
/// bodies added since the static tree was last built. A four-wide BVH over them is refitted
/// when they move and rebuilt when bodies come or go (or it has been refitted for a while),
/// lazily, just before the next query.

#include "engine/physics/WideBvh.h"

#include <vector>

namespace fs::physics {

class MovingSet
{
public:
    /// `layerBit`: 1 << the body's layer, so that ray casts can skip layers they do not ask for.
    void Insert(std::uint32_t body, const Aabb& box, std::uint32_t layerBit = 0xFFFFFFFFu);
    void SetLayerBit(std::uint32_t body, std::uint32_t layerBit);
    void Update(std::uint32_t body, const Aabb& box);
    void Remove(std::uint32_t body);
    bool Contains(std::uint32_t body) const { return body < place.size() && place[body] != kAbsent; }
    std::size_t Size() const { return members.size(); }

    /// Calls visit(body) for every member whose box touches `box`.
    template <class Visit> void QueryBox(const Aabb& box, Visit&& visit) const
    {
        Prepare();
        Vec3 centre = box.Centre();
        Ray ray = Ray::Make(centre, Vec3(0, 1, 0));
        Vec3 half = (box.max - box.min) * 0.5f;
        tree.SweptBox(ray, 0, half, [&](std::uint32_t first, std::uint32_t count) {
            for (std::uint32_t i = first; i < first + count; ++i) {
                std::uint32_t m = tree.Order()[i];
                if (boxes[m].Overlaps(box))
                    visit(members[m]);
            }
        });
    }

    /// Calls visit(body) for every member whose box a box of `halfExtents` touches sweeping
    /// along the ray for `length` metres.
    template <class Visit>
    void QuerySweep(const Ray& ray, float length, Vec3 halfExtents, Visit&& visit) const
    {
        Prepare();
        tree.SweptBox(ray, length, halfExtents, [&](std::uint32_t first, std::uint32_t count) {
            for (std::uint32_t i = first; i < first + count; ++i) {
                std::uint32_t m = tree.Order()[i];
                if (RayBoxEntry(ray, boxes[m].min - halfExtents, boxes[m].max + halfExtents, length) !=
                    kInfinity)
                    visit(members[m]);
            }
        });
    }

    /// Nearest first along the ray, skipping members on layers outside `layerMask`; visit(body)
    /// may lower `best`.
    template <class Visit>
    void QueryRay(const Ray& ray, float& best, Visit&& visit, std::uint32_t layerMask = 0xFFFFFFFFu) const
    {
        Prepare();
        tree.Ray(
            ray, best,
            [&](std::uint32_t first, std::uint32_t count) {
                for (std::uint32_t i = first; i < first + count; ++i) {
                    std::uint32_t m = tree.Order()[i];
                    if ((bits[m] & layerMask) &&
                        RayBoxEntry(ray, boxes[m].min, boxes[m].max, best) != kInfinity)
                        visit(members[m]);
                }
            },
            layerMask);
    }

private:
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;
    // A refitted tree loosens as its bodies scatter; it is rebuilt once its boxes have grown
    // this much over the built ones.
    static constexpr float kLoosenessLimit = 4.0f;

    void Prepare() const;

    std::vector<std::uint32_t> members;        // body slots
    std::vector<Aabb> boxes;                   // parallel to members
    std::vector<std::uint32_t> bits;           // parallel to members: layer bits
    std::vector<std::uint32_t> place;          // by body slot: index in members, or kAbsent
    mutable std::vector<std::uint32_t> moved;  // members whose boxes changed since the last fit
    mutable std::vector<std::uint8_t> isMoved; // parallel to members
    mutable WideBvh tree;
    mutable bool needBuild = false;
    mutable bool needRefit = false;
    mutable bool needLayers = false;
};

} // namespace fs::physics
