// Level objects at scale, through the real engine frame (physics and navigation included, no
// drawing): 200 doors opening and closing in turn (their doorways shut and open on the
// navigation mesh), 50 lifts each carrying a walker (a character motor falling onto it every
// frame, as the player does), 100 hazard zones each hurting a crate standing in it, and 100
// pulsing lights, on one floor built from a brush as a scene load builds it.
//
// Run pinned to one core for steady figures, e.g.
//     taskset -c 2 build/bench/level/bench_level --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true

#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/GameTypes.h"
#include "game/level/DangerZone.h"
#include "game/level/DoorScript.h"
#include "game/level/ElevatorScript.h"
#include "game/level/LightSourceSetup.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace fs::bench {

namespace {

constexpr double kFrame = 1.0 / 60;

/// Falls with gravity every frame, as the player's movement does, so lifts carry it.
class Walker : public Component
{
public:
    void Update() override
    {
        if (auto* motor = GetComponent<CharacterMotor>())
            motor->Move(Vec3(0, -5, 0) * DeltaTime());
    }
};

/// Takes the hazard's hurt.
class Hurt : public Component
{
public:
    float taken = 0;
    void TakeDamage(float amount) { taken += amount; }
    static void Describe(TypeInfo<Hurt>& t) { t.Message("TakeDamage", &Hurt::TakeDamage); }
};

/// Flips one door every few frames, round the level: about a fifth of them slide at any time.
class DoorKeeper : public Component
{
public:
    std::vector<DoorScript*> doors;
    std::size_t next = 0;
    int frame = 0;
    void Update() override
    {
        if (++frame % 3 == 0 && !doors.empty()) {
            doors[next]->MoveDoor();
            next = (next + 1) % doors.size();
        }
    }
};

class Level
{
public:
    Level()
    {
        Log::SetEcho(false);
        RegisterGameTypes();
        dataDir =
            std::filesystem::temp_directory_path() / ("flatshot-level-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir);
        Storage::SetDataDir(dataDir.string());
        engine = std::make_unique<Engine>();
        physics = engine->AddSubsystem(std::make_unique<PhysicsService>(*engine));
        nav = engine->AddSubsystem(std::make_unique<NavService>(*engine));
        Scene& scene = engine->GetScene();

        GameObject* floor = scene.NewUncreatedObject("Floor", nullptr);
        floor->SetLocalPosition({100, -0.25f, 100});
        floor->AddComponent<Brush>()->size = {200, 0.5f, 200};
        roots.push_back(floor);
        auto* keeper = scene.NewUncreatedObject("Door Keeper", nullptr)->AddComponent<DoorKeeper>();
        roots.push_back(&keeper->Object());
        for (int i = 0; i < 200; ++i)
            keeper->doors.push_back(MakeDoor({5.0f + (i % 20) * 5, 0, 5.0f + (i / 20) * 5}));
        for (int i = 0; i < 50; ++i)
            MakeLift({5.0f + (i % 10) * 6, 0, 70.0f + (i / 10) * 6});
        for (int i = 0; i < 100; ++i)
            MakeHazard({110.0f + (i % 10) * 5, 0, 5.0f + (i / 10) * 5});
        for (int i = 0; i < 100; ++i)
            MakeLight({110.0f + (i % 10) * 5, 0, 70.0f + (i / 10) * 5});

        physics->OnSceneBuilt(scene);
        nav->OnSceneBuilt(scene);
        for (GameObject* o : roots)
            scene.CreateLoadedRoot(o);
        for (int i = 0; i < 120; ++i) // the walkers settle, the zones start hurting, doors move
            engine->Frame(kFrame);
    }
    ~Level()
    {
        engine.reset();
        std::filesystem::remove_all(dataDir);
        Log::SetEcho(true);
    }

    GameObject* New(const std::string& name, GameObject* parent, Vec3 local)
    {
        GameObject* o = engine->GetScene().NewUncreatedObject(name, parent);
        o->SetLocalPosition(local);
        if (!parent)
            roots.push_back(o);
        return o;
    }
    DoorScript* MakeDoor(Vec3 at)
    {
        GameObject* root = New("Door", nullptr, at);
        GameObject* panel = New("Door", root, {0, 1.5f, 0});
        panel->AddComponent<MeshRenderer>()->size = {2, 3, 0.2f};
        panel->AddComponent<BoxCollider>()->SetSize({2, 3, 0.2f});
        auto* door = root->AddComponent<DoorScript>();
        door->trigger = DoorTrigger::None;
        door->speed = 0.005f;
        door->endPosition = {0, 2.9f, 0};
        auto* doorway = root->AddComponent<NavMeshObstacle>();
        doorway->carve = true;
        doorway->center = {0, 0.5f, 0};
        doorway->size = {2, 1.6f, 0.8f};
        return door;
    }
    void MakeLift(Vec3 at)
    {
        GameObject* root = New("Lift", nullptr, at);
        GameObject* platform = New("Platform", root, {0, -0.1f, 0});
        platform->AddComponent<BoxCollider>()->SetSize({2, 0.2f, 2});
        auto* lift = root->AddComponent<ElevatorScript>();
        lift->platform = platform;
        lift->Waypoints = {New("Bottom", root, {0, -0.1f, 0}), New("Top", root, {0, 2.9f, 0})};
        lift->speed = 2;
        lift->stayTime = 0.5f;
        MakeWalker(at + Vec3(0, 0.05f, 0));
    }
    void MakeHazard(Vec3 at)
    {
        GameObject* zone = New("Acid", nullptr, at);
        auto* volume = zone->AddComponent<BoxCollider>();
        volume->SetTrigger(true);
        volume->SetCenter({0, 0.5f, 0});
        volume->SetSize({2, 1, 2});
        auto* hurt = zone->AddComponent<DangerZone>();
        hurt->damage = 1;
        hurt->interval = 0.5f;
        // A crate standing in the acid: a body that never moves (a walker's own moves would
        // cost more than the zone).
        GameObject* crate = New("Crate", nullptr, at + Vec3(0, 0.5f, 0));
        crate->AddComponent<BoxCollider>()->SetSize({0.8f, 0.8f, 0.8f});
        crate->AddComponent<RigidBody>()->isKinematic = true; // a body: triggers see it
        hurts.push_back(crate->AddComponent<Hurt>());
    }
    void MakeLight(Vec3 at)
    {
        GameObject* lamp = New("Lamp", nullptr, at);
        auto* light = New("Light", lamp, {0, 2, 0})->AddComponent<Light>();
        auto* setup = lamp->AddComponent<LightSourceSetup>();
        setup->lightSource = light;
        setup->lightMode = LightMode::Wave;
        setup->lightWaveMinIntensity = 0.3f;
        setup->lightWaveMaxIntensity = 1.6f;
        setup->lightWaveTime = 0.8f;
    }
    Walker* MakeWalker(Vec3 feet)
    {
        GameObject* o = New("Walker", nullptr, feet);
        o->AddComponent<CharacterMotor>()->ridePlatforms = true;
        return o->AddComponent<Walker>();
    }

    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    PhysicsService* physics = nullptr;
    NavService* nav = nullptr;
    std::vector<GameObject*> roots;
    std::vector<Hurt*> hurts;
};

/// What the zones dealt per frame, over all of them (shows that they hurt what stands in them).
void CountHurt(benchmark::State& state, const Level& level, double before)
{
    double taken = -before;
    for (const Hurt* h : level.hurts)
        taken += h->taken;
    state.counters["hurt/frame"] = benchmark::Counter(taken / static_cast<double>(state.iterations()));
}

double Taken(const Level& level)
{
    double taken = 0;
    for (const Hurt* h : level.hurts)
        taken += h->taken;
    return taken;
}

void BM_LevelObjectsFrame(benchmark::State& state)
{
    Level level;
    const double before = Taken(level);
    for (auto _ : state)
        level.engine->Frame(kFrame);
    CountHurt(state, level, before);
}
BENCHMARK(BM_LevelObjectsFrame)->Unit(benchmark::kMillisecond);

/// The same frame without the level objects' own components ticking: what the engine costs for
/// the bodies and colliders alone (the difference is what the doors, lifts, zones and lights cost).
void BM_LevelObjectsFrameEngineOnly(benchmark::State& state)
{
    Level level;
    level.engine->GetScene().ForEachObject([](GameObject& o) {
        for (auto* c : o.GetComponents<Component>())
            if (dynamic_cast<DoorScript*>(c) || dynamic_cast<ElevatorScript*>(c) ||
                dynamic_cast<DoorKeeper*>(c) || dynamic_cast<LightSourceSetup*>(c))
                c->SetEnabled(false);
    });
    for (auto _ : state)
        level.engine->Frame(kFrame);
}
BENCHMARK(BM_LevelObjectsFrameEngineOnly)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace fs::bench

BENCHMARK_MAIN();
