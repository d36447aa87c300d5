// Navigation costs on generated levels: building the mesh, loading it from the cache, and one
// frame of a crowd chasing a moving target. Levels come from a table of functions so other levels
// (the game's own first level among them) are one line each.

#include "RoomGridLevel.h"

#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <random>
#include <unistd.h>

namespace fs::navbench {
namespace {

struct Level
{
    const char* name;
    RoomGrid (*make)();
};

const Level kLevels[] = {
    {"Rooms8x8", [] { return MakeRoomGrid(8, 8, 150000); }},
    {"DemoLevel", [] { return MakeDemoLevel(); }},
};

const RoomGrid& Get(const Level& level)
{
    static std::map<const Level*, RoomGrid> made;
    auto it = made.find(&level);
    if (it == made.end())
        it = made.emplace(&level, level.make()).first;
    return it->second;
}

const std::vector<std::uint8_t>& MeshOf(const Level& level)
{
    static std::map<const Level*, std::vector<std::uint8_t>> meshes;
    auto it = meshes.find(&level);
    if (it == meshes.end())
        it = meshes.emplace(&level, NavMeshBuilder().Build(Get(level).geometry).mesh).first;
    return it->second;
}

std::string CacheDir()
{
    return (std::filesystem::temp_directory_path() / ("flatshot-nav-bench-" + std::to_string(::getpid())))
        .string();
}

void Build(benchmark::State& state, const Level* level, int threads)
{
    const RoomGrid& grid = Get(*level);
    NavMeshBuilder builder;
    builder.SetThreadCount(threads);
    NavBuildResult r;
    for (auto _ : state) {
        r = builder.Build(grid.geometry);
        benchmark::DoNotOptimize(r.mesh.data());
    }
    if (!r.Ok())
        state.SkipWithError(r.error.c_str());
    state.counters["triangles"] = static_cast<double>(grid.geometry.TriangleCount());
    state.counters["tiles"] = r.tileCount;
    state.counters["polygons"] = r.polygonCount;
    state.counters["mesh_kB"] = static_cast<double>(r.mesh.size()) / 1024.0;
}

// A second load of the same level: hash the geometry, read and check the cache file, load the mesh.
void CachedLoad(benchmark::State& state, const Level* level)
{
    const RoomGrid& grid = Get(*level);
    const std::string dir = CacheDir();
    NavMeshBuilder builder;
    if (!builder.BuildCached(grid.geometry, dir, level->name).Ok()) {
        state.SkipWithError("could not build");
        return;
    }
    bool fromCache = true;
    for (auto _ : state) {
        NavBuildResult r = builder.BuildCached(grid.geometry, dir, level->name);
        fromCache = fromCache && r.fromCache;
        NavWorld world;
        benchmark::DoNotOptimize(world.LoadMesh(r.mesh));
    }
    std::filesystem::remove_all(dir);
    if (!fromCache)
        state.SkipWithError("the cache was not used");
}

// Kept out of line so that profilers can tell the measured frames from the warm-up.
template <typename F> [[gnu::noinline]] void TimedFrame(F& frame)
{
    frame();
}

// The target walks back and forth along a path through the whole level at 5 m/s, as a player
// would; every agent is told its position every frame, as the chase state does.
void Crowd(benchmark::State& state, const Level* level, float stepInterval)
{
    const RoomGrid& grid = Get(*level);
    const int agents = static_cast<int>(state.range(0));
    NavWorld world;
    world.SetStepInterval(stepInterval);
    if (!world.LoadMesh(MeshOf(*level))) {
        state.SkipWithError("could not load the mesh");
        return;
    }
    auto route = world.FindPath(grid.roomCentres.front(), grid.roomCentres.back());
    if (!route || route->corners.size() < 2) {
        state.SkipWithError("no route for the target");
        return;
    }
    std::vector<Vec3> loop = route->corners;
    loop.insert(loop.end(), route->corners.rbegin() + 1, route->corners.rend());

    std::mt19937 random(7);
    std::uniform_real_distribution<float> offset(-grid.roomSize * 0.4f, grid.roomSize * 0.4f);
    std::vector<NavAgentId> ids;
    for (int i = 0; i < agents; ++i) {
        const Vec3 room = grid.roomCentres[static_cast<std::size_t>(i) % grid.roomCentres.size()];
        ids.push_back(world.AddAgent("Imp", room + Vec3(offset(random), 0, offset(random))));
    }

    std::size_t leg = 0;
    Vec3 target = loop[0];
    const float dt = 1.0f / 60.0f;
    auto frame = [&] {
        float step = 5.0f * dt;
        while (step > 0) {
            const Vec3 to = loop[(leg + 1) % loop.size()];
            const float d = Distance(target, to);
            if (d > step) {
                target += (to - target) * (step / d);
                step = 0;
            } else {
                target = to;
                step -= d;
                leg = (leg + 1) % loop.size();
            }
        }
        for (NavAgentId id : ids)
            world.SetDestination(id, target);
        world.Update(dt);
    };
    // The first paths are all planned at once, and the crowd takes a while to gather behind the
    // target: measure after 10 s of chase, over a fixed 10 s so that runs compare.
    for (int i = 0; i < 600; ++i)
        frame();
    for (auto _ : state)
        TimedFrame(frame);
    state.counters["per_agent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * agents,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int Register()
{
    Log::SetEcho(false);
    for (const Level& level : kLevels) {
        const std::string name = level.name;
        benchmark::RegisterBenchmark(("NavBuild/" + name + "/threads:1").c_str(), Build, &level, 1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("NavBuild/" + name + "/threads:2").c_str(), Build, &level, 2)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("NavCachedLoad/" + name).c_str(), CachedLoad, &level)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("NavCrowd/" + name + "/everyFrame").c_str(), Crowd, &level, 0.0f)
            ->Arg(100)
            ->Arg(1000)
            ->Iterations(600)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("NavCrowd/" + name + "/step30Hz").c_str(), Crowd, &level, 1.0f / 30)
            ->Arg(100)
            ->Arg(1000)
            ->Iterations(600)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}

const int registered = Register();

} // namespace
} // namespace fs::navbench

BENCHMARK_MAIN();
