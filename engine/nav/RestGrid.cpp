/*
 * Buckets resting agents into a flat array of cells, each the head of a doubly linked list
 * threaded by slot number through one node array, so adding or removing an agent touches only its
 * neighbours in the list. Reset must size the cells first, as Insert does nothing without them.
 * Insertions also raise a shared largest reach, which TakeWithin uses to decide how many cells to
 * search before testing each agent's own reach.
 */
#include "engine/nav/RestGrid.h"

#include <algorithm>
#include <cmath>

namespace fs {

void RestGrid::Reset(float minX, float minZ, float maxX, float maxZ)
{
    // The negated comparisons also catch NaN bounds, which fall back to a single cell.
    if (!(maxX > minX) || !(maxZ > minZ) || !std::isfinite(maxX - minX) || !std::isfinite(maxZ - minZ)) {
        minX = minZ = 0;
        maxX = maxZ = kMinCell;
    }
    const float width = maxX - minX, depth = maxZ - minZ;
    // Cells grow once the area would need more than kMaxCells: 2048 by 2048 m gives 8 * 1.01 =
    // 8.08 m, so 254 by 254 cells. The 1% leaves room for rounding up.
    const float cell = std::max(kMinCell, std::sqrt(width * depth / static_cast<float>(kMaxCells)) * 1.01f);
    originX = minX;
    originZ = minZ;
    inverseCell = 1.0f / cell;
    columns = std::clamp(static_cast<int>(std::ceil(width / cell)), 1, kMaxCells);
    rows = std::clamp(static_cast<int>(std::ceil(depth / cell)), 1, kMaxCells / columns);
    heads.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), -1);
    nodes.clear();
    count = 0;
    maxReach = 0;
}

void RestGrid::Clear()
{
    std::fill(heads.begin(), heads.end(), -1);
    nodes.clear();
    count = 0;
    maxReach = 0;
}

int RestGrid::CellX(float x) const
{
    const float c = std::floor((x - originX) * inverseCell);
    // Clamped while still a float, because converting an out-of-range float to int is undefined.
    return c <= 0 ? 0 : c >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<int>(c);
}

int RestGrid::CellZ(float z) const
{
    const float c = std::floor((z - originZ) * inverseCell);
    return c <= 0 ? 0 : c >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<int>(c);
}

void RestGrid::Insert(int slot, float x, float z, float reach)
{
    if (slot < 0 || heads.empty())
        return;
    if (static_cast<std::size_t>(slot) >= nodes.size())
        nodes.resize(static_cast<std::size_t>(slot) + 1);
    Node& n = nodes[static_cast<std::size_t>(slot)];
    // A slot already in the grid is unlinked first, so it moves and is counted once.
    if (n.cell >= 0)
        Remove(slot);
    n.x = x;
    n.z = z;
    n.reach = reach;
    n.cell = CellZ(z) * columns + CellX(x);
    n.prev = -1;
    n.next = heads[static_cast<std::size_t>(n.cell)];
    if (n.next >= 0)
        nodes[static_cast<std::size_t>(n.next)].prev = slot;
    heads[static_cast<std::size_t>(n.cell)] = slot;
    // Remove never lowers this, so searches may be wider than needed but miss nobody.
    maxReach = std::max(maxReach, reach);
    ++count;
}

void RestGrid::Remove(int slot)
{
    if (!Contains(slot))
        return;
    Node& n = nodes[static_cast<std::size_t>(slot)];
    if (n.prev >= 0)
        nodes[static_cast<std::size_t>(n.prev)].next = n.next;
    else
        heads[static_cast<std::size_t>(n.cell)] = n.next;
    if (n.next >= 0)
        nodes[static_cast<std::size_t>(n.next)].prev = n.prev;
    n.cell = -1;
    n.prev = n.next = -1;
    --count;
}

bool RestGrid::Contains(int slot) const
{
    return slot >= 0 && static_cast<std::size_t>(slot) < nodes.size() &&
           nodes[static_cast<std::size_t>(slot)].cell >= 0;
}

void RestGrid::TakeWithin(float x, float z, float radius, int parity, std::vector<int>& out)
{
    if (count == 0)
        return;
    const float r = radius + maxReach;
    const int x0 = CellX(x - r), x1 = CellX(x + r);
    const int z0 = CellZ(z - r), z1 = CellZ(z + r);
    for (int cz = z0; cz <= z1; ++cz) {
        for (int cx = x0; cx <= x1; ++cx) {
            int slot = heads[static_cast<std::size_t>(cz * columns + cx)];
            while (slot >= 0) {
                const Node& n = nodes[static_cast<std::size_t>(slot)];
                // Read before Remove, which resets the node's links to -1.
                const int next = n.next;
                const float dx = n.x - x, dz = n.z - z, within = n.reach + radius;
                if ((parity < 0 || (slot & 1) == parity) && dx * dx + dz * dz < within * within) {
                    Remove(slot);
                    out.push_back(slot);
                }
                slot = next;
            }
        }
    }
}

} // namespace fs
