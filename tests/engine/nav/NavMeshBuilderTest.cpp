/*
 * Checks what the mesh builder makes of triangles by questioning the result: the built mesh is
 * loaded into a world, and sampled points or paths show which surfaces became floor. Other tests
 * compare build results directly: the same mesh from one thread or several, and refusals for
 * spoiled input. The cache tests share a fixture that builds into a folder of its own, where what
 * one load finds depends on the file left by the load before it.
 */
#include "NavTestLevels.h"

#include "engine/core/Storage.h"
#include "engine/nav/ContentHash.h"

#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace fs {
namespace {

using navtest::LogCapture;

// A level of several tiles: a 100 x 80 m floor with a few walls and a raised block.
NavGeometry Yard()
{
    // Boxes are given by centre and full size, so the floor's top is at y = 0 and the walls reach
    // from 0 to 3 m. The first wall covers z from -15 to 15 and the second from -10 to 20, on a
    // floor that runs from -40 to 40, so there is a way round either end of both.
    NavGeometry g;
    g.AddBox({0, -0.25f, 0}, {100, 0.5f, 80});
    g.AddBox({-10, 1.5f, 0}, {0.4f, 3, 30});
    g.AddBox({10, 1.5f, 5}, {0.4f, 3, 30});
    g.AddBox({20, 0.15f, -10}, {6, 0.3f, 6});
    return g;
}

// A path counts as reaching `to` when it is complete and its last corner lies within 0.2 m of it.
// The second test catches an end left on the wrong level: the floor beside a 0.6 m ledge is
// already too far below the top.
bool Reachable(const NavGeometry& level, const NavBuildSettings& settings, Vec3 from, Vec3 to)
{
    NavWorld world;
    // A failed assertion in Load returns from Load alone. The world then has no mesh, FindPath
    // gives nothing and the answer is false.
    navtest::Load(world, level, settings);
    auto path = world.FindPath(from, to);
    return path && !path->partial && Distance(path->corners.back(), to) < 0.2f;
}

TEST(NavMeshBuilder, StepHeightDecidesWhichLedgesAgentsClimb)
{
    struct Case
    {
        float ledge, step;
        bool reachable;
    };
    // The second and third cases share the 0.6 m ledge, so the step height alone turns the answer
    // from no (0.4) to yes (0.7).
    for (const Case& c : {Case{0.3f, 0.4f, true}, Case{0.6f, 0.4f, false}, Case{0.6f, 0.7f, true}}) {
        SCOPED_TRACE(testing::Message() << "ledge " << c.ledge << " m, step " << c.step << " m");
        NavBuildSettings settings;
        settings.stepHeight = c.step;
        EXPECT_EQ(Reachable(navtest::FloorWithPlatform(c.ledge), settings, {-5, 0, -5}, {5, c.ledge, 5}),
                  c.reachable);
    }
}

TEST(NavMeshBuilder, SlopeLimitDecidesWhichRampsAreFloor)
{
    // The expected answer is read from the default slope limit, so a changed default moves the
    // expectation with it. The angles need to lie on both sides of that limit for the test to see
    // both answers.
    for (float degrees : {20.0f, 40.0f, 50.0f, 70.0f}) {
        SCOPED_TRACE(testing::Message() << "ramp of " << degrees << " degrees");
        NavGeometry ramp;
        // Tilted about its centre, the ramp has its upper face 0.1 / cos(angle) above the origin:
        // about 0.11 m at 20 degrees and 0.29 m at 70. The 0.5 m reach around y = 0.1 finds it at
        // each of the angles.
        ramp.AddBox({0, 0, 0}, {8, 0.2f, 4}, AngleAxis(degrees, kForward));
        NavWorld world;
        navtest::Load(world, ramp);
        const bool floor = world.SamplePosition({0, 0.1f, 0}, 0.5f).has_value();
        EXPECT_EQ(floor, degrees < NavBuildSettings{}.maxSlope);
    }
}

TEST(NavMeshBuilder, AgentHeightKeepsThemOutFromUnderLowCeilings)
{
    NavGeometry level = navtest::Floor();
    level.AddBox({5, 1.6f, 5}, {6, 0.2f, 6}); // a slab whose underside is 1.5 m up
    for (float height : {1.2f, 2.0f}) {
        SCOPED_TRACE(height);
        NavBuildSettings settings;
        settings.agentHeight = height;
        NavWorld world;
        navtest::Load(world, level, settings);
        // The reach is kept short so that nothing else can answer: the slab's top is 1.7 m up and
        // the open floor starts 3 m away.
        auto under = world.SamplePosition({5, 0, 5}, 0.3f);
        EXPECT_EQ(under.has_value(), height < 1.5f);
    }
}

TEST(NavMeshBuilder, GivesTheSameMeshWhateverTheThreadCount)
{
    const NavGeometry level = Yard();
    NavMeshBuilder builder;
    builder.SetThreadCount(1);
    const NavBuildResult one = builder.Build(level);
    ASSERT_TRUE(one.Ok()) << one.error;
    // The comparison needs enough tiles to share out: with more than eight, four threads have at
    // least two each.
    EXPECT_GT(one.tileCount, 8);
    for (int threads : {2, 4}) {
        builder.SetThreadCount(threads);
        const NavBuildResult many = builder.Build(level);
        ASSERT_TRUE(many.Ok()) << many.error;
        // The whole mesh is compared, so the order in which threads finish tiles must not show in
        // the result.
        EXPECT_EQ(many.mesh, one.mesh) << threads << " threads";
    }
}

TEST(NavMeshBuilder, TilesJoinSoPathsCrossThem)
{
    // The straight line between the two points crosses x = -10 at about z = -8 and x = 10 at about
    // z = 8, inside both walls, so the path has to bend twice.
    NavWorld world;
    navtest::Load(world, Yard());
    // From the west end to the east end, past both walls, across many tiles.
    auto path = world.FindPath({-45, 0, -35}, {45, 0, 35});
    ASSERT_TRUE(path);
    EXPECT_FALSE(path->partial);
    EXPECT_LT(Distance(path->corners.back(), {45, 0, 35}), 0.05f);
}

TEST(NavMeshBuilder, LevelWithNothingToWalkOnGivesAnEmptyMesh)
{
    // Marked as an obstacle, the slab offers no floor on its top either, so this level has
    // triangles and still nothing to walk on.
    NavGeometry ceilingOnly;
    ceilingOnly.AddBox({0, 3, 0}, {10, 0.2f, 10}, Identity(), NavArea::Obstacle);
    for (const NavGeometry& level : {NavGeometry{}, ceilingOnly}) {
        // Nothing to walk on is a success with no polygons, not an error, and the mesh it gives
        // must still load.
        const NavBuildResult r = NavMeshBuilder().Build(level);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.polygonCount, 0);
        NavWorld world;
        ASSERT_TRUE(world.LoadMesh(r.mesh));
        // Capturing starts after the mesh is loaded, so the count below covers just what the agent
        // causes.
        LogCapture log;
        const NavAgentId imp = world.AddAgent("Imp", {0, 0, 0});
        EXPECT_NE(imp, kNoNavAgent);
        EXPECT_FALSE(world.SetDestination(imp, {1, 0, 1}));
        EXPECT_EQ(log.CountContaining("'Imp'"), 2) << "placement, then the refused destination";
    }
}

TEST(NavMeshBuilder, ObstacleTrianglesAreNeverFloor)
{
    // A crate too tall to step onto: walkable, its top is a floor of its own; an obstacle, it is not.
    for (NavArea area : {NavArea::Walkable, NavArea::Obstacle}) {
        SCOPED_TRACE(area == NavArea::Walkable ? "walkable crate" : "obstacle crate");
        NavGeometry level = navtest::Floor();
        level.AddBox({5, 0.5f, 5}, {4, 1, 4}, Identity(), area);
        NavWorld world;
        navtest::Load(world, level);
        // The crate's top is at y = 1, and a reach of 0.3 m cannot fall back on the floor a metre
        // below.
        EXPECT_EQ(world.SamplePosition({5, 1, 5}, 0.3f).has_value(), area == NavArea::Walkable);
        // The obstacle mark must stay with the crate's own triangles and leave the rest of the
        // floor walkable.
        EXPECT_TRUE(world.SamplePosition({-5, 0, -5}, 0.2f));
    }
}

TEST(NavMeshBuilder, RefusesBadGeometryAndSettingsWithAReason)
{
    const float nan = std::nanf("");
    struct GeometryCase
    {
        // A label for the trace; the error text itself is compared by its prefix alone.
        const char* what;
        void (*spoil)(NavGeometry&);
    };
    // Each entry breaks one rule of otherwise good geometry. Dropping one index, for example,
    // leaves a count that no longer divides by 3, and 2e5 puts a vertex 200 km out.
    const GeometryCase geometryCases[] = {
        {"index", [](NavGeometry& g) { g.indices[4] = 1000; }},
        {"multiple of 3", [](NavGeometry& g) { g.indices.pop_back(); }},
        {"areas", [](NavGeometry& g) { g.areas.pop_back(); }},
        {"finite", [](NavGeometry& g) { g.vertices[2].y = std::nanf(""); }},
        {"100 km", [](NavGeometry& g) { g.vertices[0].x = 2e5f; }},
        {"unknown area", [](NavGeometry& g) { g.areas[0] = static_cast<NavArea>(7); }},
    };
    for (const auto& c : geometryCases) {
        SCOPED_TRACE(c.what);
        // A fresh floor for each case, so that one spoiled field cannot hide behind another.
        NavGeometry g = navtest::Floor();
        c.spoil(g);
        const NavBuildResult r = NavMeshBuilder().Build(g);
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(r.mesh.empty());
        // Searching backwards from position 0 can match at the start alone, so this asks whether
        // the error begins with the prefix.
        EXPECT_EQ(r.error.rfind("nav: ", 0), 0u) << r.error;
    }

    struct SettingsCase
    {
        const char* what;
        NavBuildSettings settings;
    };
    // Reset to the defaults before each case, so each entry has a single value out of range.
    NavBuildSettings s;
    std::vector<SettingsCase> settingsCases;
    s = {};
    s.agentRadius = -1;
    settingsCases.push_back({"radius", s});
    s = {};
    s.cellSize = 0.001f;
    settingsCases.push_back({"cell size", s});
    s = {};
    // NaN makes every ordered comparison false, so a check that asks only "too small or too
    // large?" would let it through.
    s.maxSlope = nan;
    settingsCases.push_back({"slope", s});
    s = {};
    s.agentHeight = 100;
    settingsCases.push_back({"height", s});
    for (const auto& c : settingsCases) {
        SCOPED_TRACE(c.what);
        const NavBuildResult r = NavMeshBuilder(c.settings).Build(navtest::Floor());
        EXPECT_FALSE(r.Ok());
    }
}

// Gives each test a folder named after the process and the test, so that runs side by side do not
// read each other's cache. The folder is removed before and after, as a process id can come round
// again.
class NavMeshCacheFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = (std::filesystem::temp_directory_path() /
               ("flatshot-nav-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Goes through the cache and then loads the mesh into a throwaway world, so a mesh read from
    // the file is proved usable too. It returns a value, which rules out ASSERT here: that macro
    // needs a void function.
    NavBuildResult Load(const NavGeometry& level, const NavBuildSettings& settings = {})
    {
        NavBuildResult r = NavMeshBuilder(settings).BuildCached(level, dir + "/nav", "E1M1");
        EXPECT_TRUE(r.Ok()) << r.error;
        NavWorld world;
        std::string error;
        EXPECT_TRUE(world.LoadMesh(r.mesh, &error)) << error;
        return r;
    }

    // Must use the same folder and level name as Load, or the tests would inspect and damage the
    // wrong file.
    std::string CacheFile() const { return NavMeshBuilder::CachePath(dir + "/nav", "E1M1"); }

    std::string dir;
};

// The order matters. There is one file for the level name, so each change of geometry or settings
// replaces what was stored, and the load after it finds the new content.
TEST_F(NavMeshCacheFiles, SecondLoadOfTheSameLevelUsesTheCacheAndAChangedLevelRebuilds)
{
    const NavBuildResult first = Load(navtest::WalledFloor());
    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(Storage::FileExists(CacheFile()));

    const NavBuildResult second = Load(navtest::WalledFloor());
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.mesh, first.mesh);
    EXPECT_EQ(second.polygonCount, first.polygonCount);

    NavGeometry moved = navtest::WalledFloor();
    moved.vertices.back().x += 0.01f;
    const NavBuildResult changed = Load(moved);
    EXPECT_FALSE(changed.fromCache);
    EXPECT_TRUE(Load(moved).fromCache) << "the cache now holds the changed level";

    NavBuildSettings wider;
    wider.agentRadius = 0.7f;
    EXPECT_FALSE(Load(moved, wider).fromCache) << "other settings make another mesh";
    EXPECT_TRUE(Load(moved, wider).fromCache);
}

TEST_F(NavMeshCacheFiles, DamagedCacheFileIsRebuilt)
{
    struct Damage
    {
        const char* what;
        void (*apply)(std::vector<std::uint8_t>&);
    };
    // The first five leave the file at odds with its own header or checksum. The last one repairs
    // the checksum, so the check of the mesh's structure has to refuse it.
    const Damage damages[] = {
        {"emptied", [](std::vector<std::uint8_t>& f) { f.clear(); }},
        {"truncated", [](std::vector<std::uint8_t>& f) { f.resize(f.size() / 2); }},
        {"bad magic", [](std::vector<std::uint8_t>& f) { f[0] = 'X'; }},
        {"a byte of the mesh changed", [](std::vector<std::uint8_t>& f) { f[f.size() - 9] ^= 0x40; }},
        {"grown", [](std::vector<std::uint8_t>& f) { f.resize(f.size() + 16, 0); }},
        {"a broken tile under a checksum that matches",
         [](std::vector<std::uint8_t>& f) {
             // Spoil the first polygon of the first tile, then fix up the checksum as a careless
             // tool might: the structure check still catches it.
             const std::size_t cacheHeader = 32, meshHeader = 32, tileSize = 4;
             // 32 + 32 + 4 = 68: the tile's data starts after both headers and the tile's size
             // field.
             const std::size_t tile = cacheHeader + meshHeader + tileSize;
             dtMeshHeader h;
             // Copied out because a byte buffer promises no alignment for the struct.
             std::memcpy(&h, &f[tile], sizeof h);
             // Detour stores the vertices right after the tile header, three floats (12 bytes)
             // each, and the polygons after them. With a 100-byte header and 10 vertices they
             // start at 68 + 100 + 120 = 288.
             const std::size_t polys =
                 tile + sizeof(dtMeshHeader) + 12 * static_cast<std::size_t>(h.vertCount);
             const std::uint16_t outOfRange = 0xffff;
             std::memcpy(&f[polys + offsetof(dtPoly, verts)], &outOfRange, 2);
             // The checksum covers all that follows the cache header and sits in that header's
             // last 8 bytes, from byte 24, so writing it does not change what it sums.
             const std::uint64_t sum = ContentHash::Of(&f[cacheHeader], f.size() - cacheHeader);
             std::memcpy(&f[24], &sum, 8);
         }},
    };
    // Leaves a good file behind for the first case. Later cases rely on the rebuild at the end of
    // the one before.
    const NavBuildResult original = Load(navtest::WalledFloor());
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        auto file = Storage::ReadFile(CacheFile());
        ASSERT_TRUE(file);
        d.apply(*file);
        ASSERT_TRUE(Storage::WriteFileAtomic(CacheFile(), *file));

        LogCapture log;
        const NavBuildResult r = Load(navtest::WalledFloor());
        EXPECT_FALSE(r.fromCache);
        EXPECT_EQ(r.mesh, original.mesh);
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(log.infos.size(), 1u);
        EXPECT_NE(log.infos[0].find("rebuilding"), std::string::npos) << log.infos[0];
        EXPECT_TRUE(Load(navtest::WalledFloor()).fromCache) << "the rebuilt mesh replaced the damaged file";
    }
}

TEST_F(NavMeshCacheFiles, CacheThatCannotBeWrittenStillGivesTheMesh)
{
    // SetUp removes the folder without making it, and the blocking file needs it to exist.
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Storage::WriteFileAtomic(dir + "/nav", std::string("a file where the folder should be")));
    LogCapture log;
    const NavBuildResult r = NavMeshBuilder().BuildCached(navtest::Floor(), dir + "/nav", "E1M1");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_FALSE(r.mesh.empty());
    EXPECT_EQ(log.CountContaining("nav: could not write"), 1);
}

TEST(NavMeshBuilder, CachePathKeepsTheFileInsideTheFolder)
{
    // Each dot and slash becomes one underscore: the six characters of "../../" give six, and the
    // slash before "passwd" one more.
    EXPECT_EQ(NavMeshBuilder::CachePath("/data/nav", "E1M1"), "/data/nav/E1M1.navmesh");
    EXPECT_EQ(NavMeshBuilder::CachePath("/data/nav", "../../etc/passwd"),
              "/data/nav/______etc_passwd.navmesh");
    // An empty name still yields a file name with a stem.
    EXPECT_EQ(NavMeshBuilder::CachePath("/data/nav", ""), "/data/nav/_.navmesh");
}

} // namespace
} // namespace fs
