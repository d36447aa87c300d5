#include "game/enemies/PatrolState.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "game/enemies/AlertState.h"
#include "game/enemies/AttackState.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/EnemyStates.h"

using namespace fs;

void PatrolState::UpdateActions()
{
    // Patrol runs even when the enemy has just seen the player: the chase starts next tick.
    Watch();
    Patrol();
}

void PatrolState::Watch()
{
    if (enemy.EnemySpotted())
        ToChaseState();
}

Vec3 PatrolState::Goal() const
{
    const auto& points = enemy.waypoints;
    if (nextWayPoint >= 0 && nextWayPoint < static_cast<int>(points.size())) {
        const Ref<GameObject>& ref = points[static_cast<std::size_t>(nextWayPoint)];
        if (GameObject* point = ref.Get()) {
            enemy.NoteGoal(ref);
            return point->Position();
        }
    }
    return enemy.Post();
}

void PatrolState::Patrol()
{
    NavMeshAgent* agent = enemy.navMeshAgent.Get();
    if (!agent)
        return;
    agent->SetDestination(Goal());
    agent->SetStopped(false);
    if (agent->RemainingDistanceAtMost(agent->stoppingDistance) && !agent->PathPending()) {
        const int count = static_cast<int>(enemy.waypoints.size());
        if (count == 0)
            return; // a guard stays at its post
        switch (enemy.OrderWaypoints) {
        case TargetSelectType::Numerically:
            nextWayPoint = (nextWayPoint + 1) % count;
            break;
        case TargetSelectType::Random:
            // May draw the waypoint just reached; it then counts as reached again next tick.
            nextWayPoint = enemy.Context().GetRandom().Range(0, count) % count;
            break;
        }
    }
}

void PatrolState::OnTriggerEnter(Collider& other)
{
    // Touched by the player: alert, toward wherever the player was last seen or heard.
    if (other.Object().CompareTag("Player"))
        ToAlertState();
}

void PatrolState::ToPatrolState()
{
    Log::Info("I'm already patrolling!");
}

void PatrolState::ToAttackState()
{
    enemy.currentState = enemy.attackState.get();
}

void PatrolState::ToAlertState()
{
    enemy.currentState = enemy.alertState.get();
}

void PatrolState::ToChaseState()
{
    enemy.currentState = enemy.chaseState.get();
}
