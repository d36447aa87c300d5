#pragma once
// Small scenes for the level objects: the real physics service, boxes and trigger volumes made in
// code, bodies that write down the damage they take, and walkers moved by a character motor the
// way the player's movement moves the player (a step of gravity every frame).

#include "GameFixture.h"

#include "engine/physics/Physics.h"
#include "game/Messages.h"

#include <memory>
#include <string>
#include <vector>

namespace fs::test {
// Inline, so these helpers do not collide at link time with the enemy tests' of the same name.
inline namespace level_objects {

/// Writes down every TakeDamage its object is sent, with the frame it came in.
class DamageLog : public Component
{
public:
    std::vector<float> damage;
    void TakeDamage(float amount) { damage.push_back(amount); }
    int Hits() const { return static_cast<int>(damage.size()); }
    static void Describe(TypeInfo<DamageLog>& t) { t.Message(msg::TakeDamage, &DamageLog::TakeDamage); }
};

/// Moves its object's character motor every frame: `perSecond` plus a fall of 5 m/s.
class Walker : public Component
{
public:
    Vec3 perSecond{0};
    void Update() override
    {
        if (auto* motor = GetComponent<CharacterMotor>())
            motor->Move((perSecond + Vec3(0, -5, 0)) * DeltaTime());
    }
};

class LevelScene : public GameFixture
{
protected:
    LevelScene() { physics = engine.AddSubsystem(std::make_unique<PhysicsService>(engine)); }

    /// An active box collider (a trigger volume when `trigger`).
    BoxCollider* Box(const std::string& name, Vec3 centre, Vec3 size, bool trigger = false,
                     GameObject* parent = nullptr)
    {
        GameObject* o = Make(name, parent);
        o->SetActive(false);
        o->SetPosition(centre);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        o->SetActive(true);
        return box;
    }
    /// A body of one box collider that writes down its damage.
    DamageLog* Body(const std::string& name, Vec3 at)
    {
        BoxCollider* box = Box(name, at, {0.8f, 1.8f, 0.8f});
        return box->Object().AddComponent<DamageLog>();
    }
    /// A character motor with its feet at `feet`, riding what it stands on, moved by a Walker.
    Walker* Player(Vec3 feet)
    {
        GameObject* o = Make("Player");
        o->SetTag("Player");
        o->SetActive(false);
        o->SetPosition(feet);
        o->AddComponent<CharacterMotor>()->ridePlatforms = true;
        auto* walker = o->AddComponent<Walker>();
        o->SetActive(true);
        return walker;
    }

    PhysicsService* physics = nullptr;
};

} // namespace level_objects
} // namespace fs::test
