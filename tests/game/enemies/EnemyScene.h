#pragma once
// A small arena for the enemies: a 40 x 40 m floor of level brushes (and any walls a test adds
// before Build), the real physics and navigation services, a player with a character motor and
// a camera, and enemies put together the way the level templates do it.

#include "GameFixture.h"

#include "engine/core/Brush.h"
#include "engine/core/Storage.h"
#include "engine/core/Template.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"
#include "game/enemies/AlertState.h"
#include "game/enemies/AttackState.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/FaceCamera.h"
#include "game/enemies/PatrolState.h"
#include "game/enemies/Vision.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs::test {

inline constexpr int kPlayerLayer = 8;
inline constexpr int kEnemyLayer = 9;
inline constexpr int kLevelLayer = 10;
inline constexpr int kProjectileLayer = 13;

/// Counts the damage an object is given, by message, as the player's health or a barrel would.
class DamageLog : public Component
{
public:
    std::vector<float> taken;
    std::vector<float> enemyHits;
    void TakeDamage(float damage) { taken.push_back(damage); }
    void EnemyHit(float damage) { enemyHits.push_back(damage); }
    static void Describe(TypeInfo<DamageLog>& t)
    {
        t.Message(msg::TakeDamage, &DamageLog::TakeDamage).Message(msg::EnemyHit, &DamageLog::EnemyHit);
    }
};

struct EnemyParts
{
    GameObject* object = nullptr;
    GameObject* eyes = nullptr;
    EnemyStates* states = nullptr;
    Enemy* body = nullptr;
    NavMeshAgent* agent = nullptr;
    BoxCollider* box = nullptr;
    SpriteRenderer* renderer = nullptr;
};

class EnemyScene : public GameFixture
{
protected:
    EnemyScene()
    {
        dataDir = std::filesystem::temp_directory_path() / ("flatshot-enemies-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataDir);
        Storage::SetDataDir(dataDir.string());
        physics = engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
        nav = engine.AddSubsystem(std::make_unique<NavService>(engine));
    }

    /// A level brush (static, on the level layer), made before Build.
    void Wall(Vec3 centre, Vec3 size)
    {
        GameObject* o = engine.GetScene().NewUncreatedObject("Wall", nullptr);
        o->SetLayer(kLevelLayer);
        o->SetLocalPosition(centre);
        auto* b = o->AddComponent<Brush>();
        b->size = size;
        b->walkable = false;
        level.push_back(o);
    }

    /// The floor and walls become colliders and the navigation mesh, as a scene load does it;
    /// then the player is made at `playerAt`.
    void Build(Vec3 playerAt = {0, 0, -15})
    {
        Scene& scene = engine.GetScene();
        GameObject* floor = scene.NewUncreatedObject("Floor", nullptr);
        floor->SetLayer(kLevelLayer);
        floor->SetLocalPosition({0, -0.25f, 0});
        floor->AddComponent<Brush>()->size = {40, 0.5f, 40};
        level.push_back(floor);
        physics->OnSceneBuilt(scene);
        nav->OnSceneBuilt(scene);
        for (GameObject* o : level)
            scene.CreateLoadedRoot(o);

        player = Make("Player");
        player->SetTag("Player");
        player->SetLayer(kPlayerLayer);
        player->SetPosition(playerAt);
        Add<CharacterMotor>(player);
        playerDamage = Add<DamageLog>(player);
        camera = Make("Main Camera", player);
        camera->SetTag("MainCamera");
        camera->SetLocalPosition({0, 1.6f, 0});
        Add<Camera>(camera);
        Create();
    }

    /// A whole enemy: body, behaviour, agent, box and sprite on the main object, eyes on its
    /// child "Vision" 1.5 m up, looking along the main object's facing. Not created until Create().
    /// With `billboard` a FaceCamera turns the main object to the camera, ticking before the behaviour
    /// (as in the game's templates).
    EnemyParts MakeEnemy(const std::string& name, Vec3 at, float yawDegrees = 0, bool turningEyes = false,
                         bool billboard = false)
    {
        EnemyParts e;
        e.object = Make(name);
        e.object->SetTag("Enemy");
        e.object->SetLayer(kEnemyLayer);
        e.object->SetPosition(at);
        e.object->SetRotation(AngleAxis(yawDegrees, kUp));
        e.box = Add<BoxCollider>(e.object);
        e.box->SetCenter({0, 0.85f, 0});
        e.box->SetSize({0.8f, 1.7f, 0.4f});
        e.renderer = Add<SpriteRenderer>(e.object);
        if (billboard)
            Add<FaceCamera>(e.object);
        e.agent = Add<NavMeshAgent>(e.object);
        e.agent->speed = 6;
        e.agent->acceleration = 40;
        e.agent->radius = 0.4f;
        e.agent->stoppingDistance = 0.3f;
        e.agent->updateRotation = false;
        e.states = Add<EnemyStates>(e.object);
        e.states->viewAngle = 90;
        e.states->patrolRange = 30;
        e.states->raycastMask.bits = (1u << kPlayerLayer) | (1u << kLevelLayer);
        e.states->attackRange = 2;
        e.states->meleeDamage = 10;
        e.states->melleDelay = 1;
        e.states->stayAlertTime = 1;
        e.body = Add<Enemy>(e.object);
        e.body->maxHealth = 100;
        e.eyes = Make("Vision", e.object);
        e.eyes->SetLocalPosition({0, 1.5f, 0});
        if (turningEyes)
            Add<Vision>(e.eyes);
        e.states->vision = e.eyes;
        return e;
    }

    GameObject* Waypoint(Vec3 at)
    {
        GameObject* w = Make("Waypoint");
        w->SetPosition(at);
        return w;
    }

    /// A template made in code: a root object with the components `fill` adds.
    template <class Fill> std::shared_ptr<Template> MakeTemplate(const std::string& name, Fill fill)
    {
        auto t = std::make_shared<Template>();
        t->objects.push_back(std::make_unique<GameObject>(name));
        t->root = t->objects.back().get();
        fill(*t->root);
        return t;
    }

    /// Runs frames of 0.02 s for `seconds`.
    void Run(float seconds)
    {
        for (float t = 0; t < seconds - 1e-4f; t += 0.02f)
            Step();
    }

    /// Runs frames until `done` holds (true) or `seconds` have gone by (false).
    template <class Done> bool RunUntil(Done done, float seconds)
    {
        for (float t = 0; t < seconds; t += 0.02f) {
            if (done())
                return true;
            Step();
        }
        return done();
    }

    /// Moves the player now, for the physics queries too.
    void PutPlayer(Vec3 at)
    {
        player->SetPosition(at);
        physics->SyncTransforms();
    }

    std::filesystem::path dataDir;
    PhysicsService* physics = nullptr;
    NavService* nav = nullptr;
    std::vector<GameObject*> level;
    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    DamageLog* playerDamage = nullptr;
};

} // namespace fs::test
