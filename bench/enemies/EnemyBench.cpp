// Enemies at scale, through the real engine frame: physics, navigation, the behaviour, the sight
// test, the eyes and the bodies, on a generated level built from brushes as a scene load builds it.
//
//  - The arena: an 80 x 80 m hall with pillars, the player walking a circle in its middle and
//    1,000 enemies that see all round chasing the player (they never get to strike, so they keep
//    chasing, and every one of them runs its sight test on every frame).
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
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/GameTypes.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/Vision.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

namespace fs::bench {

namespace {

constexpr int kPlayerLayer = 8;
constexpr int kEnemyLayer = 9;
constexpr int kLevelLayer = 10;
constexpr float kHall = 80;       // metres, the arena's side
constexpr float kRoom = 10;       // metres, a barracks room's side
constexpr int kRoomsPerSide = 12; // barracks rooms: 12 x 12, south of the hall
constexpr double kFrame = 1.0 / 60;

class Level
{
public:
    /// `enemyPairs`: whether enemies touch one another (the layer matrix of the scene list).
    Level(int guards, bool enemyPairs)
    {
        Log::SetEcho(false);
        RegisterGameTypes();
        dataDir =
            std::filesystem::temp_directory_path() / ("flatshot-enemy-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir);
        Storage::SetDataDir(dataDir.string());
        engine = std::make_unique<Engine>();
        if (!enemyPairs) {
            // As the game's scene list has it: enemies never touch one another, nor the level's
            // brushes (they walk on the navigation mesh; missiles and rockets still meet both).
            engine->World().ignoreLayers[kEnemyLayer] |= (1u << kEnemyLayer) | (1u << kLevelLayer);
            engine->World().ignoreLayers[kLevelLayer] |= 1u << kEnemyLayer;
        }
        physics = engine->AddSubsystem(std::make_unique<PhysicsService>(*engine));
        nav = engine->AddSubsystem(std::make_unique<NavService>(*engine));
        BuildGeometry(guards > 0);
        MakePlayer();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int i = 0; i < 1000; ++i) {
            Vec3 at{-kHall / 2 + 4 + (kHall - 8) * unit(rng), 0, -kHall / 2 + 4 + (kHall - 8) * unit(rng)};
            if (glm::length(at) < 8)
                at *= 8 / std::max(glm::length(at), 0.1f);
            EnemyStates* es = MakeEnemy(at, unit(rng) * 360);
            es->viewAngle = 400; // sees all round: always chasing
            es->attackRange = 0; // never close enough to strike
            chasers.push_back(es);
        }
        const float south = -kHall / 2 - 1;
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
    float angle = 0;
    std::filesystem::path dataDir;

private:
    void Box(GameObject* root, Vec3 centre, Vec3 size, bool walkable)
    {
        GameObject* o = engine->GetScene().NewUncreatedObject("Box", root);
        o->SetLayer(kLevelLayer);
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
        Box(root, {0, -0.25f, 0}, {kHall, 0.5f, kHall}, true);
        Box(root, {0, h / 2, kHall / 2}, {kHall, h, t}, false);
        Box(root, {0, h / 2, -kHall / 2}, {kHall, h, t}, false);
        Box(root, {kHall / 2, h / 2, 0}, {t, h, kHall}, false);
        Box(root, {-kHall / 2, h / 2, 0}, {t, h, kHall}, false);
        for (int x = -3; x <= 3; ++x)
            for (int z = -3; z <= 3; ++z)
                if (x != 0 || z != 0)
                    Box(root, {x * 10.0f, h / 2, z * 10.0f}, {1, h, 1}, false);
        if (barracks) {
            const float side = kRoomsPerSide * kRoom, south = -kHall / 2 - 1;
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

// The dearest sight test: the player inside the cone but out of reach, so the ray from the eyes
// meets nothing and the second ray, from the feet, is cast as well (2 m rays, in the crowd).
void BM_SightTestWithBothRays(benchmark::State& state)
{
    Level& level = Arena();
    for (EnemyStates* es : level.chasers)
        es->patrolRange = 2;
    std::size_t i = 0, seen = 0;
    for (auto _ : state)
        seen += level.chasers[i++ % level.chasers.size()]->EnemySpotted();
    for (EnemyStates* es : level.chasers)
        es->patrolRange = 40;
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

} // namespace

} // namespace fs::bench

BENCHMARK_MAIN();
