#include "engine/physics/MovingTree.h"

namespace fs::physics {

namespace {
// Slack around each box so that small moves stay inside it.
constexpr float kFatMargin = 0.05f;
} // namespace

MovingTree::Leaf MovingTree::Insert(std::uint32_t body, const Aabb& box)
{
    btDbvtVolume volume =
        btDbvtVolume::FromMM(ToBt(box.min - Vec3(kFatMargin)), ToBt(box.max + Vec3(kFatMargin)));
    return tree.insert(volume, reinterpret_cast<void*>(static_cast<std::uintptr_t>(body)));
}

void MovingTree::Update(Leaf leaf, const Aabb& box, Vec3 motion)
{
    btDbvtVolume volume = btDbvtVolume::FromMM(ToBt(box.min), ToBt(box.max));
    // Bullet's update keeps the leaf when the new box still fits in the fat one.
    tree.update(leaf, volume, ToBt(motion), kFatMargin);
}

void MovingTree::Remove(Leaf leaf)
{
    tree.remove(leaf);
}

} // namespace fs::physics
