// Physics costs on a generated level of 8 x 8 rooms (about 2,000 boxes) with what a fight puts
// in it: 100 rockets in flight, 200 trigger volumes, 30 enemies and the player.
// Run with --benchmark_repetitions=10 --benchmark_report_aggregates_only=true for medians.

#include "GeneratedLevel.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>

namespace fs::bench {

namespace {

constexpr int kLevelLayer = 0;
constexpr int kRocketLayer = 1;
constexpr int kTriggerLayer = 2;
constexpr int kEnemyLayer = 3;
constexpr int kPlayerLayer = 4;
constexpr float kSightRange = 30;

// The level is made by its member initialiser, so its boxes and room centres are ready when the
// constructor body places bodies by them. Fixed seeds, 1 for the level and 2 for the placing,
// start each GameWorld with the same fight.
struct GameWorld
{
    PhysicsWorld world;
    GeneratedLevel level = GeneratedLevel::Make(1);
    std::vector<BodyId> rockets;
    BodyId player;

    GameWorld()
    {
        Log::SetEcho(false);
        std::mt19937 rng(2);
        std::uniform_real_distribution<float> unit(0, 1);
        // Picks a room, then a point up to 2.4 m from its centre in x and z, with y between the
        // two heights. Scaling by size() - 1 keeps the index in range even if unit returns 1;
        // equal heights give a fixed y.
        auto inRoom = [&](float height0, float height1) {
            const Vec3& c = level.roomCentres[std::size_t(unit(rng) * float(level.roomCentres.size() - 1))];
            return c + Vec3(-2.4f + 4.8f * unit(rng), height0 + (height1 - height0) * unit(rng),
                            -2.4f + 4.8f * unit(rng));
        };
        for (const LevelBox& b : level.boxes) {
            BodyDesc d;
            d.shape.size = b.size;
            d.position = b.centre;
            d.rotation = b.rotation;
            d.layer = kLevelLayer;
            world.CreateBody(d);
        }
        // A box 2 m high centred at y = 1 stands on the floor, as do the enemies below with 1.8 m
        // at 0.9.
        for (int i = 0; i < 200; ++i) {
            BodyDesc d;
            d.shape.size = {1, 2, 1};
            d.position = inRoom(1, 1);
            d.isTrigger = true;
            d.layer = kTriggerLayer;
            world.CreateBody(d);
        }
        for (int i = 0; i < 30; ++i) {
            BodyDesc d;
            d.shape.size = {0.8f, 1.8f, 0.8f};
            d.motion = MotionType::Kinematic;
            d.position = inRoom(0.9f, 0.9f);
            d.layer = kEnemyLayer;
            world.CreateBody(d);
        }
        // Without gravity a rocket flies straight between hits. It goes 20 m/s along the floor
        // plane and at most 0.2 * 0.5 * 20 = 2 m/s up or down.
        for (int i = 0; i < 100; ++i) {
            BodyDesc d;
            d.shape.type = ShapeType::Sphere;
            d.shape.radius = 0.1f;
            d.motion = MotionType::Dynamic;
            d.useGravity = false;
            d.restitution = 1;
            d.friction = 0;
            d.angularDamping = 0;
            d.position = inRoom(1, 3);
            d.layer = kRocketLayer;
            BodyId rocket = world.CreateBody(d);
            float yaw = unit(rng) * 2 * kPi;
            world.SetLinearVelocity(rocket,
                                    Vec3(std::cos(yaw), 0.2f * (unit(rng) - 0.5f), std::sin(yaw)) * 20.0f);
            rockets.push_back(rocket);
        }
        // With this pair off, a collision has at most one rocket in it, which the tick benchmark
        // relies on to tell the rocket from what it hit.
        world.SetLayersCollide(kRocketLayer, kRocketLayer, false);
        BodyDesc p;
        p.shape.type = ShapeType::Capsule;
        p.motion = MotionType::Kinematic;
        p.position = level.roomCentres[0] + Vec3(3, 1.1f, 0);
        p.layer = kPlayerLayer;
        player = world.CreateBody(p);
        world.Step(0.02f);
    }
};

// Built on the first call, before that caller's timed loop, then reused by the ray, overlap and
// character benchmarks. None of them calls Step, so positions read from the rockets stay valid
// while a loop runs; only the player is moved.
GameWorld& Shared()
{
    static GameWorld game;
    return game;
}

struct SightRay
{
    Vec3 origin, direction;
};

// The fixed seed gives both ray benchmarks the same list for the same level. Rays start 1.6 m
// above the floor, within 4.5 m of a room's centre in x and z, with any yaw and a pitch of up to
// 20 degrees either way.
std::vector<SightRay> MakeRays(const GeneratedLevel& level, int count)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<SightRay> rays;
    for (int i = 0; i < count; ++i) {
        const Vec3& c = level.roomCentres[std::size_t(unit(rng) * float(level.roomCentres.size() - 1))];
        Vec3 origin = c + Vec3(-4.5f + 9 * unit(rng), 1.6f, -4.5f + 9 * unit(rng));
        float yaw = unit(rng) * 360, pitch = -20 + 40 * unit(rng);
        rays.push_back({origin, Rotate(FromEuler({pitch, yaw, 0}), kForward)});
    }
    return rays;
}

void BM_RayCast30m(benchmark::State& state)
{
    GameWorld& game = Shared();
    std::vector<SightRay> rays = MakeRays(game.level, 4096);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        // The mask wraps 4096 back to 0 without a division. It fits only because the list holds
        // 4096 rays, a power of two; change both together.
        const SightRay& r = rays[i++ & 4095];
        auto hit = game.world.RayCast(r.origin, r.direction, kSightRange);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * double(hits) / double(state.iterations());
}
BENCHMARK(BM_RayCast30m);

// The same rays through stock Bullet (dbvt broadphase, box shapes), for comparison.
void BM_RayCast30m_StockBullet(benchmark::State& state)
{
    // Seed 1 is the one GameWorld uses, so the boxes match. Rockets, triggers, enemies and the
    // player are not added here.
    GeneratedLevel level = GeneratedLevel::Make(1);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const LevelBox& b : level.boxes) {
        // btBoxShape takes half extents: a side of 12 m is passed as 6.
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        btTransform t(btQuaternion(b.rotation.x, b.rotation.y, b.rotation.z, b.rotation.w),
                      btVector3(b.centre.x, b.centre.y, b.centre.z));
        o->setWorldTransform(t);
        // Shape and transform must be set by now, since Bullet computes the object's broadphase
        // bounds from them as it is added.
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    world.updateAabbs();
    std::vector<SightRay> rays = MakeRays(level, 4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const SightRay& r = rays[i++ & 4095];
        btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        Vec3 end = r.origin + r.direction * kSightRange;
        btVector3 to(end.x, end.y, end.z);
        // Each ray needs a fresh callback: its fraction starts at 1 and shrinks to the nearest
        // hit, so a leftover 0.2 would hide everything beyond 6 m of the next ray's 30.
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        world.rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    // The objects are declared after the world and so destroyed before it. Removing them first
    // leaves the world's destructor no dangling pointers.
    for (auto& o : objects)
        world.removeCollisionObject(o.get());
}
BENCHMARK(BM_RayCast30m_StockBullet);

void BM_OverlapSphereTouchingOnlyRockets(benchmark::State& state)
{
    GameWorld& game = Shared();
    // Spheres of 1 m around rockets in flight, kept only where nothing but rockets is inside.
    std::vector<Vec3> centres;
    for (BodyId rocket : game.rockets) {
        Vec3 c = game.world.GetTransform(rocket).position;
        bool onlyRockets = true;
        for (const OverlapHit& h : game.world.OverlapSphere(c, 1))
            onlyRockets &= game.world.Motion(h.body) == MotionType::Dynamic;
        if (onlyRockets)
            centres.push_back(c);
    }
    // With no centres the modulo in the loop would divide by zero.
    if (centres.empty()) {
        state.SkipWithError("no rocket in open air");
        return;
    }
    std::vector<OverlapHit> results;
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        game.world.OverlapSphere(centres[i++ % centres.size()], 1, kAllLayers, results);
        found += results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["found"] = double(found) / double(state.iterations());
    state.counters["spheres"] = double(centres.size());
}
BENCHMARK(BM_OverlapSphereTouchingOnlyRockets);

void BM_CharacterMove(benchmark::State& state)
{
    GameWorld& game = Shared();
    // Running in circles round the room's middle, through the pillars, under gravity the way the
    // player controller moves: its vertical speed is never reset on the ground.
    Vec3 centre = game.level.roomCentres[0];
    // The library may call this function several times on the same shared world, so each run puts
    // the player back at angle 0 of the 3 m circle.
    game.world.SetTransform(game.player, centre + Vec3(3, 1.1f, 0), Identity());
    float angle = 0, verticalSpeed = 0;
    const float dt = 0.02f, speed = 5, radius = 3;
    MotorSettings settings;
    std::size_t grounded = 0;
    for (auto _ : state) {
        // 5 * 0.02 / 3 is 0.033 radians a move, about 188 moves a lap. The heading follows this
        // angle and not the player's real position, so a blocked step shifts the rest of the path.
        angle += speed * dt / radius;
        verticalSpeed -= 9.81f * dt;
        Vec3 tangent(-std::sin(angle), 0, std::cos(angle));
        // The velocity times dt is the displacement of one move: 0.1 m along the tangent and, by
        // the 50th move, 0.196 m down.
        MotorResult r = game.world.MoveCharacter(
            game.player, (tangent * speed + Vec3(0, verticalSpeed, 0)) * dt, settings);
        grounded += r.grounded;
        benchmark::DoNotOptimize(r);
    }
    state.counters["grounded%"] = 100.0 * double(grounded) / double(state.iterations());
}
BENCHMARK(BM_CharacterMove);

void BM_PhysicsTick100RocketsAnd200Triggers(benchmark::State& state)
{
    static GameWorld game; // its own world: the rockets fly on from tick to tick
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> unit(0, 1);
    std::size_t events = 0, bursts = 0;
    for (auto _ : state) {
        game.world.Step(0.02f);
        events += game.world.ContactEvents().size();
        // A rocket that hit something bursts; a new one is fired elsewhere, so 100 stay in flight.
        for (const ContactEvent& e : game.world.ContactEvents()) {
            if (e.kind != ContactKind::CollisionEnter)
                continue;
            // Rockets are the only dynamic bodies, and either side of the event may be the rocket.
            BodyId rocket = game.world.Motion(e.b) == MotionType::Dynamic ? e.b : e.a;
            const Vec3& c = game.level.roomCentres[std::size_t(unit(rng) * 63)];
            game.world.SetTransform(
                rocket, c + Vec3(-2 + 4 * unit(rng), 1 + 2 * unit(rng), -2 + 4 * unit(rng)), Identity());
            float yaw = unit(rng) * 2 * kPi;
            game.world.SetLinearVelocity(
                rocket, Vec3(std::cos(yaw), 0.1f * (unit(rng) - 0.5f), std::sin(yaw)) * 20.0f);
            ++bursts;
        }
    }
    state.counters["events/tick"] = double(events) / double(state.iterations());
    state.counters["bursts/tick"] = double(bursts) / double(state.iterations());
}
BENCHMARK(BM_PhysicsTick100RocketsAnd200Triggers)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace fs::bench

BENCHMARK_MAIN();
