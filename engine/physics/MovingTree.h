#pragma once
/// Bounding boxes of the bodies that are not in the static tree (everything that moves, and
/// static bodies added since the last static build), in Bullet's dynamic AABB tree. Boxes are
/// kept a little fat so that small moves do not restructure the tree.

#include "engine/physics/Bvh.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstdint>

namespace fs::physics {

class MovingTree
{
public:
    using Leaf = btDbvtNode*;

    MovingTree() = default;
    MovingTree(const MovingTree&) = delete;
    MovingTree& operator=(const MovingTree&) = delete;

    Leaf Insert(std::uint32_t body, const Aabb& box);
    /// `motion` (metres) stretches the box ahead of a moving body.
    void Update(Leaf leaf, const Aabb& box, Vec3 motion = Vec3(0));
    void Remove(Leaf leaf);
    bool Empty() const { return tree.m_root == nullptr; }

    /// Calls visit(body) for every leaf whose box touches `box`.
    template <class Visit> void QueryBox(const Aabb& box, Visit&& visit) const
    {
        if (!tree.m_root)
            return;
        struct Policy : btDbvt::ICollide
        {
            Visit& visit;
            explicit Policy(Visit& v) : visit(v) {}
            void Process(const btDbvtNode* leaf) override { visit(BodyOf(leaf)); }
        } policy(visit);
        btDbvtVolume volume = btDbvtVolume::FromMM(ToBt(box.min), ToBt(box.max));
        tree.collideTVNoStackAlloc(tree.m_root, volume, boxStack, policy);
    }

    /// Calls visit(body) for every leaf whose box a box of `halfExtents` touches while it sweeps
    /// from `origin` along `unitDir` for `length` metres (zero extents: a ray).
    template <class Visit>
    void QuerySweep(Vec3 origin, Vec3 unitDir, float length, Vec3 halfExtents, Visit&& visit) const
    {
        if (!tree.m_root)
            return;
        struct Policy : btDbvt::ICollide
        {
            Visit& visit;
            explicit Policy(Visit& v) : visit(v) {}
            void Process(const btDbvtNode* leaf) override { visit(BodyOf(leaf)); }
        } policy(visit);
        btVector3 from = ToBt(origin);
        btVector3 dir = ToBt(unitDir);
        btVector3 inv;
        for (int i = 0; i < 3; ++i)
            inv[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
        unsigned signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
        tree.rayTestInternal(tree.m_root, from, from + dir * length, inv, signs, length, ToBt(-halfExtents),
                             ToBt(halfExtents), rayStack, policy);
    }

private:
    static btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
    static std::uint32_t BodyOf(const btDbvtNode* leaf)
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(leaf->data));
    }

    mutable btDbvt tree;
    mutable btAlignedObjectArray<const btDbvtNode*> rayStack;
    mutable btNodeStack boxStack;
};

} // namespace fs::physics
