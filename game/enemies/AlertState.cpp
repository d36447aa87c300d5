#include "game/enemies/AlertState.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/PatrolState.h"

using namespace fs;

void AlertState::UpdateActions()
{
    Search();
    Watch();
    NavMeshAgent* agent = enemy.navMeshAgent.Get();
    if (agent && agent->RemainingDistanceAtMost(agent->stoppingDistance))
        LookAround();
}

void AlertState::Search()
{
    if (NavMeshAgent* agent = enemy.navMeshAgent.Get()) {
        agent->SetDestination(enemy.lastKnownPosition);
        agent->SetStopped(false);
    }
}

void AlertState::Watch()
{
    if (enemy.EnemySpotted()) {
        if (NavMeshAgent* agent = enemy.navMeshAgent.Get())
            agent->SetDestination(enemy.lastKnownPosition);
        ToChaseState();
    }
}

// The clock runs only while the enemy stands at the place it searches, and starts over only
// when it runs out: a chase in between keeps the count.
void AlertState::LookAround()
{
    timer += enemy.DeltaTime();
    if (timer >= enemy.stayAlertTime) {
        timer = 0;
        ToPatrolState();
    }
}

void AlertState::OnTriggerEnter(Collider&) {}

void AlertState::ToPatrolState()
{
    enemy.currentState = enemy.patrolState.get();
}

void AlertState::ToAttackState()
{
    Log::Info("I shouldn't be able to do this!");
}

void AlertState::ToAlertState()
{
    Log::Info("I'm already in alert mode!");
}

void AlertState::ToChaseState()
{
    enemy.currentState = enemy.chaseState.get();
}
