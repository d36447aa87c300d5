#include "game/enemies/AttackState.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "game/Messages.h"
#include "game/enemies/AlertState.h"
#include "game/enemies/AutoMissile.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/Missile.h"

using namespace fs;

// The attack neither moves nor turns the enemy: the agent keeps the stop flag the chase set.
void AttackState::UpdateActions()
{
    timer += enemy.DeltaTime();
    // Going back to a chase goes by the straight line. A target that is gone is out of every
    // reach, which sends the enemy back to chasing and, unseen, to alert.
    GameObject* target = enemy.chaseTarget.Get();
    const float d = target ? Distance(target->Position(), enemy.Object().Position()) : kInfinity;
    const EnemyAttackType type = enemy.AttackType;
    if (d > enemy.attackRange && type == EnemyAttackType::Melle)
        ToChaseState();
    if (d > enemy.shootRange && type != EnemyAttackType::Melle)
        ToChaseState();
    Watch();
    if (d <= enemy.shootRange && d > enemy.attackRange && type != EnemyAttackType::Melle &&
        timer >= enemy.rangeDelay) {
        Attack(true);
        timer = 0;
    }
    // Every kind strikes in melee when the target is this close.
    if (d <= enemy.attackRange && timer >= enemy.melleDelay) {
        Attack(false);
        timer = 0;
    }
}

void AttackState::Watch()
{
    if (!enemy.EnemySpotted())
        ToAlertState();
}

void AttackState::Attack(bool shoot)
{
    if (!shoot) {
        if (GameObject* target = enemy.chaseTarget.Get())
            target->SendMessage(msg::TakeDamage, enemy.meleeDamage);
        return;
    }
    if (!enemy.missile || !enemy.missile->Root())
        return;
    GameObject* eyes = enemy.vision.Get();
    const Vec3 at = eyes ? eyes->Position() : enemy.Object().Position();
    GameObject* thrown = enemy.GetScene().Instantiate(*enemy.missile, at, Identity());
    // Straight missiles are the usual kind; a homing one is set up the same way.
    if (auto* m = thrown->GetComponent<Missile>()) {
        m->speed = enemy.missileSpeed;
        m->damage = enemy.missileDamage;
    } else if (auto* h = thrown->GetComponent<AutoMissile>()) {
        h->speed = enemy.missileSpeed;
        h->damage = enemy.missileDamage;
    }
}

void AttackState::OnTriggerEnter(Collider&) {}

void AttackState::ToPatrolState()
{
    Log::Info("I shouldn't be able to do this!");
}

void AttackState::ToAttackState()
{
    Log::Info("I shouldn't be able to do this!");
}

void AttackState::ToAlertState()
{
    enemy.currentState = enemy.alertState.get();
}

void AttackState::ToChaseState()
{
    enemy.currentState = enemy.chaseState.get();
}
