/*
 * Builds a real two-tile navigation mesh, damages copies of it byte by byte, and checks that the
 * reader and NavWorld refuse them. TileParts works out where the arrays of the first tile lie, so
 * that a case can break one field and leave the rest intact. The envelope around the tiles is
 * broken separately. A last test overwrites random bytes and exercises whatever meshes still load.
 */
#include "NavTestLevels.h"

#include "engine/nav/NavMeshBlob.h"

#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace fs {
namespace {

using navtest::LogCapture;

// The mesh starts with a 32-byte header, followed by each tile as a 4-byte length and its data.
// The first length is therefore at byte 32 and the first tile at byte 36.
constexpr std::size_t kBlobHeader = 32;
constexpr std::size_t kFirstTile = kBlobHeader + 4;

// Rounds up to a multiple of 4, as Detour pads each array in a tile: 13 becomes 16, while 12 stays
// 12.
std::size_t Align4(std::size_t n)
{
    return (n + 3) & ~std::size_t{3};
}

// The walled floor, widened so that it spans two tiles joined along a border.
std::vector<std::uint8_t> BuiltMesh()
{
    NavGeometry level = navtest::WalledFloor();
    // Centred on x = -20 and 20 wide, the added box covers x from -30 to -10.
    level.AddBox({-20, -0.25f, 0}, {20, 0.5f, 20});
    const NavBuildResult r = NavMeshBuilder().Build(level);
    EXPECT_TRUE(r.Ok()) << r.error;
    return r.mesh;
}

// Where the parts of the first tile lie in a mesh, as Detour lays them out.
struct TileParts
{
    dtMeshHeader header;
    // Byte offsets from the start of the whole mesh, not of the tile. They are only valid while
    // the header's counts are those of the mesh they were taken from.
    std::size_t verts, polys, details, detailTris, bv;

    explicit TileParts(const std::vector<std::uint8_t>& mesh)
    {
        std::memcpy(&header, &mesh[kFirstTile], sizeof header);
        verts = kFirstTile + Align4(sizeof(dtMeshHeader));
        // A vertex is three floats, 12 bytes. Each array starts where the padded one before it
        // ends, so the order of these lines is the order in the tile.
        polys = verts + Align4(12 * static_cast<std::size_t>(header.vertCount));
        const std::size_t links = polys + Align4(sizeof(dtPoly) * static_cast<std::size_t>(header.polyCount));
        details = links + Align4(sizeof(dtLink) * static_cast<std::size_t>(header.maxLinkCount));
        const std::size_t detailVerts =
            details + Align4(sizeof(dtPolyDetail) * static_cast<std::size_t>(header.detailMeshCount));
        detailTris = detailVerts + Align4(12 * static_cast<std::size_t>(header.detailVertCount));
        // A detail triangle is 4 bytes: three corner indices and a byte of edge flags.
        bv = detailTris + Align4(4 * static_cast<std::size_t>(header.detailTriCount));
    }

    dtPoly Poly(const std::vector<std::uint8_t>& mesh, int i) const
    {
        dtPoly p;
        // Polygons are copied out and back instead of being read through a cast pointer, because
        // the buffer is plain bytes with no promise of dtPoly's alignment.
        std::memcpy(static_cast<void*>(&p), &mesh[polys + sizeof(dtPoly) * static_cast<std::size_t>(i)],
                    sizeof p);
        return p;
    }
    void SetPoly(std::vector<std::uint8_t>& mesh, int i, const dtPoly& p) const
    {
        std::memcpy(&mesh[polys + sizeof(dtPoly) * static_cast<std::size_t>(i)], static_cast<const void*>(&p),
                    sizeof p);
    }
    void SetHeader(std::vector<std::uint8_t>& mesh, const dtMeshHeader& h) const
    {
        std::memcpy(&mesh[kFirstTile], &h, sizeof h);
    }
};

// The first polygon edge of the first tile that leads to another polygon of the same tile.
bool FindInnerEdge(const std::vector<std::uint8_t>& mesh, const TileParts& t, int& poly, int& edge)
{
    // The out parameters double as loop counters, so they name the edge found on return true and
    // mean nothing on return false.
    for (poly = 0; poly < t.header.polyCount; ++poly) {
        const dtPoly p = t.Poly(mesh, poly);
        for (edge = 0; edge < p.vertCount; ++edge) {
            // In neis, 0 means no neighbour, the DT_EXT_LINK bit marks a border to another tile,
            // and other values are a polygon's index plus one.
            if (p.neis[edge] != 0 && !(p.neis[edge] & DT_EXT_LINK))
                return true;
        }
    }
    return false;
}

TEST(NavMeshBlob, BuiltMeshChecksOut)
{
    const auto mesh = BuiltMesh();
    std::string error;
    auto contents = NavMeshBlob::Read(mesh.data(), mesh.size(), &error);
    ASSERT_TRUE(contents) << error;
    // Confirms that the widened floor really gives more than one tile, which the border links
    // need.
    EXPECT_GT(contents->tiles.size(), 1u);
    EXPECT_GT(contents->polygonCount, 4);
}

// Each case changes one thing in a fresh copy and names a piece of the expected error, so a tile
// refused for some other reason fails the test.
TEST(NavMeshBlob, EveryKindOfBrokenTileIsRefused)
{
    struct Case
    {
        const char* what;
        const char* expect; // in the error message
        void (*spoil)(std::vector<std::uint8_t>&, const TileParts&);
    };
    const Case cases[] = {
        {"another Detour version", "version",
         [](auto& m, const TileParts& t) {
             dtMeshHeader h = t.header;
             h.version = DT_NAVMESH_VERSION - 1;
             t.SetHeader(m, h);
         }},
        {"counts that do not match the size", "does not match its counts",
         [](auto& m, const TileParts& t) {
             dtMeshHeader h = t.header;
             // One more vertex asks for 12 more bytes than the tile has.
             h.vertCount += 1;
             t.SetHeader(m, h);
         }},
        {"no room for links", "inconsistent counts",
         [](auto& m, const TileParts& t) {
             dtMeshHeader h = t.header;
             // This also changes the computed size, so the test expects the check on the counts to
             // speak before the check on the size.
             h.maxLinkCount = 0;
             t.SetHeader(m, h);
         }},
        {"negative count", "count is out of range",
         [](auto& m, const TileParts& t) {
             dtMeshHeader h = t.header;
             h.detailTriCount = -4;
             t.SetHeader(m, h);
         }},
        {"tile far off the grid", "off the tile grid",
         [](auto& m, const TileParts& t) {
             dtMeshHeader h = t.header;
             h.x = 0x7fffffff;
             t.SetHeader(m, h);
         }},
        {"off-mesh links", "off-mesh",
         [](auto& m, const TileParts& t) {
             dtMeshHeader h = t.header;
             // Polygons from offMeshBase onward are off-mesh connections, so a base of 0 turns all
             // of them into such links.
             h.offMeshBase = 0;
             t.SetHeader(m, h);
         }},
        {"vertex out of range", "vertex out of range",
         [](auto& m, const TileParts& t) {
             dtPoly p = t.Poly(m, 0);
             // Valid indices end at vertCount - 1, so this is the first one past the end.
             p.verts[1] = static_cast<unsigned short>(t.header.vertCount);
             t.SetPoly(m, 0, p);
         }},
        {"too many corners", "malformed",
         [](auto& m, const TileParts& t) {
             dtPoly p = t.Poly(m, 0);
             p.vertCount = DT_VERTS_PER_POLYGON + 1;
             t.SetPoly(m, 0, p);
         }},
        {"corners out of order", "not convex",
         [](auto& m, const TileParts& t) {
             // Two corners of a polygon with four or more swapped: it crosses itself.
             for (int i = 0; i < t.header.polyCount; ++i) {
                 dtPoly p = t.Poly(m, i);
                 if (p.vertCount >= 4) {
                     // Corners 0 1 2 3 become 1 0 2 3, a bow tie. In a triangle the swap would
                     // only reverse the direction, hence the search for four corners.
                     std::swap(p.verts[0], p.verts[1]);
                     t.SetPoly(m, i, p);
                     return;
                 }
             }
             // FAIL only leaves this lambda; the ASSERT_NE in the loop below then ends the test,
             // as the mesh is unchanged.
             FAIL() << "no polygon with four corners";
         }},
        {"vertex not finite", "not finite",
         [](auto& m, const TileParts& t) {
             const float nan = std::nanf("");
             // Four bytes in is the y of the first vertex.
             std::memcpy(&m[t.verts + 4], &nan, 4);
         }},
        {"neighbour out of range", "neighbour out of range",
         [](auto& m, const TileParts& t) {
             int poly, edge;
             ASSERT_TRUE(FindInnerEdge(m, t, poly, edge));
             dtPoly p = t.Poly(m, poly);
             // Stored neighbours count from one, so polyCount would still be the last polygon and
             // polyCount + 1 is the first bad value.
             p.neis[edge] = static_cast<unsigned short>(t.header.polyCount + 1);
             t.SetPoly(m, poly, p);
         }},
        {"neighbours that disagree", "disagree",
         [](auto& m, const TileParts& t) {
             int poly, edge;
             ASSERT_TRUE(FindInnerEdge(m, t, poly, edge));
             dtPoly p = t.Poly(m, poly);
             // Point at a polygon that does not share this edge: itself is never a neighbour,
             // so pick the first other one that is not the real neighbour.
             for (int k = 0; k < t.header.polyCount; ++k) {
                 // For polygon 0 with a stored neighbour of 2, k = 0 is itself and k = 1 is the
                 // real neighbour, so k = 2 is taken and stored as 3.
                 if (k != poly && k + 1 != p.neis[edge]) {
                     p.neis[edge] = static_cast<unsigned short>(k + 1);
                     break;
                 }
             }
             t.SetPoly(m, poly, p);
         }},
        {"bad border direction", "border link",
         [](auto& m, const TileParts& t) {
             dtPoly p = t.Poly(m, 0);
             // Detour numbers the sides of a tile 0 to 7, so 9 is no direction.
             p.neis[0] = DT_EXT_LINK | 9;
             t.SetPoly(m, 0, p);
         }},
        {"height detail out of range", "height detail out of range",
         [](auto& m, const TileParts& t) {
             dtPolyDetail d;
             std::memcpy(static_cast<void*>(&d), &m[t.details], sizeof d);
             // The polygon's detail triangles would start just past the last one.
             d.triBase = static_cast<unsigned int>(t.header.detailTriCount);
             std::memcpy(&m[t.details], static_cast<const void*>(&d), sizeof d);
         }},
        {"height detail corner out of range", "detail vertex out of range",
         [](auto& m, const TileParts& t) { m[t.detailTris] = 200; }},
        {"tree jumps past its end", "jumps out of range",
         [](auto& m, const TileParts& t) {
             dtBVNode n;
             std::memcpy(static_cast<void*>(&n), &m[t.bv], sizeof n);
             // A negative value in a tree node tells a search how many nodes to skip ahead; this
             // one leads beyond the end of the tree even from the first node.
             n.i = -(t.header.bvNodeCount + 5);
             std::memcpy(&m[t.bv], static_cast<const void*>(&n), sizeof n);
         }},
        {"tree names a polygon out of range", "names a polygon out of range",
         [](auto& m, const TileParts& t) {
             for (int i = 0; i < t.header.bvNodeCount; ++i) {
                 dtBVNode n;
                 std::memcpy(static_cast<void*>(&n), &m[t.bv + sizeof n * static_cast<std::size_t>(i)],
                             sizeof n);
                 // Only leaves hold a value of zero or more, which is the polygon's index;
                 // polyCount is one past the last.
                 if (n.i >= 0) {
                     n.i = t.header.polyCount;
                     std::memcpy(&m[t.bv + sizeof n * static_cast<std::size_t>(i)],
                                 static_cast<const void*>(&n), sizeof n);
                     return;
                 }
             }
             FAIL() << "no leaf";
         }},
    };
    const auto original = BuiltMesh();
    const TileParts parts(original);
    // The two tree cases write at the tree's offset, so the tile must have one.
    ASSERT_GT(parts.header.bvNodeCount, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = original;
        c.spoil(mesh, parts);
        // Catches a case that found nothing to spoil, which would otherwise test an intact mesh.
        ASSERT_NE(mesh, original);
        std::string error;
        EXPECT_FALSE(NavMeshBlob::Read(mesh.data(), mesh.size(), &error));
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // Loading into a world must refuse the mesh too, and leave the world without one.
        NavWorld world;
        EXPECT_FALSE(world.LoadMesh(mesh));
        EXPECT_FALSE(world.HasMesh());
    }
}

TEST(NavMeshBlob, BrokenEnvelopeIsRefused)
{
    const auto original = BuiltMesh();
    std::uint32_t firstTileSize;
    std::memcpy(&firstTileSize, &original[kBlobHeader], 4);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> mesh;
    };
    std::vector<Case> cases;
    // Damages a copy, so the cases do not build on each other.
    auto spoilt = [&](const char* what, auto spoil) {
        auto m = original;
        spoil(m);
        cases.push_back({what, std::move(m)});
    };
    spoilt("magic", [](auto& m) { m[1] = 'X'; });
    spoilt("version", [](auto& m) { m[4] = 99; });
    spoilt("tile count beyond the limit", [](auto& m) {
        const std::uint32_t n = 1u << 30;
        std::memcpy(&m[8], &n, 4);
    });
    // Raises the low byte of the tile count, so the header promises a tile that the data does not
    // hold.
    spoilt("one tile too many", [](auto& m) { m[8] += 1; });
    spoilt("tile grid of zero width", [](auto& m) { std::memset(&m[24], 0, 4); });
    spoilt("tile longer than the mesh", [](auto& m) {
        // Close to the top of 32 bits: added to the offset 36 in 32-bit arithmetic it would wrap
        // round to 20 and look as if it fitted.
        const std::uint32_t n = 0xfffffff0u;
        std::memcpy(&m[kBlobHeader], &n, 4);
    });
    spoilt("stray bytes", [](auto& m) { m.insert(m.end(), {0, 0, 0, 0}); });
    // Appends the first tile with its length and raises the count to match, so the envelope adds
    // up and only the repetition is wrong.
    spoilt("the same tile twice", [&](auto& m) {
        const std::vector<std::uint8_t> tile(original.begin() + kBlobHeader,
                                             original.begin() +
                                                 static_cast<std::ptrdiff_t>(kFirstTile + firstTileSize));
        m.insert(m.end(), tile.begin(), tile.end());
        m[8] += 1;
    });
    // The cuts leave an empty mesh, part of the magic, a header with no tile, 50 bytes of the
    // first tile, and all but the last byte.
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{3}, kBlobHeader, kFirstTile + 50, original.size() - 1})
        cases.push_back(
            {"cut short", std::vector<std::uint8_t>(original.begin(),
                                                    original.begin() + static_cast<std::ptrdiff_t>(cut))});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.mesh.size() << " bytes)");
        std::string error;
        EXPECT_FALSE(NavMeshBlob::Read(c.mesh.data(), c.mesh.size(), &error));
        EXPECT_FALSE(error.empty());
    }
}

// Whatever random damage does to a mesh, loading it either refuses it or gives a mesh that
// agents and queries can use without harm.
TEST(NavMeshBlob, RandomlyDamagedMeshIsRefusedOrHarmless)
{
    const auto original = BuiltMesh();
    // The fixed seed makes a failing round come up again on the next run with the same standard
    // library.
    std::mt19937 random(20240611);
    LogCapture quiet;
    int refused = 0;
    const int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        auto mesh = original;
        std::uniform_int_distribution<std::size_t> where(0, mesh.size() - 1);
        // Runs through 1 to 6 bytes: round 0 changes one, round 5 six, and round 6 one again. A
        // byte may happen to be given its old value.
        const int flips = 1 + round % 6;
        for (int i = 0; i < flips; ++i)
            mesh[where(random)] = static_cast<std::uint8_t>(random());
        NavWorld world;
        if (!world.LoadMesh(mesh)) {
            ++refused;
            continue;
        }
        // The results from here on are ignored, since a damaged mesh that loads may give other
        // answers or none. What counts is that each call returns without a crash or a hang.
        const NavAgentId a = world.AddAgent("A", {-5, 0, -5});
        const NavAgentId b = world.AddAgent("B", {5, 0, 5});
        world.SetDestination(a, {-5, 0, 5});
        world.SetDestination(b, {-5, 0, -5});
        navtest::Step(world, 20);
        world.RemainingDistance(a);
        world.FindPath({-5, 0, -5}, {5, 0, 5});
        world.Raycast({-5, 0, -5}, {5, 0, 5});
        world.SamplePosition({0, 0, 0}, 3);
        world.DrawDebug([](Vec3, Vec3, Vec4) {});
    }
    // With 300 rounds, more than 30 must be refused; otherwise the test would pass even if the
    // reader checked next to nothing.
    EXPECT_GT(refused, rounds / 10) << "the checks should catch much of the damage";
}

} // namespace
} // namespace fs
