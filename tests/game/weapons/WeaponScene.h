#pragma once
// A small shooting range: the real physics service, a game manager holding the pools, a camera
// tagged "MainCamera" at (0, 1.6, 0) looking along +z with a weapon holder under it, a wall 10 m
// ahead, and whatever targets a test adds. Weapons are put together the way the level's holder
// template does it: their own audio source, animator, icon and ammunition label.

#include "GameFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/Messages.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/flow/GameManager.h"
#include "game/player/CameraShake.h"
#include "game/weapons/DynamicCrosshair.h"
#include "game/weapons/HitscanWeapon.h"
#include "game/weapons/ProjectileWeapon.h"

#include <memory>
#include <string>
#include <vector>

namespace fs::test {

inline constexpr int kTargetLayer = 9;
inline constexpr int kWallLayer = 10;
inline constexpr int kShotLayer = 13;

/// Records the messages an object is sent, in order, with their arguments.
class MessageLog : public Component
{
public:
    std::vector<std::string> names;
    std::vector<float> damage;
    std::vector<Vec3> shotFrom;
    void TakeDamage(float amount)
    {
        names.push_back("TakeDamage");
        damage.push_back(amount);
    }
    void ExplosionBlood() { names.push_back("ExplosionBlood"); }
    void HiddenShot(Vec3 from)
    {
        names.push_back("HiddenShot");
        shotFrom.push_back(from);
    }
    static void Describe(TypeInfo<MessageLog>& t)
    {
        t.Message(msg::TakeDamage, &MessageLog::TakeDamage)
            .Message(msg::ExplosionBlood, &MessageLog::ExplosionBlood)
            .Message(msg::HiddenShot, &MessageLog::HiddenShot);
    }
};

class WeaponScene : public GameFixture
{
protected:
    WeaponScene()
    {
        GameManager::_instance.Reset();
        DynamicCrosshair::spread = 0;
        physics = engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
        gameManager = Add<GameManager>(Make("GameManager"));
        camera = Make("Main Camera");
        camera->SetTag("MainCamera");
        camera->SetPosition({0, 1.6f, 0});
        view = Add<Camera>(camera);
        view->fieldOfView = 60;
        shake = Add<CameraShake>(camera);
        shake->curve = Curve::Constant(0.1f);
        holder = Make("WeaponHolder", camera);
        holder->SetLocalPosition({0, 0, 0});
        wall = Box("Wall", {0, 1.5f, 10}, {20, 3, 1}, kWallLayer);
        hud = Make("HUD");
        label = Add<Text>(Make("AmmoText", hud));
        icon = Add<Image>(Make("WeaponIcon", hud));
        controller = MakeController();
    }
    ~WeaponScene() override
    {
        DynamicCrosshair::spread = 0;
        GameManager::_instance.Reset();
    }

    /// A static box collider (not yet created: Create() does it).
    GameObject* Box(const std::string& name, Vec3 centre, Vec3 size, int layer, GameObject* parent = nullptr)
    {
        GameObject* o = Make(name, parent);
        o->SetLayer(layer);
        o->SetPosition(centre);
        Add<BoxCollider>(o)->SetSize(size);
        return o;
    }

    /// The weapon's own parts, as the level's holder gives every weapon; fields are set by the
    /// test before Create().
    template <class W> W* MakeWeapon(const std::string& name = "Weapon")
    {
        GameObject* o = Make(name, holder);
        Add<AudioSource>(o);
        Add<Animator>(o)->controller = controller;
        W* w = Add<W>(o);
        w->ammoText = label;
        w->WeaponUIImage = icon;
        w->UISprite = std::make_shared<Sprite>();
        w->baseFOV = 60;
        w->aimFOV = 30;
        return w;
    }
    HitscanWeapon* MakeHitscan(int magazine, AmmoType type, PrimaryFireMode mode = PrimaryFireMode::Single)
    {
        HitscanWeapon* w = MakeWeapon<HitscanWeapon>();
        w->magazineSize = magazine;
        w->ammoType = type;
        w->PrimaryMode = mode;
        w->weaponDamage = 25;
        w->weaponRange = 50;
        w->raycastMask = LayerMask{(1u << kTargetLayer) | (1u << kWallLayer)};
        return w;
    }

    /// An enemy as the shot sees one: tagged "Enemy", a box, a body with blood, a state machine,
    /// and a log of what it is sent. Its state machine is switched off after its first tick, so
    /// that tests choose its state.
    struct Target
    {
        GameObject* object = nullptr;
        Enemy* body = nullptr;
        EnemyStates* states = nullptr;
        MessageLog* log = nullptr;
    };
    Target MakeEnemy(Vec3 at)
    {
        Target t;
        t.object = Box("Enemy", at, {1, 2, 1}, kTargetLayer);
        t.object->SetTag("Enemy");
        t.body = Add<Enemy>(t.object);
        t.body->maxHealth = 100;
        t.body->Blood = {MakeTemplate("Blood A"), MakeTemplate("Blood B")};
        t.states = Add<EnemyStates>(t.object);
        t.log = Add<MessageLog>(t.object);
        return t;
    }

    std::shared_ptr<Template> MakeTemplate(const std::string& name)
    {
        auto t = std::make_shared<Template>();
        t->objects.push_back(std::make_unique<GameObject>(name));
        t->root = t->objects.back().get();
        return t;
    }

    /// The states a weapon's animator needs, one frame each.
    static std::shared_ptr<AnimatorController> MakeController()
    {
        auto c = std::make_shared<AnimatorController>();
        auto frame = std::make_shared<Sprite>();
        for (const char* name : {"Idle", "Shot", "Aim_Shot", "Reload"}) {
            AnimatorState s;
            s.name = name;
            s.frames = {frame, frame, frame};
            s.fps = 12;
            s.loop = std::string(name) == "Idle";
            c->states.push_back(s);
        }
        c->parameters.push_back({"aim", false});
        return c;
    }

    /// Objects named `name` now in the scene.
    std::vector<GameObject*> Named(const std::string& name)
    {
        std::vector<GameObject*> found;
        engine.GetScene().ForEachObject([&](GameObject& o) {
            if (o.Name() == name && !o.Removed())
                found.push_back(&o);
        });
        return found;
    }

    /// One frame with `key` held down for it (it goes down at this frame).
    void Press(Key key, double dt = 0.02)
    {
        In().Hold(key);
        Step(1, dt);
        In().Release(key);
    }

    PhysicsService* physics = nullptr;
    GameManager* gameManager = nullptr;
    GameObject* camera = nullptr;
    Camera* view = nullptr;
    CameraShake* shake = nullptr;
    GameObject* holder = nullptr;
    GameObject* wall = nullptr;
    GameObject* hud = nullptr;
    Text* label = nullptr;
    Image* icon = nullptr;
    std::shared_ptr<AnimatorController> controller;
};

} // namespace fs::test
