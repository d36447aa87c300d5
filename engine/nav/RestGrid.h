#pragma once
/// Where the resting agents of a NavWorld stand, in square cells over the mesh, so that an agent on
/// the move finds the resting ones near it without looking at the others.
///
/// Each resting agent is kept with its reach: how near (metres, plus the mover's own radius) a
/// mover has to come to wake it. Cells are at least kMinCell metres wide and at most kMaxCells
/// in all; points beyond the bounds count in the border cells.

#include <vector>

namespace fs {

class RestGrid
{
public:
    static constexpr float kMinCell = 4.0f; ///< metres
    static constexpr int kMaxCells = 1 << 16;

    /// Empties the grid and covers the rectangle from (minX, minZ) to (maxX, maxZ), metres.
    void Reset(float minX, float minZ, float maxX, float maxZ);
    /// Empties the grid; the cells stay.
    void Clear();

    /// Adds `slot` (>= 0, not in the grid yet) standing at (x, z) with `reach` metres (>= 0).
    void Insert(int slot, float x, float z, float reach);
    /// Takes `slot` out; nothing happens when it is not in.
    void Remove(int slot);
    bool Contains(int slot) const;
    bool Empty() const { return count == 0; }

    /// Takes out every agent that a mover of `radius` metres at (x, z) comes within reach of, and
    /// appends their slots to `out`; with `parity` 0 or 1 only the slots of that parity, -1 all.
    void TakeWithin(float x, float z, float radius, int parity, std::vector<int>& out);

private:
    struct Node
    {
        float x = 0, z = 0, reach = 0;
        int cell = -1; // -1: not in the grid
        int prev = -1, next = -1;
    };
    int CellX(float x) const;
    int CellZ(float z) const;

    std::vector<Node> nodes; // by slot
    std::vector<int> heads;  // first slot in each cell, -1 when empty
    float originX = 0, originZ = 0;
    float inverseCell = 1.0f / kMinCell;
    int columns = 1, rows = 1;
    int count = 0;
    float maxReach = 0;
};

} // namespace fs
