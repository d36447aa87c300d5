#pragma once
// Patrol: walk from waypoint to waypoint, and chase whatever the sight test sees. A player who
// bumps into a patrolling enemy alerts it.

#include "engine/core/Math.h"
#include "engine/core/TypeInfo.h"
#include "game/enemies/IEnemyAI.h"

class EnemyStates;

class PatrolState : public IEnemyAI
{
public:
    explicit PatrolState(EnemyStates& enemy) : enemy(enemy) {}

    EnemyStates& enemy;
    /// Index into the enemy's `waypoints`.
    int nextWayPoint = 0;

    void UpdateActions() override;
    void OnTriggerEnter(fs::Collider& other) override;
    void ToPatrolState() override;
    void ToAttackState() override;
    void ToAlertState() override;
    void ToChaseState() override;

    void Watch();
    void Patrol();

    static void Describe(fs::TypeInfo<PatrolState>& t)
    {
        t.Field("nextWayPoint", &PatrolState::nextWayPoint);
    }

private:
    /// Where waypoint `nextWayPoint` stands; an enemy without waypoints (or whose waypoint is
    /// gone) keeps to its post, the place it started from.
    fs::Vec3 Goal() const;
};
