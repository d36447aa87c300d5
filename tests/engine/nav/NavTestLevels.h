#pragma once
/// Small box levels for the navigation tests, and helpers to step a world and watch the log.

#include "engine/core/Log.h"
#include "engine/nav/Navigation.h"

#include <string>
#include <vector>

namespace fs::navtest {

/// A 20 x 20 m floor (top at y = 0) from -10 to 10 on x and z.
NavGeometry Floor(float halfSize = 10.0f);

/// The floor with a 3 m wall along z = 0 from x = -10 to x = 6: the only way from z < 0 to z > 0
/// is the 4 m gap at the east end (x from 6 to 10).
NavGeometry WalledFloor();

/// A 10 x 10 m floor around the origin and, 6 m east of its edge, a 4 x 4 m island centred on
/// (13, 0, 0) with no way across.
NavGeometry FloorAndIsland();

/// The floor with a raised 6 x 6 m platform of `height` metres in its north-east quarter
/// (centre (5, height, 5)).
NavGeometry FloorWithPlatform(float height);

/// `nx` x `nz` square rooms of `size` metres (x from 0, z from 0) with 3 m walls and 1.6 m doorways.
/// Serpentine: every room of a row opens to the next, and each row to the next one only at
/// alternate ends, so the way from the first room to the last passes through every room.
/// Otherwise every wall between two rooms has a doorway.
NavGeometry Rooms(int nx, int nz, float size, bool serpentine);

/// Builds `geometry` and loads it into `world`; fails the test on error.
void Load(NavWorld& world, const NavGeometry& geometry, const NavBuildSettings& settings = {});

/// One frame at 60 frames a second, seconds.
inline constexpr float kFrame = 1.0f / 60.0f;

/// Steps `world` `frames` times at 60 frames a second.
void Step(NavWorld& world, int frames);

/// Steps until the agent has stood still for a moment or `seconds` have passed.
void RunUntilSettled(NavWorld& world, NavAgentId agent, float seconds);

/// Distance across the floor, heights left out.
float FlatDistance(Vec3 a, Vec3 b);

/// Collects warning lines while it lives and silences the log's echo.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> warnings;
    std::vector<std::string> infos;
    int CountContaining(const std::string& text) const;
};

} // namespace fs::navtest
