// The weapons under load: a 64 m arena with pillars, 200 trigger volumes and 30 enemy bodies, with
// 100 of the game's own rockets (content/templates/weapons/rocket.json) in flight. A rocket that
// bursts is replaced by a new one fired from a random place, as players keep firing, so every
// tick has bursts in it: sphere queries, damage messages, explosion effects, removals.
// And the cost of one hitscan shot: the ray, the damage message, a bullet hole or blood.

#include "engine/audio/AudioSource.h"
#include "engine/core/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/GameTypes.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/flow/GameManager.h"
#include "game/player/CameraShake.h"
#include "game/weapons/HitscanWeapon.h"
#include "game/weapons/Rocket.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using namespace fs;

namespace {

constexpr int kEnemyLayer = 9;
constexpr int kLevelLayer = 10;
constexpr int kRocketLayer = 13;
constexpr int kTriggerLayer = 14;
constexpr float kArena = 64;

/// Keeps `count` rockets in the air, firing a new one from a random place for each one gone.
class BenchLauncher : public Component
{
public:
    std::shared_ptr<Template> rocket;
    std::shared_ptr<Template> explosion;
    int count = 100;
    std::vector<Ref<GameObject>> flying;
    std::mt19937 rng{7};
    int fired = 0;

    void FixedUpdate() override
    {
        std::erase_if(flying, [](const Ref<GameObject>& r) { return !r; });
        std::uniform_real_distribution<float> unit(0, 1);
        while (static_cast<int>(flying.size()) < count) {
            Vec3 from(-28 + 56 * unit(rng), 0.8f + 2 * unit(rng), -28 + 56 * unit(rng));
            GameObject* r = GetScene().Instantiate(*rocket, from, Identity());
            auto* tuning = r->GetComponent<Rocket>();
            tuning->damage = 100;
            tuning->radius = 3;
            tuning->layerMask = LayerMask{(1u << kEnemyLayer) | (1u << kLevelLayer)};
            tuning->explosion = explosion;
            tuning->shakeRadius = 8;
            float yaw = unit(rng) * 2 * kPi;
            r->GetComponent<RigidBody>()->AddImpulse(
                Vec3(std::cos(yaw), 0.05f * (unit(rng) - 0.5f), std::sin(yaw)) * 22.0f);
            flying.emplace_back(r);
            ++fired;
        }
    }
};

/// Takes the blasts' damage, as an enemy's body would.
class BenchBody : public Component
{
public:
    float health = 1e9f;
    void TakeDamage(float amount) { health -= amount; }
    static void Describe(TypeInfo<BenchBody>& t) { t.Message("TakeDamage", &BenchBody::TakeDamage); }
};

struct Arena
{
    std::unique_ptr<Engine> engine;
    PhysicsService* physics = nullptr;
    GameObject* camera = nullptr;
    std::mt19937 rng{3};

    Arena()
    {
        Log::SetEcho(false);
        RegisterGameTypes();
        RegisterRenderTypes();
        RegisterAudioTypes();
        EngineConfig config;
        config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(config);
        LoadErrors errors; // the layer names the templates use
        if (!engine->LoadSceneList("scenes.json", &errors))
            for (const LoadError& e : errors)
                Log::Error(e.ToString());
        engine->World().ignoreLayers[kRocketLayer] |= 1u << kRocketLayer;
        physics = engine->AddSubsystem(std::make_unique<PhysicsService>(*engine));
        Scene& scene = engine->GetScene();

        auto box = [&](const char* name, Vec3 centre, Vec3 size, int layer, bool trigger = false) {
            GameObject* o = scene.CreateObject(name);
            o->SetActive(false);
            o->SetLayer(layer);
            o->SetPosition(centre);
            auto* b = o->AddComponent<BoxCollider>();
            b->SetSize(size);
            b->SetTrigger(trigger);
            return o;
        };
        const float h = kArena / 2;
        box("Floor", {0, -0.5f, 0}, {kArena, 1, kArena}, kLevelLayer)->SetActive(true);
        box("Ceiling", {0, 5.5f, 0}, {kArena, 1, kArena}, kLevelLayer)->SetActive(true);
        box("North", {0, 2.5f, h}, {kArena, 5, 1}, kLevelLayer)->SetActive(true);
        box("South", {0, 2.5f, -h}, {kArena, 5, 1}, kLevelLayer)->SetActive(true);
        box("East", {h, 2.5f, 0}, {1, 5, kArena}, kLevelLayer)->SetActive(true);
        box("West", {-h, 2.5f, 0}, {1, 5, kArena}, kLevelLayer)->SetActive(true);
        for (int x = -3; x <= 3; ++x)
            for (int z = -3; z <= 3; ++z)
                if ((x + z) % 2 == 0)
                    box("Pillar", {x * 8.0f, 2.5f, z * 8.0f}, {1, 5, 1}, kLevelLayer)->SetActive(true);

        std::uniform_real_distribution<float> unit(0, 1);
        auto anywhere = [&](float y) { return Vec3(-30 + 60 * unit(rng), y, -30 + 60 * unit(rng)); };
        for (int i = 0; i < 200; ++i)
            box("Zone", anywhere(1), {1, 2, 1}, kTriggerLayer, true)->SetActive(true);
        for (int i = 0; i < 30; ++i) {
            GameObject* o = box("Enemy", anywhere(0.9f), {0.8f, 1.8f, 0.8f}, kEnemyLayer);
            o->AddComponent<BenchBody>();
            o->SetActive(true);
        }

        camera = scene.CreateObject("Main Camera");
        camera->SetTag("MainCamera");
        camera->SetPosition({0, 1.6f, 0});
        camera->AddComponent<CameraShake>();
    }

    std::shared_ptr<Template> Load(const std::string& path)
    {
        LoadErrors errors;
        auto t = engine->Assets().Load<Template>(path, &errors);
        for (const LoadError& e : errors)
            Log::Error(e.ToString());
        if (!t || !t->root)
            std::abort();
        return t;
    }
};

void BM_PhysicsTickWith100RocketsAnd200Triggers(benchmark::State& state)
{
    Arena arena;
    GameObject* o = arena.engine->GetScene().CreateObject("Launcher");
    o->SetActive(false);
    auto* launcher = o->AddComponent<BenchLauncher>();
    launcher->rocket = arena.Load("templates/weapons/rocket.json");
    launcher->explosion = arena.Load("templates/weapons/explosion.json");
    launcher->rocket->root->GetComponent<Rocket>()->destroyAfter = 1e9f;
    o->SetActive(true);
    for (int i = 0; i < 100; ++i) // into the steady state: rockets everywhere, bursts going on
        arena.engine->Frame(0.02);
    const int firedBefore = launcher->fired;
    for (auto _ : state)
        arena.engine->Frame(0.02); // one frame, one physics tick
    state.counters["bursts/tick"] = double(launcher->fired - firedBefore) / double(state.iterations());
    state.counters["rockets"] = double(launcher->flying.size());
    state.counters["colliders"] = double(arena.physics->ColliderCount());
}
BENCHMARK(BM_PhysicsTickWith100RocketsAnd200Triggers)->Unit(benchmark::kMicrosecond);

/// One hitscan shot from the middle of the arena, turned a little more every shot, at the walls
/// and pillars (a bullet hole each) or at an enemy standing in front (blood and a hidden shot).
void HitscanShots(benchmark::State& state, bool atEnemy)
{
    Arena arena;
    Scene& scene = arena.engine->GetScene();
    GameObject* manager = scene.CreateObject("GameManager");
    manager->AddComponent<GameManager>();
    GameObject* holder = scene.CreateObject("WeaponHolder", arena.camera);
    GameObject* o = scene.CreateObject("Rifle", holder);
    o->SetActive(false);
    o->AddComponent<AudioSource>();
    auto* w = o->AddComponent<HitscanWeapon>();
    w->magazineSize = 0;
    w->ammoType = AmmoType::InfinityAmmo;
    w->weaponDamage = 12;
    w->weaponRange = 100;
    w->raycastMask = LayerMask{(1u << kEnemyLayer) | (1u << kLevelLayer)};
    w->bulletHole = arena.Load("templates/weapons/bullet_hole.json");
    o->SetActive(true);
    if (atEnemy) {
        GameObject* enemy = scene.CreateObject("Grunt");
        enemy->SetActive(false);
        enemy->SetTag("Enemy");
        enemy->SetLayer(kEnemyLayer);
        enemy->SetPosition({0, 1, 0});
        enemy->AddComponent<BoxCollider>()->SetSize({6, 2, 6});
        auto* body = enemy->AddComponent<Enemy>();
        body->maxHealth = 1000000000;
        body->Blood = {w->bulletHole};
        enemy->AddComponent<EnemyStates>();
        enemy->SetActive(true);
        arena.camera->SetPosition({0, 1.6f, -5});
    }
    arena.engine->Frame(0.02);
    float yaw = 0;
    int shots = 0;
    for (auto _ : state) {
        arena.camera->SetEulerAngles({2, atEnemy ? yaw * 0.1f - 15 : yaw, 0});
        yaw = yaw > 300 ? 0 : yaw + 0.37f;
        w->isShot = true;
        w->FixedUpdate();
        if (++shots % 64 == 0) { // the frame removes the holes past the cap
            state.PauseTiming();
            arena.engine->Frame(0.02);
            state.ResumeTiming();
        }
    }
    state.counters["marks"] = double(HitscanWeapon::kMaxMarks);
}

void BM_HitscanShotAtTheLevel(benchmark::State& state)
{
    HitscanShots(state, false);
}
BENCHMARK(BM_HitscanShotAtTheLevel);

void BM_HitscanShotAtAnEnemy(benchmark::State& state)
{
    HitscanShots(state, true);
}
BENCHMARK(BM_HitscanShotAtAnEnemy);

} // namespace

BENCHMARK_MAIN();
