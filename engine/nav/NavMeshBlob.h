#pragma once
/// The serialised navigation mesh: a small header, then the Detour tiles one after the other.
///
///   "FSNM"  u32 version  u32 tileCount  f32 origin[3]  f32 tileWidth  f32 tileHeight
///   tileCount x { u32 size, size bytes of Detour tile data, zero padding to 4 bytes }
///
/// Detour reads tile data by trusting the counts in it, so Read checks every tile whole before
/// anything is handed to Detour: sizes, every index and range, finite coordinates, the bounding
/// volume tree's jumps, neighbour links that agree both ways, and convex polygons.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fs {

class NavMeshBlob
{
public:
    static constexpr std::uint32_t kVersion = 1;
    static constexpr int kMaxTiles = 4096;

    struct Tile
    {
        const std::uint8_t* data = nullptr; ///< points into the buffer given to Read
        std::size_t size = 0;
        int polygonCount = 0;
    };

    struct Contents
    {
        float origin[3] = {};
        float tileWidth = 0;
        float tileHeight = 0;
        int maxTilePolygons = 0;
        int polygonCount = 0;
        std::vector<Tile> tiles;
    };

    static std::vector<std::uint8_t> Write(const float origin[3], float tileWidth, float tileHeight,
                                           const std::vector<std::vector<std::uint8_t>>& tiles);

    /// Parses and checks a whole mesh; nullopt with `error` set when anything is wrong with it.
    static std::optional<Contents> Read(const std::uint8_t* bytes, std::size_t size, std::string* error);

    /// Checks one Detour tile; returns its polygon count, or -1 with `error` set.
    static int CheckTile(const std::uint8_t* data, std::size_t size, std::string* error);
};

} // namespace fs
