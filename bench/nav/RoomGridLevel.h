#pragma once
/// A generated level for the navigation benchmarks: a grid of square rooms joined by doorways,
/// every face of every box cut into small quads so the triangle count is what a detailed level
/// has.

#include "engine/nav/Navigation.h"

#include <cstddef>
#include <vector>

namespace fs::navbench {

struct RoomGrid
{
    NavGeometry geometry;
    std::vector<Vec3> roomCentres; ///< on the floor (y = 0)
    float roomSize = 0;            ///< metres, inside the walls
};

/// `roomsX` x `roomsZ` rooms of 10 x 10 m with 3 m walls 0.3 m thick and a 1.6 m doorway in the
/// middle of every wall between two rooms; faces tessellated to about `targetTriangles` in all.
RoomGrid MakeRoomGrid(int roomsX, int roomsZ, std::size_t targetTriangles);

/// The game's first level (content/scenes/level1.json): its map grid as the game expands it.
RoomGrid MakeDemoLevel();

} // namespace fs::navbench
