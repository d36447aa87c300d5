#pragma once
// Small scenes for the physics components: a real Engine with the PhysicsService, objects built in
// code (or from a tiny scene file), stepped frame by frame at one physics tick per frame.

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs::test {

/// Writes down every contact message it gets, with the other side's object name.
class ContactLog : public Component
{
public:
    std::vector<std::string> events;
    std::vector<Collision> collisions;
    /// Runs inside each trigger enter, after the note (tests use it to change the scene there).
    std::function<void(Collider&)> onEnter;

    void OnTriggerEnter(Collider& other) override
    {
        events.push_back("enter " + other.Object().Name());
        if (onEnter)
            onEnter(other);
    }
    void OnTriggerExit(Collider& other) override
    {
        events.push_back("exit " + other.Object().Name() + (other.IsDestroyed() ? " (gone)" : ""));
    }
    void OnCollisionEnter(const Collision& collision) override
    {
        events.push_back("hit " + collision.gameObject->Name());
        collisions.push_back(collision);
    }
    int Count(const std::string& event) const { return int(std::count(events.begin(), events.end(), event)); }
};

/// Moves its object's character motor by a fixed step every frame, as the player's movement does.
class Walk : public Component
{
public:
    Vec3 perFrame{0};
    CollisionFlags lastFlags = CollisionFlags::None;
    void Update() override
    {
        if (auto* motor = GetComponent<CharacterMotor>())
            lastFlags = motor->Move(perFrame);
    }
};

/// A content folder of its own in the temporary directory, removed afterwards.
class TempFolder
{
public:
    explicit TempFolder(const std::string& name)
        : dir_(std::filesystem::temp_directory_path() /
               ("flatshot-physics-" + name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempFolder() { std::filesystem::remove_all(dir_); }
    std::string Dir() const { return dir_.string(); }
    void Write(const std::string& relative, const std::string& text) const
    {
        std::ofstream(dir_ / relative) << text;
    }

private:
    std::filesystem::path dir_;
};

struct ServiceScene : ::testing::Test
{
    std::unique_ptr<Engine> engine;
    PhysicsService* physics = nullptr;

    void SetUp() override
    {
        Log::SetEcho(false);
        TypeRegistry::Global().Register<ContactLog>("ContactLog");
        MakeEngine({});
    }
    void TearDown() override
    {
        engine.reset();
        Log::SetEcho(true);
    }

    void MakeEngine(EngineConfig config)
    {
        engine.reset();
        engine = std::make_unique<Engine>(std::move(config));
        physics = engine->AddSubsystem(std::make_unique<PhysicsService>(*engine));
    }

    Scene& GetScene() { return engine->GetScene(); }

    /// An object not yet active: components added to it are made when it is activated, with the
    /// fields set in between (as a scene file's objects are).
    GameObject* Inactive(const std::string& name, Vec3 position, int layer = 0)
    {
        GameObject* o = GetScene().CreateObject(name);
        o->SetActive(false);
        o->SetPosition(position);
        o->SetLayer(layer);
        return o;
    }

    BoxCollider* Box(const std::string& name, Vec3 centre, Vec3 size, int layer = 0, bool trigger = false)
    {
        GameObject* o = Inactive(name, centre, layer);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        o->SetActive(true);
        return box;
    }

    /// A floor whose top is at y = 0.
    BoxCollider* Floor(float halfWidth = 50)
    {
        return Box("Floor", {0, -0.5f, 0}, {2 * halfWidth, 1, 2 * halfWidth});
    }

    /// A walker standing with its feet at `feet`: a character motor moved by a Walk every frame.
    Walk* Walker(const std::string& name, Vec3 feet, int layer = 0)
    {
        GameObject* o = Inactive(name, feet, layer);
        o->AddComponent<CharacterMotor>();
        Walk* walk = o->AddComponent<Walk>();
        o->SetActive(true);
        return walk;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            engine->Frame(0.02);
    }

    RaycastHit Ray(Vec3 origin, Vec3 direction, float distance = 100,
                   LayerMask mask = LayerMask::Everything(),
                   TriggerQuery triggers = TriggerQuery::UseWorldSetting)
    {
        RaycastHit hit;
        if (!physics->RayCast(origin, direction, distance, mask, &hit, triggers))
            hit = RaycastHit{};
        return hit;
    }
    std::string RayHitName(Vec3 origin, Vec3 direction, float distance = 100,
                           LayerMask mask = LayerMask::Everything(),
                           TriggerQuery triggers = TriggerQuery::UseWorldSetting)
    {
        RaycastHit hit = Ray(origin, direction, distance, mask, triggers);
        return hit.object ? hit.object->Name() : "nothing";
    }
};

} // namespace fs::test
