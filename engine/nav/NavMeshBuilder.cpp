/*
 * Turns a level's triangles into a serialised navigation mesh and keeps the result in a cache file
 * per level. BuildCached hashes geometry and settings into a key, takes the stored mesh if key and
 * contents check out, and otherwise runs Build and saves what it made. Build marks the triangles
 * flat enough to stand on, lays a tile grid over the level, lists the triangles touching each
 * tile, has TileBuilder make the tiles on several threads and packs them in grid order. The
 * threads share read-only input and write to separate output slots, so an atomic counter is all
 * that coordinates them.
 */
#include "engine/core/Log.h"
#include "engine/nav/BuildContext.h"
#include "engine/nav/ContentHash.h"
#include "engine/nav/LibraryChecks.h"
#include "engine/nav/NavMeshBlob.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/nav/Navigation.h"
#include "engine/nav/TileBuilder.h"

#include <DetourNavMesh.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

namespace fs {

namespace {
// Bump when the pipeline or its fixed parameters change, so old cache files are rebuilt.
constexpr std::uint64_t kBuilderVersion = 2; // 2: gates
// Cells per tile side (25.6 m at the default cell size): small enough to spread over threads
// and keep each Recast pass in cache, large enough that few paths cross tile borders.
constexpr int kTileCells = 128;
// Triangle-in-tile entries at most (4 bytes each).
constexpr std::uint64_t kMaxTileTriangleEntries = std::uint64_t{64} << 20;
// Detour packs tile and polygon numbers into 22 bits of a 32-bit polygon reference.
constexpr int kReferenceBits = 22;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Smallest number of bits that can number n different things: 1 gives 0, 5 gives 3, 4096 gives 12.
// n must not exceed 2^31, or the shift would reach the width of the type.
int BitsFor(unsigned int n)
{
    int bits = 0;
    while ((1u << bits) < n)
        ++bits;
    return bits;
}

// The mesh and the counts keep their defaults; a failed result carries just the message and the
// time spent so far.
NavBuildResult Failure(std::string error, Clock::time_point start)
{
    NavBuildResult r;
    r.error = std::move(error);
    r.milliseconds = MillisecondsSince(start);
    return r;
}
} // namespace

// hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
// thread and stops the default at four.
NavMeshBuilder::NavMeshBuilder(const NavBuildSettings& settings)
    : settings(settings),
      threadCount(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)))
{
    InstallLibraryChecks();
}

// An explicit count may go above the default limit of four, up to 8. Zero and negative counts
// become 1, the calling thread that Build uses as a worker anyway.
void NavMeshBuilder::SetThreadCount(int threads)
{
    threadCount = std::clamp(threads, 1, 8);
}

// Covers the inputs that shape the mesh; a new setting or geometry field must be added here, or a
// cache file made before it changed would still match. The thread count is left out because Build
// stores tiles by grid index, whichever thread makes them.
std::uint64_t NavMeshBuilder::CacheKey(const NavGeometry& geometry) const
{
    ContentHash h;
    h.AddU64(kBuilderVersion);
    h.AddU64(NavMeshBlob::kVersion);
    h.AddU64(static_cast<std::uint64_t>(kTileCells));
    for (float v : {settings.agentRadius, settings.agentHeight, settings.stepHeight, settings.maxSlope,
                    settings.cellSize, settings.cellHeight})
        h.AddFloat(v);
    // Each array is preceded by its length, so elements moving from the end of one array to the
    // start of the next cannot give the same byte stream.
    h.AddU64(geometry.vertices.size());
    h.Add(geometry.vertices.data(), geometry.vertices.size() * sizeof(Vec3));
    h.AddU64(geometry.indices.size());
    h.Add(geometry.indices.data(), geometry.indices.size() * sizeof(std::uint32_t));
    h.AddU64(geometry.areas.size());
    h.Add(geometry.areas.data(), geometry.areas.size() * sizeof(NavArea));
    h.AddU64(geometry.gates.size());
    for (const NavGate& g : geometry.gates) {
        for (int k = 0; k < 3; ++k)
            h.AddFloat(g.center[k]);
        for (int k = 0; k < 3; ++k)
            h.AddFloat(g.size[k]);
        for (int k = 0; k < 4; ++k)
            h.AddFloat(g.rotation[k]);
    }
    return h.Value();
}

// Bytes other than ASCII letters, digits, '-' and '_' become '_', so a level name cannot add
// directories to the path: "caves/part 1" gives "caves_part_1.navmesh". Two names may end up with
// the same file; the key stored in it then leads to a rebuild instead of the other level's mesh.
std::string NavMeshBuilder::CachePath(const std::string& cacheDir, std::string_view levelName)
{
    std::string name;
    for (char c : levelName) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        name += plain ? c : '_';
    }
    if (name.empty())
        name = "_";
    if (name.size() > 100)
        name.resize(100);
    return cacheDir + "/" + name + ".navmesh";
}

// Works without the cache. A level with nothing to stand on is a success with an empty mesh, not
// an error.
NavBuildResult NavMeshBuilder::Build(const NavGeometry& geometry) const
{
    const auto start = Clock::now();
    // Both checks come first because the code below divides by the cell sizes and follows the
    // vertex indices without testing them again.
    if (std::string e = settings.Check(); !e.empty())
        return Failure("nav: bad build settings: " + e, start);
    if (std::string e = geometry.Check(); !e.empty())
        return Failure("nav: bad level geometry: " + e, start);

    const std::size_t triCount = geometry.TriangleCount();
    // Relies on Vec3 being three packed floats, the layout Recast expects for vertices.
    const auto* verts = reinterpret_cast<const float*>(geometry.vertices.data());

    // Which triangles can be stood on, and the bounds of everything.
    std::vector<unsigned char> areas(triCount, RC_NULL_AREA);
    // A triangle is flat enough when its unit normal's y exceeds the cosine of the steepest slope:
    // at 45 degrees the limit is about 0.707, so a 30 degree ramp (0.866) passes and a 60 degree
    // one (0.5) does not.
    const float minUp = Cos(settings.maxSlope * kDegToRad);
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    bool anyWalkable = false;
    for (std::size_t t = 0; t < triCount; ++t) {
        const Vec3 a = geometry.vertices[geometry.indices[t * 3]];
        const Vec3 b = geometry.vertices[geometry.indices[t * 3 + 1]];
        const Vec3 c = geometry.vertices[geometry.indices[t * 3 + 2]];
        // Taken before the area test, so unwalkable triangles widen the bounds too, while vertices
        // that no triangle uses do not.
        lo = glm::min(lo, glm::min(a, glm::min(b, c)));
        hi = glm::max(hi, glm::max(a, glm::max(b, c)));
        if (geometry.areas[t] != NavArea::Walkable)
            continue;
        // The cross product points up only for one winding, so a downward-facing triangle is not
        // walkable. Its length is twice the triangle's area; the test against 1e-12 keeps slivers
        // of no area from dividing by zero.
        const Vec3 n = glm::cross(b - a, c - a);
        const float len = glm::length(n);
        if (len > 1e-12f && n.y / len > minUp) {
            areas[t] = RC_WALKABLE_AREA;
            anyWalkable = true;
        }
    }

    const float cs = settings.cellSize;
    const float ch = settings.cellHeight;
    if (!anyWalkable) {
        NavBuildResult r;
        // Without triangles lo still holds its huge starting value, so the origin falls back to
        // zero.
        const float origin[3] = {triCount ? lo.x : 0, triCount ? lo.y : 0, triCount ? lo.z : 0};
        r.mesh = NavMeshBlob::Write(origin, kTileCells * cs, kTileCells * cs, {});
        r.milliseconds = MillisecondsSince(start);
        return r;
    }
    // Recast puts a floor on the top of the voxel it lies in, so a floor at the bottom of a voxel
    // would float a whole cell height above the real one. Starting the voxel grid a hair above a
    // multiple of the cell height puts floors at such heights (the usual case for box levels)
    // within a millimetre of the truth; others float at most one cell height.
    const float gridBottom = (std::floor(lo.y / ch) - 1.0f + 0.01f) * ch;
    // Recast stores span heights in 13 bits of cells.
    if ((hi.y - gridBottom) / ch > 8000)
        return Failure("nav: the level is " + std::to_string(hi.y - lo.y) + " m tall, more than " +
                           std::to_string(8000 * ch) + " m at this cell height",
                       start);

    rcConfig cfg = {};
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = settings.maxSlope;
    // Height and radius round up and the climb rounds down, so rounding to cells never lets agents
    // through where the real sizes would not fit. With 0.2 m cells a 0.5 m radius becomes 3 cells,
    // and a 0.5 m step becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.stepHeight / ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cs);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells: at 0.2 m per cell, isolated regions under 64 cells (2.56 square metres)
    // are dropped, and those under 400 cells (16 square metres) are merged into a neighbour where
    // possible.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // Each tile is built with a margin of its surroundings, so that shrinking the floor by the
    // agent radius near a tile's edge sees the walls beyond it. The triangle lists below use the
    // same margin.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.detailSampleDist = cs * 6;
    cfg.detailSampleMaxError = ch;

    // Wide levels get bigger tiles so that the tile count stays within what a mesh can hold.
    int gridW = 0, gridH = 0;
    const float bmin[3] = {lo.x, gridBottom, lo.z};
    const float bmax[3] = {hi.x, hi.y, hi.z};
    rcCalcGridSize(bmin, bmax, cs, &gridW, &gridH);
    int tileCells = kTileCells;
    int tilesX = 0, tilesY = 0;
    // Doubles the tile side from 128 up to 1024 cells until the grid fits. A level of 20000 x
    // 20000 cells needs 157 x 157 tiles at 128 and 79 x 79 at 256, both above 4096, and settles at
    // 512 with 40 x 40. The loop also ends at 1024 without fitting, which the test after it
    // catches.
    for (;;) {
        tilesX = std::max(1, (gridW + tileCells - 1) / tileCells);
        tilesY = std::max(1, (gridH + tileCells - 1) / tileCells);
        if (static_cast<long long>(tilesX) * tilesY <= NavMeshBlob::kMaxTiles || tileCells >= 1024)
            break;
        tileCells *= 2;
    }
    if (static_cast<long long>(tilesX) * tilesY > NavMeshBlob::kMaxTiles)
        return Failure("nav: the level is too wide for one navigation mesh", start);
    cfg.tileSize = tileCells;
    const float tileWorld = static_cast<float>(tileCells) * cs;
    const float border = static_cast<float>(cfg.borderSize) * cs;

    // Triangles per tile, as offsets into one list (counted first, then filled).
    const std::size_t tileCount = static_cast<std::size_t>(tilesX) * static_cast<std::size_t>(tilesY);
    // Tile i owns the entries of tileTris from first[i] up to, but not including, first[i + 1];
    // the extra element closes the last tile.
    std::vector<std::uint32_t> first(tileCount + 1, 0);
    // The triangle's box on the ground, grown by the margin, as an inclusive range of tiles. With
    // 25.6 m tiles and a 1.2 m margin, x from 24.5 to 25 grows to 23.3 to 26.2 and lands in
    // columns 0 and 1. Clamping puts what lies on the far edge into the last tile. Counting and
    // filling must both use this range, or the fill would run past a tile's share.
    auto tileRange = [&](std::size_t t, int& x0, int& x1, int& y0, int& y1) {
        const Vec3 a = geometry.vertices[geometry.indices[t * 3]];
        const Vec3 b = geometry.vertices[geometry.indices[t * 3 + 1]];
        const Vec3 c = geometry.vertices[geometry.indices[t * 3 + 2]];
        const float minX = std::min({a.x, b.x, c.x}) - border - lo.x;
        const float maxX = std::max({a.x, b.x, c.x}) + border - lo.x;
        const float minZ = std::min({a.z, b.z, c.z}) - border - lo.z;
        const float maxZ = std::max({a.z, b.z, c.z}) + border - lo.z;
        x0 = std::clamp(static_cast<int>(std::floor(minX / tileWorld)), 0, tilesX - 1);
        x1 = std::clamp(static_cast<int>(std::floor(maxX / tileWorld)), 0, tilesX - 1);
        y0 = std::clamp(static_cast<int>(std::floor(minZ / tileWorld)), 0, tilesY - 1);
        y1 = std::clamp(static_cast<int>(std::floor(maxZ / tileWorld)), 0, tilesY - 1);
    };
    // Huge triangles land in many tiles; keep the lists (and the time to fill them) within reason.
    std::uint64_t entries = 0;
    // Summed in 64 bits before anything is allocated, since the offsets in first have 32.
    for (std::size_t t = 0; t < triCount; ++t) {
        int x0, x1, y0, y1;
        tileRange(t, x0, x1, y0, y1);
        entries += static_cast<std::uint64_t>(x1 - x0 + 1) * static_cast<std::uint64_t>(y1 - y0 + 1);
    }
    if (entries > kMaxTileTriangleEntries)
        return Failure("nav: the level's triangles cover " + std::to_string(entries) +
                           " tile slots, more than " + std::to_string(kMaxTileTriangleEntries),
                       start);
    for (std::size_t t = 0; t < triCount; ++t) {
        int x0, x1, y0, y1;
        tileRange(t, x0, x1, y0, y1);
        // Counts go one place to the right, so that the running sum below turns them into starting
        // offsets.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                ++first[static_cast<std::size_t>(y) * tilesX + x + 1];
    }
    // Counts of 2, 0 and 3 are stored as 0, 2, 0, 3 and become the offsets 0, 2, 2, 5.
    for (std::size_t i = 0; i < tileCount; ++i)
        first[i + 1] += first[i];
    std::vector<std::uint32_t> tileTris(first[tileCount]);
    {
        // A copy serves as the write positions, because the workers still need first unchanged.
        // Triangles are visited in order, so each tile's list is ascending.
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::size_t t = 0; t < triCount; ++t) {
            int x0, x1, y0, y1;
            tileRange(t, x0, x1, y0, y1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    tileTris[fill[static_cast<std::size_t>(y) * tilesX + x]++] =
                        static_cast<std::uint32_t>(t);
        }
    }

    // Holds plain pointers into geometry and the local areas, which must stay alive and unchanged
    // until the workers are joined.
    TileLevel level;
    level.vertices = verts;
    level.vertexCount = static_cast<int>(geometry.vertices.size());
    level.indices = geometry.indices.data();
    level.areas = areas.data();
    level.gates = geometry.gates.data();
    level.gateCount = static_cast<int>(geometry.gates.size());
    level.boundsMin[0] = lo.x;
    level.boundsMin[1] = gridBottom;
    level.boundsMin[2] = lo.z;
    level.boundsMax[0] = hi.x;
    level.boundsMax[1] = hi.y;
    level.boundsMax[2] = hi.z;
    // The climb passed on is the one rounded to whole cells, not settings.stepHeight, so it agrees
    // with what Recast was told.
    const TileBuilder tileBuilder(cfg, level, settings.agentHeight, settings.agentRadius,
                                  static_cast<float>(cfg.walkableClimb) * ch);

    std::vector<TileOutput> outputs(tileCount);
    std::atomic<std::size_t> next{0};
    // next++ hands out each tile index once, and a worker writes only to the slot it drew; outputs
    // is not resized meanwhile, so no lock is needed. The BuildContext is created per worker and
    // not shared.
    auto work = [&] {
        BuildContext context;
        for (std::size_t i = next++; i < tileCount; i = next++) {
            // Undoes the row order used for first: with 5 columns, index 7 is column 2 of row 1.
            const int tx = static_cast<int>(i % static_cast<std::size_t>(tilesX));
            const int ty = static_cast<int>(i / static_cast<std::size_t>(tilesX));
            outputs[i] =
                tileBuilder.Build(context, tx, ty, tileTris.data() + first[i], first[i + 1] - first[i]);
        }
    };
    const int workers =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threadCount), tileCount));
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread takes a share itself; a single worker starts no
    // thread at all.
    for (int i = 1; i < workers; ++i)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();

    NavBuildResult r;
    std::vector<std::vector<std::uint8_t>> tiles;
    int maxPolys = 0;
    // Read after the join and in grid order, so neither the mesh bytes nor the error reported
    // depends on which thread finished first. Tiles without data are left out of the mesh.
    for (auto& out : outputs) {
        if (!out.error.empty())
            return Failure("nav: could not build the navigation mesh: " + out.error, start);
        if (out.data.empty())
            continue;
        r.polygonCount += out.polygonCount;
        maxPolys = std::max(maxPolys, out.polygonCount);
        tiles.push_back(std::move(out.data));
    }
    // Tile and polygon numbers share the bits of a reference: 4096 tiles take 12 of the 22, which
    // leaves 10, or 1024 polygons in the fullest tile.
    if (BitsFor(static_cast<unsigned>(std::max<std::size_t>(tiles.size(), 1))) +
            BitsFor(static_cast<unsigned>(std::max(maxPolys, 1))) >
        kReferenceBits)
        return Failure("nav: the level is too detailed for one navigation mesh (" +
                           std::to_string(tiles.size()) + " tiles of up to " + std::to_string(maxPolys) +
                           " polygons)",
                       start);
    r.tileCount = static_cast<int>(tiles.size());
    // The origin must be the corner the grid was laid from, gridBottom included, because Detour
    // works out tile places from it.
    r.mesh = NavMeshBlob::Write(bmin, tileWorld, tileWorld, tiles);
    r.milliseconds = MillisecondsSince(start);
    return r;
}

// A missing, stale or damaged cache file costs a rebuild but is not an error, and neither is
// failing to write a new one.
NavBuildResult NavMeshBuilder::BuildCached(const NavGeometry& geometry, const std::string& cacheDir,
                                           std::string_view levelName) const
{
    const auto start = Clock::now();
    if (std::string e = geometry.Check(); !e.empty())
        return Failure("nav: bad level geometry: " + e, start);
    const std::uint64_t key = CacheKey(geometry);
    const std::string path = CachePath(cacheDir, levelName);

    std::string why;
    // Load shows that the bytes are the ones saved for this key; Read still checks that they form
    // a sound mesh before they are returned.
    if (auto mesh = NavMeshCache::Load(path, key, &why)) {
        std::string error;
        if (auto contents = NavMeshBlob::Read(mesh->data(), mesh->size(), &error)) {
            NavBuildResult r;
            r.fromCache = true;
            r.tileCount = static_cast<int>(contents->tiles.size());
            r.polygonCount = contents->polygonCount;
            r.mesh = std::move(*mesh);
            r.milliseconds = MillisecondsSince(start);
            return r;
        }
        why = "damaged: " + error;
    }
    // Compares with the exact wording NavMeshCache::Load uses, so the two must change together. A
    // first build is the ordinary case and is not logged.
    if (why != "no cache file")
        Log::Info("nav: rebuilding the navigation mesh of '" + std::string(levelName) + "' (cache " + why +
                  ")");

    NavBuildResult r = Build(geometry);
    if (!r.Ok())
        return r;
    // This overload reports through ec instead of throwing. A failure here is passed over, and the
    // outcome of Save decides whether a warning is logged.
    std::error_code ec;
    std::filesystem::create_directories(cacheDir, ec);
    std::string error;
    if (!NavMeshCache::Save(path, key, r.mesh, &error))
        Log::Warning("nav: could not write the navigation mesh cache: " + error);
    // Replaces Build's own figure, so the time includes hashing, the look at the cache and the
    // write.
    r.milliseconds = MillisecondsSince(start);
    return r;
}

} // namespace fs
