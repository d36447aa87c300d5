#pragma once
/// Builds one tile of a tiled navigation mesh with Recast: voxelise the triangles that touch the
/// tile (plus a border so that tiles meet cleanly), keep what agents can stand on, erode it by the
/// agent radius, cut it into regions and polygons, and pack it as a Detour tile.
///
/// A TileBuilder only reads the level data it is given, so one instance serves several threads,
/// each with its own BuildContext.

#include "engine/nav/BuildContext.h"
#include "engine/nav/Navigation.h"

#include <Recast.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fs {

/// Polygons under a gate have their own area, and carry kShutFlag while the gate is shut; every
/// walkable polygon carries kWalkFlag.
inline constexpr unsigned char kGateArea = 2;
inline constexpr unsigned short kWalkFlag = 1;
inline constexpr unsigned short kShutFlag = 2;

/// The level as every tile sees it.
struct TileLevel
{
    const float* vertices = nullptr; ///< x, y, z per vertex
    int vertexCount = 0;
    const std::uint32_t* indices = nullptr; ///< three per triangle
    const unsigned char* areas = nullptr;   ///< Recast area per triangle (RC_WALKABLE_AREA or RC_NULL_AREA)
    const NavGate* gates = nullptr;         ///< doorways marked with kGateArea
    int gateCount = 0;
    float boundsMin[3] = {};
    float boundsMax[3] = {};
};

struct TileOutput
{
    std::vector<std::uint8_t> data; ///< Detour tile data; empty when the tile has no polygons
    int polygonCount = 0;
    std::string error; ///< "" unless the tile could not be built
};

class TileBuilder
{
public:
    /// `config` holds every cell-unit setting (cs, ch, walkable*, tileSize, borderSize, ...);
    /// its width, height and bounds are set per tile.
    TileBuilder(const rcConfig& config, const TileLevel& level, float walkableHeight, float walkableRadius,
                float walkableClimb);

    /// Builds tile (tx, ty) from the listed triangles (indices into the level's triangles).
    TileOutput Build(BuildContext& context, int tx, int ty, const std::uint32_t* triangles,
                     std::size_t triangleCount) const;

private:
    rcConfig config;
    TileLevel level;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
};

} // namespace fs
