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

// Whether to attack goes by the length of the path still to walk, not by the straight line. The
// path ends where the mesh put the destination, which can lie short of the target (a target by a
// wall or off the mesh); the rest of the way counts too. Otherwise an enemy at the edge of its
// reach would attack on the path, go back to the chase on the straight line the next frame (which
// is longer), and flip between the two for ever without striking.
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
    const float pulled = Distance(agent->Destination(), target->Position());
    if (!(melee && agent->RemainingDistanceAtMost(enemy.attackRange - pulled)) &&
        !(ranged && agent->RemainingDistanceAtMost(enemy.shootRange - pulled)))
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
