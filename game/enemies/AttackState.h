#pragma once
// Attack: stand and strike in melee or throw missiles while the target stays in reach and in
// sight. Melee and missiles share one timer.

#include "engine/core/TypeInfo.h"
#include "game/enemies/IEnemyAI.h"

class EnemyStates;

class AttackState : public IEnemyAI
{
public:
    explicit AttackState(EnemyStates& enemy) : enemy(enemy) {}

    EnemyStates& enemy;
    /// Seconds since the last attack; kept when the state is left.
    float timer = 0;

    void UpdateActions() override;
    void OnTriggerEnter(fs::Collider& other) override;
    void ToPatrolState() override;
    void ToAttackState() override;
    void ToAlertState() override;
    void ToChaseState() override;

    /// `shoot`: a missile from the eyes; otherwise a melee hit on the target.
    void Attack(bool shoot);
    void Watch();

    static void Describe(fs::TypeInfo<AttackState>& t) { t.Field("timer", &AttackState::timer); }
};
