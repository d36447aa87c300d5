#pragma once
// Chase: run after what the sight test saw until it is close enough to attack; lose sight of it
// and turn alert.

#include "engine/core/TypeInfo.h"
#include "game/enemies/IEnemyAI.h"

class EnemyStates;

class ChaseState : public IEnemyAI
{
public:
    explicit ChaseState(EnemyStates& enemy) : enemy(enemy) {}

    EnemyStates& enemy;

    void UpdateActions() override;
    void OnTriggerEnter(fs::Collider& other) override;
    void ToPatrolState() override;
    void ToAttackState() override;
    void ToAlertState() override;
    void ToChaseState() override;

    void Watch();
    void Chase();

    static void Describe(fs::TypeInfo<ChaseState>&) {}
};
