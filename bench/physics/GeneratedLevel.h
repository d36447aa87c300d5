#pragma once
// A generated level like the game's: 8 x 8 rooms joined by doorways, about 2,000 boxes
// (floors, ceilings, walls with doorways, pillars, crates some of them turned, stairs, ramps).

#include "engine/core/Math.h"

#include <vector>

namespace fs::bench {

struct LevelBox
{
    Vec3 centre;
    Vec3 size;
    Quat rotation = Identity();
};

struct GeneratedLevel
{
    static constexpr int kRooms = 8;
    static constexpr float kRoomSize = 12;
    static constexpr float kWallHeight = 4;

    std::vector<LevelBox> boxes;
    std::vector<Vec3> roomCentres; ///< floor level, middle of each room

    static GeneratedLevel Make(unsigned seed);
};

} // namespace fs::bench
