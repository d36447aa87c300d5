// The same fight as PhysicsBench.cpp, but built from components through the PhysicsService: the
// generated level's boxes as static brushes (their colliders made by the scene build), 200
// trigger BoxColliders, 30 enemies, the player's character motor and 100 RigidBody sphere
// rockets that are fired again elsewhere when they hit something.

#include "GeneratedLevel.h"

#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace fs::bench {

namespace {

constexpr int kLevelLayer = 0;
constexpr int kRocketLayer = 13;
constexpr int kTriggerLayer = 14;
constexpr int kEnemyLayer = 9;
constexpr int kPlayerLayer = 8;
constexpr float kSightRange = 30;

/// Fired again from a random room when it hits something, as the game fires new rockets.
class BenchRocket : public Component
{
public:
    std::mt19937* rng = nullptr;
    const GeneratedLevel* level = nullptr;
    int* bursts = nullptr;

    void OnCollisionEnter(const Collision&) override
    {
        ++*bursts;
        Fire();
    }
    void Fire()
    {
        std::uniform_real_distribution<float> unit(0, 1);
        const Vec3& c = level->roomCentres[std::size_t(unit(*rng) * 63)];
        Object().SetPosition(c + Vec3(-2 + 4 * unit(*rng), 1 + 2 * unit(*rng), -2 + 4 * unit(*rng)));
        float yaw = unit(*rng) * 2 * kPi;
        GetComponent<RigidBody>()->SetVelocity(
            Vec3(std::cos(yaw), 0.1f * (unit(*rng) - 0.5f), std::sin(yaw)) * 20.0f);
    }
};

/// Counts the trigger messages a zone gets, as a pickup or a door would look at them.
class BenchZone : public Component
{
public:
    int* messages = nullptr;
    void OnTriggerEnter(Collider& other) override
    {
        *messages += other.Object().CompareTag("Player") ? 2 : 1;
    }
    void OnTriggerExit(Collider&) override { ++*messages; }
};

struct ServiceGame
{
    std::unique_ptr<Engine> engine;
    PhysicsService* physics = nullptr;
    GeneratedLevel level = GeneratedLevel::Make(1);
    std::mt19937 rng{2};
    int bursts = 0;
    int messages = 0;

    ServiceGame()
    {
        Log::SetEcho(false);
        engine = std::make_unique<Engine>();
        engine->World().ignoreLayers[kRocketLayer] |= 1u << kRocketLayer;
        physics = engine->AddSubsystem(std::make_unique<PhysicsService>(*engine));
        Scene& scene = engine->GetScene();

        // The level as a scene load builds it: brushes on uncreated objects, the scene-built
        // hook (which gives them their boxes), then creation.
        GameObject* root = scene.NewUncreatedObject("Level", nullptr);
        for (const LevelBox& b : level.boxes) {
            GameObject* o = scene.NewUncreatedObject("Box", root);
            o->SetLocalPosition(b.centre);
            o->SetLocalRotation(b.rotation);
            o->SetLayer(kLevelLayer);
            o->AddComponent<Brush>()->size = b.size;
        }
        physics->OnSceneBuilt(scene);
        scene.CreateLoadedRoot(root);

        std::uniform_real_distribution<float> unit(0, 1);
        auto inRoom = [&](float height0, float height1) {
            const Vec3& c = level.roomCentres[std::size_t(unit(rng) * float(level.roomCentres.size() - 1))];
            return c + Vec3(-2.4f + 4.8f * unit(rng), height0 + (height1 - height0) * unit(rng),
                            -2.4f + 4.8f * unit(rng));
        };
        auto made = [&](const char* name, Vec3 position, int layer) {
            GameObject* o = scene.CreateObject(name);
            o->SetActive(false);
            o->SetPosition(position);
            o->SetLayer(layer);
            return o;
        };
        for (int i = 0; i < 200; ++i) {
            GameObject* o = made("Zone", inRoom(1, 1), kTriggerLayer);
            auto* box = o->AddComponent<BoxCollider>();
            box->SetSize({1, 2, 1});
            box->SetTrigger(true);
            o->AddComponent<BenchZone>()->messages = &messages;
            o->SetActive(true);
        }
        for (int i = 0; i < 30; ++i) {
            GameObject* o = made("Enemy", inRoom(0.9f, 0.9f), kEnemyLayer);
            o->AddComponent<BoxCollider>()->SetSize({0.8f, 1.8f, 0.8f});
            o->SetActive(true);
        }
        for (int i = 0; i < 100; ++i) {
            GameObject* o = made("Rocket", inRoom(1, 3), kRocketLayer);
            o->AddComponent<SphereCollider>()->SetRadius(0.1f);
            auto* rb = o->AddComponent<RigidBody>();
            rb->useGravity = false;
            rb->angularDrag = 0;
            auto* rocket = o->AddComponent<BenchRocket>();
            rocket->rng = &rng;
            rocket->level = &level;
            rocket->bursts = &bursts;
            o->SetActive(true);
            rocket->Fire();
        }
        GameObject* player = made("Player", level.roomCentres[0] + Vec3(3, 0.2f, 0), kPlayerLayer);
        player->SetTag("Player");
        player->AddComponent<CharacterMotor>();
        player->SetActive(true);
        physics->PhysicsTick(0.02f);
    }
};

void BM_ServiceTick100RocketsAnd200Triggers(benchmark::State& state)
{
    static ServiceGame game; // its own scene: the rockets fly on from tick to tick
    int bursts = game.bursts, messages = game.messages;
    for (auto _ : state)
        game.physics->PhysicsTick(0.02f);
    state.counters["bursts/tick"] = double(game.bursts - bursts) / double(state.iterations());
    state.counters["messages/tick"] = double(game.messages - messages) / double(state.iterations());
    state.counters["colliders"] = double(game.physics->ColliderCount());
}
BENCHMARK(BM_ServiceTick100RocketsAnd200Triggers)->Unit(benchmark::kMicrosecond);

void BM_ServiceRayCast30m(benchmark::State& state)
{
    static ServiceGame game;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0, 1);
    struct SightRay
    {
        Vec3 origin, direction;
    };
    std::vector<SightRay> rays;
    for (int i = 0; i < 4096; ++i) {
        const Vec3& c =
            game.level.roomCentres[std::size_t(unit(rng) * float(game.level.roomCentres.size() - 1))];
        Vec3 origin = c + Vec3(-4.5f + 9 * unit(rng), 1.6f, -4.5f + 9 * unit(rng));
        float yaw = unit(rng) * 360, pitch = -20 + 40 * unit(rng);
        rays.push_back({origin, Rotate(FromEuler({pitch, yaw, 0}), kForward)});
    }
    std::size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const SightRay& r = rays[i++ & 4095];
        hits += game.physics->RayCast(r.origin, r.direction, kSightRange, LayerMask::Everything(), &hit);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}
BENCHMARK(BM_ServiceRayCast30m);

// The part of each tick that looks for moved objects and changed fields: every collider's object
// and fields are read, nothing has changed.
void BM_ServiceSyncOfUnchangedColliders(benchmark::State& state)
{
    static ServiceGame game;
    for (auto _ : state)
        game.physics->SyncTransforms();
    state.counters["colliders"] = double(game.physics->ColliderCount());
}
BENCHMARK(BM_ServiceSyncOfUnchangedColliders)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace fs::bench
