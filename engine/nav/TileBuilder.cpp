/*
 * Turns a list of level triangles into one packed Detour tile by running Recast's stages in order:
 * voxel grid, walkable filters, compact grid, erosion, gate marking, regions, contours, polygons
 * and height detail. Each stage reads what the one before it left, so the order is fixed, and a
 * grid is freed once no later stage needs it. A stage that fails ends the build through Failed,
 * while a tile with nothing to walk on returns with empty data and no error. The level and
 * settings are only read; everything that changes lives in locals or in the caller's context.
 */
#include "engine/nav/TileBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <memory>

namespace fs {

namespace {
// Recast objects must go back through their own free functions, not `delete`; these deleters let
// unique_ptr do that on every early return.
struct HeightfieldDeleter
{
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter
{
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter
{
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter
{
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter
{
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Names the tile and the step, with the context's own message in brackets when there is one: "tile
// (3, 5): could not build regions (...)". The output has no data and a polygon count of 0.
TileOutput Failed(BuildContext& context, int tx, int ty, const char* step)
{
    TileOutput out;
    std::string why = context.TakeError();
    out.error = "tile (" + std::to_string(tx) + ", " + std::to_string(ty) + "): " + step;
    if (!why.empty())
        out.error += " (" + why + ")";
    return out;
}
} // namespace

TileBuilder::TileBuilder(const rcConfig& config, const TileLevel& level, float walkableHeight,
                         float walkableRadius, float walkableClimb)
    : config(config), level(level), walkableHeight(walkableHeight), walkableRadius(walkableRadius),
      walkableClimb(walkableClimb)
{}

TileOutput TileBuilder::Build(BuildContext& context, int tx, int ty, const std::uint32_t* triangles,
                              std::size_t triangleCount) const
{
    TileOutput out;
    // No triangles is a valid empty tile, not an error.
    if (triangleCount == 0)
        return out;

    // A copy, because Build is const and may run on several threads at once: the per-tile size and
    // bounds must not touch the shared config.
    rcConfig cfg = config;
    const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
    const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
    // The border is added on both sides: tileSize 64 with borderSize 4 gives a grid of 72 cells.
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    // With cs 0.25, tileSize 64, borderSize 4 and the level starting at 0, tileWorld is 16 and
    // border is 1, so tx 2 spans 31 to 49: 18 units, the same 72 cells as the width. Height is not
    // tiled; each tile takes the level's full range.
    cfg.bmin[0] = level.boundsMin[0] + static_cast<float>(tx) * tileWorld - border;
    cfg.bmin[1] = level.boundsMin[1];
    cfg.bmin[2] = level.boundsMin[2] + static_cast<float>(ty) * tileWorld - border;
    cfg.bmax[0] = level.boundsMin[0] + static_cast<float>(tx + 1) * tileWorld + border;
    cfg.bmax[1] = level.boundsMax[1];
    cfg.bmax[2] = level.boundsMin[2] + static_cast<float>(ty + 1) * tileWorld + border;

    // Recast takes int indices; gather this tile's triangles once.
    std::vector<int> tris(triangleCount * 3);
    std::vector<unsigned char> areas(triangleCount);
    for (std::size_t i = 0; i < triangleCount; ++i) {
        // The list holds triangle numbers, so triangle 5 reads indices 15, 16 and 17, while its
        // area is the single entry 5.
        const std::uint32_t t = triangles[i];
        for (int k = 0; k < 3; ++k)
            tris[i * 3 + k] = static_cast<int>(level.indices[t * 3 + k]);
        areas[i] = level.areas[t];
    }

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&context, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return Failed(context, tx, ty, "out of memory for the voxel grid");
    // The climb is passed as the merge threshold: where spans merge with tops that close together,
    // the walkable area wins over the unwalkable one.
    if (!rcRasterizeTriangles(&context, level.vertices, level.vertexCount, tris.data(), areas.data(),
                              static_cast<int>(triangleCount), *solid, cfg.walkableClimb))
        return Failed(context, tx, ty, "could not voxelise the triangles");

    // Low obstacles (kerbs, stair risers) can be stepped over; ledges and low ceilings cannot.
    rcFilterLowHangingWalkableObstacles(&context, cfg.walkableClimb, *solid);
    // Runs after the low-obstacle filter, which can turn spans walkable again; those spans must
    // still be tested for ledges and headroom.
    rcFilterLedgeSpans(&context, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&context, cfg.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&context, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return Failed(context, tx, ty, "could not build the compact grid");
    // The compact grid holds its own copy of the spans, so the voxel grid can go now to lower peak
    // memory.
    solid.reset();

    if (!rcErodeWalkableArea(&context, cfg.walkableRadius, *chf))
        return Failed(context, tx, ty, "could not erode by the agent radius");
    // Gates after the erosion: they mark what is walkable, they never widen it.
    for (int g = 0; g < level.gateCount; ++g) {
        const NavGate& gate = level.gates[g];
        // Half extents; abs keeps them positive for a negative size. A size of (2, 3, 0.4) gives
        // (1, 1.5, 0.2).
        const Vec3 h = glm::abs(gate.size) * 0.5f;
        float footprint[12];
        const Vec2 corners[4] = {{-h.x, -h.z}, {h.x, -h.z}, {h.x, h.z}, {-h.x, h.z}};
        // The corners go round the rectangle in order, as a convex outline must. The rotation
        // turns the footprint, while the height range passed below is the unrotated center.y ±
        // h.y.
        for (int k = 0; k < 4; ++k) {
            const Vec3 p = gate.center + gate.rotation * Vec3(corners[k].x, 0, corners[k].y);
            footprint[k * 3] = p.x;
            footprint[k * 3 + 1] = p.y;
            footprint[k * 3 + 2] = p.z;
        }
        // Must come before the regions are built: a region grows only through cells of one area,
        // so this is what gives the gate polygons of its own.
        rcMarkConvexPolyArea(&context, footprint, 4, gate.center.y - h.y, gate.center.y + h.y, kGateArea,
                             *chf);
    }

    // Watershed regions give the best polygons for corridors and rooms.
    if (!rcBuildDistanceField(&context, *chf))
        return Failed(context, tx, ty, "could not build the distance field");
    // Needs the distance field built just above. Cells within borderSize of the grid's edge go to
    // border regions, which yield no polygons.
    if (!rcBuildRegions(&context, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return Failed(context, tx, ty, "could not build regions");

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&context, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return Failed(context, tx, ty, "could not trace contours");
    // Nothing walkable survived the filters and erosion: an empty tile, not a failure.
    if (cset->nconts == 0)
        return out;

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&context, *cset, cfg.maxVertsPerPoly, *pmesh))
        return Failed(context, tx, ty, "could not build polygons");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&context, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return Failed(context, tx, ty, "could not build the height detail");
    // Kept until here because the height detail samples the compact grid.
    chf.reset();
    cset.reset();

    if (pmesh->npolys == 0 || pmesh->nverts == 0)
        return out;
    // Polygons store vertex indices in 16 bits, with 0xffff meaning "no vertex", so a tile must
    // stay below that count.
    if (pmesh->nverts >= 0xffff)
        return Failed(context, tx, ty, "too many vertices in one tile");

    // Every walkable polygon gets kWalkFlag (Detour's default filter lets through polygons with any
    // flag set); gates are built open.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_NULL_AREA ? 0 : kWalkFlag;

    dtNavMeshCreateParams params = {};
    // These pointers are borrowed from pmesh and dmesh, which must live until dtCreateNavMeshData
    // has copied them into the tile.
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour wants these three in world units, so the members are used and not the config's fields
    // of the same names, which count cells.
    params.walkableHeight = walkableHeight;
    params.walkableRadius = walkableRadius;
    params.walkableClimb = walkableClimb;
    params.tileX = tx;
    params.tileY = ty;
    params.tileLayer = 0;
    // The mesh's bounds, not cfg's: Recast has already taken the border off, so the tile from 31
    // to 49 is stored as 32 to 48 and meets its neighbours exactly.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize) || !data || dataSize <= 0)
        return Failed(context, tx, ty, "could not pack the tile");
    // The block comes from Detour's allocator; copying it and freeing it here leaves the caller
    // with an ordinary vector.
    out.data.assign(data, data + dataSize);
    dtFree(data);
    out.polygonCount = pmesh->npolys;
    return out;
}

} // namespace fs
