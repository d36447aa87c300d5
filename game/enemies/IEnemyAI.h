#pragma once
// One state of the enemy behaviour. The states switch their context's current state themselves.

namespace fs {
class Collider;
}

class IEnemyAI
{
public:
    virtual ~IEnemyAI() = default;
    virtual void UpdateActions() = 0;
    virtual void OnTriggerEnter(fs::Collider& other) = 0;
    virtual void ToPatrolState() = 0;
    virtual void ToAttackState() = 0;
    virtual void ToAlertState() = 0;
    virtual void ToChaseState() = 0;
};
