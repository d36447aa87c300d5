#pragma once
// Alert: go where the player was last seen or heard, look around there for a while, then go back
// to patrolling. Seeing the player on the way starts a chase.

#include "engine/core/TypeInfo.h"
#include "game/enemies/IEnemyAI.h"

class EnemyStates;

class AlertState : public IEnemyAI
{
public:
    explicit AlertState(EnemyStates& enemy) : enemy(enemy) {}

    EnemyStates& enemy;
    /// Seconds spent at the last known position; kept when the state is left for a chase.
    float timer = 0;

    void UpdateActions() override;
    void OnTriggerEnter(fs::Collider& other) override;
    void ToPatrolState() override;
    void ToAttackState() override;
    void ToAlertState() override;
    void ToChaseState() override;

    void Watch();
    void LookAround();
    void Search();

    static void Describe(fs::TypeInfo<AlertState>& t) { t.Field("timer", &AlertState::timer); }
};
