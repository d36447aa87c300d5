/*
 * Packs Detour tiles into one byte buffer and unpacks such a buffer again, refusing it whole if
 * anything in it is inconsistent. Write lays down a fixed header and then each tile behind its
 * size, padded to four bytes. Read walks the same layout, hands each tile to CheckTile and then
 * checks the tile's place in the grid. CheckTile goes from the header to the section sizes to the
 * contents, and each stage relies on the one before: counts are bounded before they are
 * multiplied, and sections are read only once their sizes add up to the tile's size.
 */
#include "engine/nav/NavMeshBlob.h"

#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <set>
#include <utility>

namespace fs {

namespace {

// memcpy with an empty destination vector would pass a null pointer, which is not allowed even
// for zero bytes.
void CopyBytes(void* dst, const std::uint8_t* src, std::size_t bytes)
{
    if (bytes > 0)
        std::memcpy(dst, src, bytes);
}

constexpr char kMagic[4] = {'F', 'S', 'N', 'M'};
// Magic, version, tile count and five floats (origin x, y, z, tile width, tile height) make 32
// bytes. Read finds them at offsets 0, 4, 8, 12, 24 and 28, so a change here must be made in Write
// and Read as well.
constexpr std::size_t kHeaderSize = 4 + 4 + 4 + 5 * 4;
// Far beyond anything a level makes; keeps the size arithmetic below far from overflow.
constexpr int kMaxCount = 1 << 22;
constexpr int kMaxTileCoordinate = 1 << 20;

std::size_t Align4(std::size_t n)
{
    // Rounds up to a multiple of four: 10 becomes 12, while 12 stays 12.
    return (n + 3) & ~static_cast<std::size_t>(3);
}

// resize + memcpy rather than insert: GCC 12 warns falsely about small inserts into byte vectors.
void Append(std::vector<std::uint8_t>& out, const void* data, std::size_t size)
{
    const std::size_t at = out.size();
    out.resize(at + size);
    if (size > 0)
        std::memcpy(out.data() + at, data, size);
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // The bytes go out in the machine's own order, and GetU32 reads them back the same way.
    Append(out, &v, 4);
}

void PutF32(std::vector<std::uint8_t>& out, float v)
{
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(out, u);
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

float GetF32(const std::uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

bool Finite(const float* v, std::size_t n)
{
    // n counts floats, not points. Besides NaN and infinity this refuses magnitudes above 1e7, so
    // a finite but absurd coordinate fails too.
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1e7f)
            return false;
    }
    return true;
}

int Fail(std::string* error, const std::string& why)
{
    // Callers may pass a null error when they only need the result. The -1 returned is CheckTile's
    // failure value, which lets a check report and leave in one statement.
    if (error)
        *error = why;
    return -1;
}

// Convex (or with collinear corners) in the xz plane, in either winding.
bool IsConvex(const float* verts, const unsigned short* idx, int n)
{
    // The turn direction seen so far, 0 until a corner really turns. Each corner's sign comes from
    // the cross product of its two edges; a second sign means the outline bends both ways. The
    // square (0,0), (2,0), (2,2), (0,2) gives +4 at all four corners and passes.
    int sign = 0;
    for (int i = 0; i < n; ++i) {
        const float* a = &verts[idx[i] * 3];
        const float* b = &verts[idx[(i + 1) % n] * 3];
        const float* c = &verts[idx[(i + 2) % n] * 3];
        const float abx = b[0] - a[0], abz = b[2] - a[2];
        const float bcx = c[0] - b[0], bcz = c[2] - b[2];
        const float cross = abx * bcz - abz * bcx;
        const float scale = (std::fabs(abx) + std::fabs(abz)) * (std::fabs(bcx) + std::fabs(bcz));
        // Nearly straight corners have no reliable sign and are skipped. The tolerance grows with
        // the edge lengths, so it works alike for small and large polygons. Coincident points make
        // both sides 0, which is why the comparison includes equality.
        if (std::fabs(cross) <= 1e-5f * scale)
            continue;
        const int s = cross > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return true;
}
} // namespace

std::vector<std::uint8_t> NavMeshBlob::Write(const float origin[3], float tileWidth, float tileHeight,
                                             const std::vector<std::vector<std::uint8_t>>& tiles)
{
    std::vector<std::uint8_t> out;
    // Adds up the exact final size so that the buffer is allocated once. A tile of 10 bytes counts
    // as 16: 4 for its size field and 12 for its padded data.
    std::size_t total = kHeaderSize;
    for (const auto& t : tiles)
        total += 4 + Align4(t.size());
    out.reserve(total);
    Append(out, kMagic, 4);
    PutU32(out, kVersion);
    PutU32(out, static_cast<std::uint32_t>(tiles.size()));
    for (int i = 0; i < 3; ++i)
        PutF32(out, origin[i]);
    PutF32(out, tileWidth);
    PutF32(out, tileHeight);
    for (const auto& t : tiles) {
        // The size is stored without the padding, because CheckTile later compares it exactly with
        // the size that the tile's counts imply.
        PutU32(out, static_cast<std::uint32_t>(t.size()));
        Append(out, t.data(), t.size());
        // Pads the whole buffer rather than the tile alone. That comes to the same thing, since
        // the header and each earlier record end on a multiple of four.
        out.resize(Align4(out.size()), 0);
    }
    return out;
}

std::optional<NavMeshBlob::Contents> NavMeshBlob::Read(const std::uint8_t* bytes, std::size_t size,
                                                       std::string* error)
{
    // Every failure leaves through here, so the caller gets either complete contents or none,
    // never the tiles read up to the fault.
    auto fail = [&](const std::string& why) -> std::optional<Contents> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!bytes || size < kHeaderSize)
        return fail("navigation mesh is truncated (" + std::to_string(size) + " bytes)");
    if (std::memcmp(bytes, kMagic, 4) != 0)
        return fail("not a navigation mesh (bad magic)");
    const std::uint32_t version = GetU32(bytes + 4);
    if (version != kVersion)
        return fail("navigation mesh version " + std::to_string(version) + ", expected " +
                    std::to_string(kVersion));
    // Bounded before the reserve below, so that a damaged count cannot ask for a huge allocation.
    const std::uint32_t tileCount = GetU32(bytes + 8);
    if (tileCount > static_cast<std::uint32_t>(kMaxTiles))
        return fail("navigation mesh has " + std::to_string(tileCount) + " tiles, more than " +
                    std::to_string(kMaxTiles));

    Contents c;
    for (int i = 0; i < 3; ++i)
        c.origin[i] = GetF32(bytes + 12 + i * 4);
    c.tileWidth = GetF32(bytes + 24);
    c.tileHeight = GetF32(bytes + 28);
    if (!Finite(c.origin, 3) || !std::isfinite(c.tileWidth) || !std::isfinite(c.tileHeight) ||
        !(c.tileWidth > 0.01f) || !(c.tileHeight > 0.01f) || c.tileWidth > 1e5f || c.tileHeight > 1e5f)
        return fail("navigation mesh has a bad tile grid");

    std::set<std::pair<int, int>> seen;
    std::size_t at = kHeaderSize;
    c.tiles.reserve(tileCount);
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        // at never exceeds size, so the subtraction cannot wrap. Comparing against the bytes left
        // also avoids adding an unchecked length to at.
        if (size - at < 4)
            return fail("navigation mesh is truncated in tile " + std::to_string(i));
        const std::size_t tileSize = GetU32(bytes + at);
        at += 4;
        // The padding must be present as well: a 10-byte tile with only 10 bytes left is refused,
        // as it takes up 12. The plain size is tested first because rounding up a size close to
        // the limit of a 32-bit size_t would wrap to 0.
        if (tileSize > size - at || Align4(tileSize) > size - at)
            return fail("navigation mesh is truncated in tile " + std::to_string(i));
        std::string why;
        const int polys = CheckTile(bytes + at, tileSize, &why);
        if (polys < 0)
            return fail("navigation mesh tile " + std::to_string(i) + ": " + why);
        dtMeshHeader h;
        // CheckTile has already proved that the tile is at least as long as this header.
        std::memcpy(&h, bytes + at, sizeof h);
        // Detour steps to neighbouring tiles by x +- 1: keep far from the ends of int.
        if (h.x < -kMaxTileCoordinate || h.x > kMaxTileCoordinate || h.y < -kMaxTileCoordinate ||
            h.y > kMaxTileCoordinate)
            return fail("navigation mesh tile " + std::to_string(i) + " lies off the tile grid");
        // One tile per grid cell, and only layer 0. The emplace both tests and records the cell,
        // so a second tile at (5, 7) fails here.
        if (h.layer != 0 || !seen.emplace(h.x, h.y).second)
            return fail("navigation mesh tile " + std::to_string(i) + " overlaps another tile");
        // Points into the caller's buffer instead of copying, so the buffer must outlive the
        // returned contents.
        c.tiles.push_back(Tile{bytes + at, tileSize, polys});
        c.polygonCount += polys;
        if (polys > c.maxTilePolygons)
            c.maxTilePolygons = polys;
        at += Align4(tileSize);
    }
    // The tiles must end exactly where the buffer does; leftover bytes mean that the tile count
    // and the data disagree.
    if (at != size)
        return fail("navigation mesh has " + std::to_string(size - at) + " stray bytes at the end");
    return c;
}

int NavMeshBlob::CheckTile(const std::uint8_t* data, std::size_t size, std::string* error)
{
    const std::size_t headerSize = Align4(sizeof(dtMeshHeader));
    if (!data || size < headerSize)
        return Fail(error, "truncated header");
    // The tile is read in place later; work on copies here so alignment never matters.
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return Fail(error, "not Detour tile data of version " + std::to_string(DT_NAVMESH_VERSION));
    const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
    // Must come before the size arithmetic: a negative count cast to size_t would turn into an
    // enormous one.
    for (int n : counts) {
        if (n < 0 || n > kMaxCount)
            return Fail(error, "a count is out of range");
    }
    // Off-mesh links would add polygons and a data section of their own, which the checks below do
    // not cover. With none present, their base index equals the polygon count.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
        return Fail(error, "off-mesh links are not supported");
    if (h.polyCount < 1 || h.vertCount < 3 || h.maxLinkCount < 1 || h.detailMeshCount != h.polyCount)
        return Fail(error, "inconsistent counts");
    if (!Finite(h.bmin, 3) || !Finite(h.bmax, 3) || h.bmin[0] > h.bmax[0] || h.bmin[1] > h.bmax[1] ||
        h.bmin[2] > h.bmax[2])
        return Fail(error, "bad bounds");
    if (!std::isfinite(h.walkableHeight) || !std::isfinite(h.walkableRadius) ||
        !std::isfinite(h.walkableClimb) || h.walkableHeight < 0 || h.walkableRadius < 0 ||
        h.walkableClimb < 0 || h.walkableClimb > 100)
        return Fail(error, "bad agent sizes");
    // The scale is only checked when the tile has a tree; without nodes any value passes.
    if (h.bvNodeCount > 0 && (!std::isfinite(h.bvQuantFactor) || !(h.bvQuantFactor > 0)))
        return Fail(error, "bad bounding volume scale");

    // The section sizes follow Detour's order in memory, each rounded up to four bytes. The
    // pointer p below steps through the same order, so the sums and the steps must stay in line.
    const std::size_t vertsSize = Align4(sizeof(float) * 3 * static_cast<std::size_t>(h.vertCount));
    const std::size_t polysSize = Align4(sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount));
    const std::size_t linksSize = Align4(sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount));
    const std::size_t detailMeshesSize =
        Align4(sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount));
    const std::size_t detailVertsSize =
        Align4(sizeof(float) * 3 * static_cast<std::size_t>(h.detailVertCount));
    const std::size_t detailTrisSize = Align4(4 * static_cast<std::size_t>(h.detailTriCount));
    const std::size_t bvSize = Align4(sizeof(dtBVNode) * static_cast<std::size_t>(h.bvNodeCount));
    const std::size_t expected = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize +
                                 detailVertsSize + detailTrisSize + bvSize;
    // An exact match proves that every section lies inside the tile, so the copies below need no
    // bounds checks of their own.
    if (expected != size)
        return Fail(error, "size " + std::to_string(size) + " does not match its counts (" +
                               std::to_string(expected) + ")");

    const std::uint8_t* p = data + headerSize;
    std::vector<float> verts(static_cast<std::size_t>(h.vertCount) * 3);
    CopyBytes(verts.data(), p, verts.size() * sizeof(float));
    p += vertsSize;
    std::vector<dtPoly> polys(static_cast<std::size_t>(h.polyCount));
    CopyBytes(static_cast<void*>(polys.data()), p, polys.size() * sizeof(dtPoly));
    p += polysSize + linksSize; // links are rebuilt by Detour when the tile is added
    std::vector<dtPolyDetail> details(static_cast<std::size_t>(h.detailMeshCount));
    CopyBytes(static_cast<void*>(details.data()), p, details.size() * sizeof(dtPolyDetail));
    p += detailMeshesSize;
    std::vector<float> detailVerts(static_cast<std::size_t>(h.detailVertCount) * 3);
    CopyBytes(detailVerts.data(), p, detailVerts.size() * sizeof(float));
    p += detailVertsSize;
    const std::uint8_t* detailTris = p;
    p += detailTrisSize;
    std::vector<dtBVNode> bv(static_cast<std::size_t>(h.bvNodeCount));
    CopyBytes(static_cast<void*>(bv.data()), p, bv.size() * sizeof(dtBVNode));

    if (!Finite(verts.data(), verts.size()) || !Finite(detailVerts.data(), detailVerts.size()))
        return Fail(error, "coordinates that are not finite");

    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& poly = polys[static_cast<std::size_t>(i)];
        const int nv = poly.vertCount;
        // The corner count has to be bounded before the loop below, because poly.verts holds only
        // DT_VERTS_PER_POLYGON entries.
        if (poly.getType() != DT_POLYTYPE_GROUND || nv < 3 || nv > DT_VERTS_PER_POLYGON)
            return Fail(error, "polygon " + std::to_string(i) + " is malformed");
        for (int j = 0; j < nv; ++j) {
            if (poly.verts[j] >= h.vertCount)
                return Fail(error, "polygon " + std::to_string(i) + " has a vertex out of range");
        }
        // Runs only after all corner indices have passed, as IsConvex uses them to read verts
        // unchecked.
        if (!IsConvex(verts.data(), poly.verts, nv))
            return Fail(error, "polygon " + std::to_string(i) + " is not convex");
    }
    // Every polygon's own shape is sound; now how they join up, and their height detail.
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& poly = polys[static_cast<std::size_t>(i)];
        const int nv = poly.vertCount;
        for (int j = 0; j < nv; ++j) {
            // An edge stores 0 for no neighbour, DT_EXT_LINK plus a side from 0 to 7 for a link
            // across the tile border, or else the neighbour's index plus one: 4 means polygon 3.
            const unsigned short nei = poly.neis[j];
            if (nei == 0)
                continue;
            if (nei & DT_EXT_LINK) {
                if ((nei & ~DT_EXT_LINK) > 7)
                    return Fail(error, "polygon " + std::to_string(i) + " has a bad border link");
                continue;
            }
            const int k = nei - 1;
            if (k >= h.polyCount || k == i)
                return Fail(error, "polygon " + std::to_string(i) + " has a neighbour out of range");
            // The neighbour must share this edge, reversed, and point back.
            const dtPoly& other = polys[static_cast<std::size_t>(k)];
            // If polygon 0 runs from vertex 8 to 9 along this edge and names polygon 3, then
            // polygon 3 must have an edge from 9 to 8 whose entry is 1, which is polygon 0 plus
            // one.
            const unsigned short va = poly.verts[j], vb = poly.verts[(j + 1) % nv];
            bool back = false;
            for (int m = 0; m < other.vertCount && m < DT_VERTS_PER_POLYGON; ++m) {
                if (other.verts[m] == vb && other.verts[(m + 1) % other.vertCount] == va &&
                    other.neis[m] == i + 1)
                    back = true;
            }
            if (!back)
                return Fail(error, "polygons " + std::to_string(i) + " and " + std::to_string(k) +
                                       " disagree about their shared edge");
        }
        const dtPolyDetail& pd = details[static_cast<std::size_t>(i)];
        // At least one detail triangle is required. The sums are made in 64 bits because a base
        // near the top of 32 bits would otherwise wrap to a small number and pass.
        if (pd.triCount < 1 ||
            static_cast<std::uint64_t>(pd.vertBase) + pd.vertCount >
                static_cast<std::uint64_t>(h.detailVertCount) ||
            static_cast<std::uint64_t>(pd.triBase) + pd.triCount >
                static_cast<std::uint64_t>(h.detailTriCount))
            return Fail(error, "polygon " + std::to_string(i) + " has its height detail out of range");
        for (int t = 0; t < pd.triCount; ++t) {
            // Each detail triangle takes four bytes, of which the first three are vertex numbers
            // local to this polygon.
            const std::uint8_t* tri = detailTris + (static_cast<std::size_t>(pd.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k) {
                // Numbers below nv mean the polygon's own corners, and those from nv on its extra
                // detail vertices. With 4 corners and 2 extra vertices, 0 to 5 are valid.
                if (tri[k] >= nv + pd.vertCount)
                    return Fail(error, "polygon " + std::to_string(i) + " has a detail vertex out of range");
            }
        }
    }

    for (int i = 0; i < h.bvNodeCount; ++i) {
        // A node with i of 0 or more is a leaf naming a polygon. A negative i is how many nodes to
        // skip when the search passes over the subtree. At node 2 of 5, -3 lands on 5, just past
        // the end, and is allowed; -4 is refused.
        const int idx = bv[static_cast<std::size_t>(i)].i;
        if (idx >= 0) {
            if (idx >= h.polyCount)
                return Fail(error, "bounding volume tree names a polygon out of range");
        } else if (idx < -(h.bvNodeCount - i)) {
            return Fail(error, "bounding volume tree jumps out of range");
        }
    }
    // At least 1 here, since a tile without polygons was refused above, so it cannot be confused
    // with the -1 of a failure.
    return h.polyCount;
}

} // namespace fs
