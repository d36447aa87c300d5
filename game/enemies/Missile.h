#pragma once
// An enemy's missile: aims once at the player when it starts and flies straight on at its speed,
// hurting whatever it touches first. It gives up after 15 seconds.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class Missile : public fs::Component
{
public:
    /// Set by the enemy that throws it.
    float damage = 0;
    /// World units per second; set by the enemy that throws it.
    float speed = 0;
    fs::Ref<fs::GameObject> player;
    /// Seconds.
    int missileLife = 0;
    /// Game seconds flown so far.
    float timer = 0;

    void Start() override;
    void Update() override;
    void OnTriggerEnter(fs::Collider& other) override;

    static void Describe(fs::TypeInfo<Missile>& t);
};

/// Where missiles aim at the player: the middle of the player's body (the centre of its character
/// motor) rather than its feet, which stand on the floor.
fs::Vec3 MissileAimPoint(const fs::GameObject& player);
