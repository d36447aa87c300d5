// Enemies at scale, through the real engine frame: physics, navigation, the behaviour, the sight
// test, the eyes and the bodies, on a generated level built from brushes as a scene load builds it.
//
//  - The arena: an 80 x 80 m hall with pillars, the player walking a circle in its middle and
//    1,000 enemies that see all round chasing the player (they never get to strike, so they keep
//    chasing, and every one of them runs its sight test on every frame). Arenas of other sizes
//    hold other numbers of chasers at the same density (a 25 m hall for 100, 253 m for 10,000);
//    their pillars stand in the way of walking but not of seeing, so that every chaser keeps
//    chasing however far across the hall it stands.
//  - The barracks: beside the hall, behind a solid wall, 9,000 guards more in a grid of closed
//    rooms, standing at their posts (a metre apart) facing every way: their sight tests run too,
//    and meet walls.
//
// Run pinned to one core for steady figures, e.g.
//     taskset -c 2 build/bench/enemies/bench_enemies --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true

#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshBlob.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/GameTypes.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/Vision.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace fs::bench {

namespace {

constexpr int kPlayerLayer = 8;
constexpr int kEnemyLayer = 9;
constexpr int kLevelLayer = 10;
constexpr int kPillarLayer = 11;  // pillars the enemies see through (the arenas of other sizes)
constexpr float kHall = 80;       // metres, the arena's side for 1,000 chasers
constexpr float kRoom = 10;       // metres, a barracks room's side
constexpr int kRoomsPerSide = 12; // barracks rooms: 12 x 12, south of the hall
constexpr double kFrame = 1.0 / 60;

class Level
{
public:
    /// `enemyPairs`: whether enemies touch one another (the layer matrix of the scene list).
    /// `seeThroughPillars`: pillars block walking but not sight, so every chaser sees the player
    /// whatever the size of the hall (behind pillars, ever more of them would not as it grows).
    Level(int guards, bool enemyPairs, int chaserCount = 1000, bool seeThroughPillars = false)
        : hall(kHall * std::sqrt(static_cast<float>(chaserCount) / 1000)),
          pillarLayer(seeThroughPillars ? kPillarLayer : kLevelLayer)
    {
        Log::SetEcho(false);
        RegisterGameTypes();
        static int made = 0;
        dataDir = std::filesystem::temp_directory_path() /
                  ("flatshot-enemy-bench-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        std::filesystem::create_directories(dataDir);
        Storage::SetDataDir(dataDir.string());
        engine = std::make_unique<Engine>();
        if (!enemyPairs) {
            // As the game's scene list has it: enemies never touch one another, nor the level's
            // brushes (they walk on the navigation mesh; missiles and rockets still meet both).
            engine->World().ignoreLayers[kEnemyLayer] |= (1u << kEnemyLayer) | (1u << kLevelLayer);
            engine->World().ignoreLayers[kLevelLayer] |= 1u << kEnemyLayer;
            engine->World().ignoreLayers[kEnemyLayer] |= 1u << kPillarLayer;
            engine->World().ignoreLayers[kPillarLayer] |= 1u << kEnemyLayer;
        }
        physics = engine->AddSubsystem(std::make_unique<PhysicsService>(*engine));
        nav = engine->AddSubsystem(std::make_unique<NavService>(*engine));
        BuildGeometry(guards > 0);
        MakePlayer();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int i = 0; i < chaserCount; ++i) {
            Vec3 at{-hall / 2 + 4 + (hall - 8) * unit(rng), 0, -hall / 2 + 4 + (hall - 8) * unit(rng)};
            if (glm::length(at) < 8)
                at *= 8 / std::max(glm::length(at), 0.1f);
            EnemyStates* es = MakeEnemy(at, unit(rng) * 360);
            es->viewAngle = 400;                                    // sees all round: always chasing
            es->attackRange = 0;                                    // never close enough to strike
            es->patrolRange = std::max(40, static_cast<int>(hall)); // sees across the arena
            chasers.push_back(es);
        }
        const float south = -hall / 2 - 1;
        // Each room's guards stand at posts 1.1 m apart, a little off a grid of 8 x 8, so that no
        // two posts are closer than two agents' radii (guards sharing a post push each other off
        // it for ever, which is no way to stand guard).
        constexpr int kRooms = kRoomsPerSide * kRoomsPerSide;
        for (int i = 0; i < guards; ++i) {
            int room = i % kRooms, post = (i / kRooms) % 64;
            float cx = -kRoomsPerSide * kRoom / 2 + (room % kRoomsPerSide + 0.5f) * kRoom;
            float cz = south - (room / kRoomsPerSide + 0.5f) * kRoom;
            Vec3 at{cx + 1.1f * (post % 8 - 3.5f) + 0.2f * (unit(rng) - 0.5f), 0,
                    cz + 1.1f * (post / 8 - 3.5f) + 0.2f * (unit(rng) - 0.5f)};
            MakeEnemy(at, unit(rng) * 360);
        }
        // Five seconds to settle: the chase begins and the crowd forms round the player.
        for (int i = 0; i < 300; ++i)
            Frame();
    }
    ~Level()
    {
        engine.reset();
        std::filesystem::remove_all(dataDir);
    }

    void Frame()
    {
        // The player walks a circle of 6 m about the hall's centre at 3 m/s.
        angle += static_cast<float>(kFrame) * 3 / 6;
        player->SetPosition({6 * std::cos(angle), 0, 6 * std::sin(angle)});
        engine->Frame(kFrame);
    }

    int Chasing() const
    {
        int n = 0;
        for (EnemyStates* es : chasers)
            n += es->currentState == es->chaseState.get() ? 1 : 0;
        return n;
    }

    std::unique_ptr<Engine> engine;
    PhysicsService* physics = nullptr;
    NavService* nav = nullptr;
    GameObject* player = nullptr;
    std::vector<EnemyStates*> chasers;
    float hall; // metres, the arena's side
    float angle = 0;
    std::filesystem::path dataDir;

private:
    int pillarLayer;

    void Box(GameObject* root, Vec3 centre, Vec3 size, bool walkable, int layer = kLevelLayer)
    {
        GameObject* o = engine->GetScene().NewUncreatedObject("Box", root);
        o->SetLayer(layer);
        o->SetLocalPosition(centre);
        auto* b = o->AddComponent<Brush>();
        b->size = size;
        b->walkable = walkable;
    }

    void BuildGeometry(bool barracks)
    {
        Scene& scene = engine->GetScene();
        GameObject* root = scene.NewUncreatedObject("Level", nullptr);
        const float h = 3, t = 0.3f;
        Box(root, {0, -0.25f, 0}, {hall, 0.5f, hall}, true);
        Box(root, {0, h / 2, hall / 2}, {hall, h, t}, false);
        Box(root, {0, h / 2, -hall / 2}, {hall, h, t}, false);
        Box(root, {hall / 2, h / 2, 0}, {t, h, hall}, false);
        Box(root, {-hall / 2, h / 2, 0}, {t, h, hall}, false);
        // Pillars every 10 m, none at the centre nor within 5 m of the walls.
        const int pillars = static_cast<int>((hall / 2 - 5) / 10);
        for (int x = -pillars; x <= pillars; ++x)
            for (int z = -pillars; z <= pillars; ++z)
                if (x != 0 || z != 0)
                    Box(root, {x * 10.0f, h / 2, z * 10.0f}, {1, h, 1}, false, pillarLayer);
        if (barracks) {
            const float side = kRoomsPerSide * kRoom, south = -hall / 2 - 1;
            Box(root, {0, -0.25f, south - side / 2}, {side, 0.5f, side}, true);
            for (int i = 0; i <= kRoomsPerSide; ++i) {
                Box(root, {-side / 2 + i * kRoom, h / 2, south - side / 2}, {t, h, side}, false);
                Box(root, {0, h / 2, south - i * kRoom}, {side, h, t}, false);
            }
        }
        physics->OnSceneBuilt(scene);
        nav->OnSceneBuilt(scene);
        scene.CreateLoadedRoot(root);
    }

    void MakePlayer()
    {
        player = engine->GetScene().CreateObject("Player");
        player->SetActive(false);
        player->SetTag("Player");
        player->SetLayer(kPlayerLayer);
        player->AddComponent<CharacterMotor>();
        player->SetActive(true);
    }

    /// An enemy as the level templates make one (without its pictures and sounds).
    EnemyStates* MakeEnemy(Vec3 at, float yaw)
    {
        GameObject* o = engine->GetScene().CreateObject("Enemy");
        o->SetActive(false);
        o->SetTag("Enemy");
        o->SetLayer(kEnemyLayer);
        o->SetPosition(at);
        o->SetRotation(AngleAxis(yaw, kUp));
        o->AddComponent<SpriteRenderer>();
        auto* box = o->AddComponent<BoxCollider>();
        box->SetCenter({0, 0.85f, 0});
        box->SetSize({0.9f, 1.7f, 0.4f});
        auto* touch = o->AddComponent<CapsuleCollider>();
        touch->SetTrigger(true);
        touch->SetCenter({0, 0.6f, 0});
        touch->SetRadius(0.55f);
        touch->SetHeight(1.2f);
        auto* agent = o->AddComponent<NavMeshAgent>();
        agent->speed = 3.6f;
        agent->acceleration = 14;
        agent->radius = 0.4f;
        agent->stoppingDistance = 0.6f;
        agent->updateRotation = false;
        auto* es = o->AddComponent<EnemyStates>();
        es->patrolRange = 40;
        es->viewAngle = 110;
        es->raycastMask.bits = (1u << 0) | (1u << kPlayerLayer) | (1u << kLevelLayer);
        es->attackRange = 1.8f;
        es->meleeDamage = 10;
        es->melleDelay = 1;
        es->stayAlertTime = 4;
        auto* body = o->AddComponent<Enemy>();
        body->maxHealth = 60;
        GameObject* eyes = engine->GetScene().CreateObject("Vision", o);
        eyes->SetLocalPosition({0, 1.5f, 0});
        eyes->AddComponent<Vision>();
        es->vision = eyes;
        o->SetActive(true);
        return es;
    }
};

/// The levels live as long as the run; each is made the first time a benchmark asks for it.
Level& Arena(bool enemyPairs = true)
{
    if (enemyPairs) {
        static Level withPairs(0, true);
        return withPairs;
    }
    static Level withoutPairs(0, false);
    return withoutPairs;
}

Level& ArenaAndBarracks(bool enemyPairs = true)
{
    if (enemyPairs) {
        static Level withPairs(9000, true);
        return withPairs;
    }
    static Level withoutPairs(9000, false);
    return withoutPairs;
}

// One sight test: the player found by tag, the cone, and the ray from the eyes that meets the
// player (or whatever stands in the way).
void BM_SightTest(benchmark::State& state)
{
    Level& level = Arena();
    std::size_t i = 0, seen = 0;
    for (auto _ : state)
        seen += level.chasers[i++ % level.chasers.size()]->EnemySpotted();
    state.counters["seen%"] = 100.0 * double(seen) / double(state.iterations());
}
BENCHMARK(BM_SightTest);

// The dearest sight test: the player inside the cone but out of reach, so the 30 m ray from the
// eyes meets nothing and the second one, from the feet, is cast as well. A second object tagged
// "Player" beside the first keeps the test from ruling both rays out before casting them (it does
// that only when there is one player), and only the enemies whose rays pass clear of the pillars
// take part: every test here is the cone and two whole 30 m rays through the crowd's level.
void BM_SightTestWithBothRays(benchmark::State& state)
{
    Level& level = Arena();
    const Vec3 playerWas = level.player->Position();
    const Vec3 far{level.hall / 2 - 1, 0, 3};
    level.player->SetPosition(far);
    GameObject* decoy = level.engine->GetScene().CreateObject("Decoy");
    decoy->SetTag("Player");
    decoy->SetPosition(far);
    const int rangeWas = level.chasers.front()->patrolRange;
    std::vector<EnemyStates*> clear;
    for (EnemyStates* es : level.chasers) {
        es->patrolRange = 30;
        const Vec3 feet = es->Object().Position();
        const Vec3 u = glm::normalize(far - feet);
        RaycastHit hit;
        if (glm::length(far - feet) > 31 &&
            !level.physics->RayCast(es->vision.Get()->Position(), u, 30, es->raycastMask, &hit) &&
            !level.physics->RayCast(feet, u, 30, es->raycastMask, &hit))
            clear.push_back(es);
    }
    std::size_t i = 0, seen = 0;
    for (auto _ : state)
        seen += clear[i++ % clear.size()]->EnemySpotted();
    for (EnemyStates* es : level.chasers)
        es->patrolRange = rangeWas;
    level.engine->GetScene().DestroyImmediate(decoy);
    level.player->SetPosition(playerWas);
    state.counters["enemies"] = double(clear.size());
    state.counters["seen%"] = 100.0 * double(seen) / double(state.iterations());
}
BENCHMARK(BM_SightTestWithBothRays);

// A whole frame: physics ticks, every enemy's behaviour, sight test, eyes and body, the crowd.
// Argument 1: enemies touch one another as the scene list has it now; 0: the Enemy layer does not
// touch itself.
void BM_Frame1000Chasing(benchmark::State& state)
{
    Level& level = Arena(state.range(0) != 0);
    for (auto _ : state)
        level.Frame();
    state.counters["chasing"] = level.Chasing();
}
BENCHMARK(BM_Frame1000Chasing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Per-enemy cost against the number of chasers, at the same density (the arena grows with them)
// and doing the same (every one of them chasing: the pillars do not hide the player), enemies
// not touching one another as the scene list has it.
Level& ArenaOf(int chasers)
{
    static std::map<int, std::unique_ptr<Level>> made;
    auto& level = made[chasers];
    if (!level)
        level = std::make_unique<Level>(0, false, chasers, true);
    return *level;
}

void BM_FrameChasing(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Level& level = ArenaOf(count);
    for (auto _ : state)
        level.Frame();
    state.counters["chasing"] = level.Chasing();
    state.counters["perEnemy"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameChasing)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Frame1000ChasingAnd9000OnGuard(benchmark::State& state)
{
    Level& level = ArenaAndBarracks(state.range(0) != 0);
    for (auto _ : state)
        level.Frame();
    state.counters["chasing"] = level.Chasing();
    state.counters["objects"] = double(level.engine->GetScene().ObjectCount());
}
BENCHMARK(BM_Frame1000ChasingAnd9000OnGuard)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The parts of a frame, each on its own (the level does not move on between them except through
// the part measured), for the 1,000 chasers alone and with the 9,000 guards beside them.
void Updates(Level& level)
{
    level.engine->GetScene().RunUpdates();
}

void PhysicsTick(Level& level)
{
    level.physics->PhysicsTick(0.02f);
}

void Crowd(Level& level)
{
    level.nav->AfterUpdates(static_cast<float>(kFrame));
}

void BM_Part(benchmark::State& state, bool withGuards, void (*part)(Level&))
{
    Level& level = withGuards ? ArenaAndBarracks(false) : Arena(false);
    for (auto _ : state)
        part(level);
}
BENCHMARK_CAPTURE(BM_Part, 1000ChasingUpdates, false, Updates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Part, 1000ChasingPhysicsTick, false, PhysicsTick)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Part, 1000ChasingCrowd, false, Crowd)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Part, 10kUpdates, true, Updates)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Part, 10kPhysicsTick, true, PhysicsTick)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Part, 10kCrowd, true, Crowd)->Unit(benchmark::kMillisecond);

// The peer of the crowd part: stock Detour, used as its documentation shows, on the arena's own
// mesh. The same 1,000 agents (radius, height, speed and acceleration as the game's), Detour's
// own avoidance settings and neighbour range (twelve radii, as its demo has it), every steering
// option on, and each frame every agent told the player's new place before the crowd's update.
class StockCrowd
{
public:
    explicit StockCrowd(const Level& level)
    {
        std::vector<std::uint8_t> bytes;
        for (const auto& entry : std::filesystem::directory_iterator(level.dataDir))
            if (entry.path().extension() == ".navmesh") {
                std::ifstream in(entry.path(), std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            }
        // The cache file's header ("FSNC", version, key, size, checksum) comes before the mesh.
        constexpr std::size_t kCacheHeader = 32;
        bytes.erase(bytes.begin(),
                    bytes.begin() + static_cast<std::ptrdiff_t>(std::min(kCacheHeader, bytes.size())));
        std::string error;
        auto contents = NavMeshBlob::Read(bytes.data(), bytes.size(), &error);
        if (!contents)
            throw std::runtime_error("stock crowd: " + error);
        dtNavMeshParams params = {};
        dtVcopy(params.orig, contents->origin);
        params.tileWidth = contents->tileWidth;
        params.tileHeight = contents->tileHeight;
        params.maxTiles = static_cast<int>(contents->tiles.size());
        params.maxPolys = contents->maxTilePolygons;
        mesh = dtAllocNavMesh();
        mesh->init(&params);
        for (const auto& tile : contents->tiles) {
            auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size), DT_ALLOC_PERM));
            std::copy(tile.data, tile.data + tile.size, data);
            mesh->addTile(data, static_cast<int>(tile.size), DT_TILE_FREE_DATA, 0, nullptr);
        }
        query = dtAllocNavMeshQuery();
        query->init(mesh, 2048);
        crowd = dtAllocCrowd();
        crowd->init(static_cast<int>(level.chasers.size()), 0.4f, mesh);
        dtCrowdAgentParams ap = {};
        ap.radius = 0.4f;
        ap.height = 1.8f;
        ap.maxAcceleration = 14;
        ap.maxSpeed = 3.6f;
        ap.collisionQueryRange = ap.radius * 12;
        ap.pathOptimizationRange = ap.radius * 30;
        ap.separationWeight = 2;
        ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                         DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        for (const EnemyStates* es : level.chasers) {
            const Vec3 at = es->Object().Position();
            crowd->addAgent(&at.x, &ap);
        }
        // Five seconds to settle, as the game's arena has.
        for (int i = 0; i < 300; ++i)
            Frame();
    }
    ~StockCrowd()
    {
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }

    void Frame()
    {
        angle += static_cast<float>(kFrame) * 3 / 6;
        const float target[3] = {6 * std::cos(angle), 0, 6 * std::sin(angle)};
        const float extents[3] = {2, 4, 2};
        dtPolyRef ref = 0;
        float nearest[3];
        query->findNearestPoly(target, extents, crowd->getFilter(0), &ref, nearest);
        for (int i = 0; i < crowd->getAgentCount(); ++i)
            crowd->requestMoveTarget(i, ref, nearest);
        crowd->update(static_cast<float>(kFrame), nullptr);
    }

private:
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    float angle = 0;
};

void BM_StockDetourCrowd1000Chasing(benchmark::State& state)
{
    static StockCrowd crowd(Arena(false));
    for (auto _ : state)
        crowd.Frame();
}
BENCHMARK(BM_StockDetourCrowd1000Chasing)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace fs::bench

BENCHMARK_MAIN();
