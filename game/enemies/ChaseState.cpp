#include "game/enemies/ChaseState.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/enemies/AlertState.h"
#include "game/enemies/AttackState.h"
#include "game/enemies/EnemyStates.h"

using namespace fs;

void ChaseState::UpdateActions()
{
    // Chase runs even when sight was just lost, so an enemy already in reach still attacks.
    Watch();
    Chase();
}

void ChaseState::Watch()
{
    if (!enemy.EnemySpotted())
        ToAlertState();
}

// Whether to attack goes by the length of the path still to walk, not by the straight line.
void ChaseState::Chase()
{
    NavMeshAgent* agent = enemy.navMeshAgent.Get();
    GameObject* target = enemy.chaseTarget.Get();
    if (!agent || !target)
        return;
    agent->SetDestination(target->Position());
    agent->SetStopped(false);
    // Until the new path is known the agent can only tell the straight line, which would let
    // an enemy strike across a railing or a low wall.
    if (agent->PathPending())
        return;
    const EnemyAttackType type = enemy.AttackType;
    const bool melee = type == EnemyAttackType::Melle || type == EnemyAttackType::MelleAndRange;
    const bool ranged = type == EnemyAttackType::Range || type == EnemyAttackType::MelleAndRange;
    if (!(melee && agent->RemainingDistanceAtMost(enemy.attackRange)) &&
        !(ranged && agent->RemainingDistanceAtMost(enemy.shootRange)))
        return;
    agent->SetStopped(true);
    ToAttackState();
}

void ChaseState::OnTriggerEnter(Collider&) {}

void ChaseState::ToPatrolState()
{
    Log::Info("I shouldn't be able to do this!");
}

void ChaseState::ToAttackState()
{
    enemy.currentState = enemy.attackState.get();
}

void ChaseState::ToAlertState()
{
    enemy.currentState = enemy.alertState.get();
}

void ChaseState::ToChaseState() {}
