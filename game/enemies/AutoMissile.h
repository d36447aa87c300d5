#pragma once
// A homing missile: turns toward the player on every frame tick and flies at its speed. Only the
// player feels its hit (as "EnemyHit"); anything it touches ends it. It gives up after 7 seconds.

#include "engine/core/Component.h"

class AutoMissile : public fs::Component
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

    static void Describe(fs::TypeInfo<AutoMissile>& t);
};
