/*
 * Keeps bodies and their boxes in dense parallel arrays, with a tree over them that is brought up
 * to date only when a query asks. The mutators change the arrays and raise flags; Prepare settles
 * those flags in one pass, however many changes came before. Tree items are array positions, so
 * adding or removing a member forces a rebuild.
 */
#include "engine/physics/MovingSet.h"

#include <algorithm>

namespace fs::physics {

void MovingSet::Insert(std::uint32_t body, const Aabb& box, std::uint32_t layerBit)
{
    if (Contains(body)) {
        Update(body, box);
        SetLayerBit(body, layerBit);
        return;
    }
    if (body >= place.size())
        place.resize(std::size_t(body) + 1, kAbsent);
    place[body] = std::uint32_t(members.size());
    members.push_back(body);
    boxes.push_back(box);
    bits.push_back(layerBit);
    isMoved.push_back(0);
    needBuild = true;
}

void MovingSet::SetLayerBit(std::uint32_t body, std::uint32_t layerBit)
{
    if (!Contains(body) || bits[place[body]] == layerBit)
        return;
    bits[place[body]] = layerBit;
    needLayers = true;
}

void MovingSet::Update(std::uint32_t body, const Aabb& box)
{
    if (!Contains(body))
        return;
    const std::uint32_t m = place[body];
    boxes[m] = box;
    // Lists a member once however often it moves; the refit reads its latest box.
    if (!isMoved[m]) {
        isMoved[m] = 1;
        moved.push_back(m);
    }
    needRefit = true;
}

void MovingSet::Remove(std::uint32_t body)
{
    if (!Contains(body))
        return;
    std::uint32_t i = place[body];
    std::uint32_t last = std::uint32_t(members.size() - 1);
    // The last member fills the gap: removing 4 from 4, 7, 9 leaves 9, 7 and sets place[9] to 0.
    if (i != last) {
        members[i] = members[last];
        boxes[i] = boxes[last];
        bits[i] = bits[last];
        isMoved[i] = isMoved[last];
        place[members[i]] = i;
    }
    members.pop_back();
    boxes.pop_back();
    bits.pop_back();
    isMoved.pop_back();
    place[body] = kAbsent;
    needBuild = true;
}

void MovingSet::Prepare() const
{
    // With a build pending, `moved` may hold positions that Remove has reassigned or cut off, so
    // it must not be used.
    if (needRefit && !needBuild) {
        float area = tree.RefitItems(boxes, moved);
        // A built area of 100 allows growth to 401; the added 1 keeps tiny trees from rebuilding
        // constantly.
        needBuild = area > kLoosenessLimit * tree.BuiltArea() + 1.0f;
    }
    needRefit = false;
    if (needBuild) {
        tree.Build(boxes, 2);
        needBuild = false;
        needLayers = true;
        // Members came or went (and were swapped about): everything is fitted afresh.
        std::fill(isMoved.begin(), isMoved.end(), std::uint8_t(0));
    } else {
        for (std::uint32_t m : moved)
            isMoved[m] = 0;
    }
    moved.clear();
    if (needLayers) {
        tree.SetItemLayers(bits);
        needLayers = false;
    }
}

} // namespace fs::physics
