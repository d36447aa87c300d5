#pragma once
// Which set of pictures an enemy's billboard plays: standing still, walking, striking or throwing,
// flinching when hurt. It watches the behaviour, the body and the agent and hands the billboard
// the state names of that set; the billboard still picks the side by the viewing angle and plays
// the death states itself. Put it before the DynamicBillboardChange on the object, so the set it
// picks is the one played in the same frame.

#include "engine/core/Component.h"

#include <string>
#include <vector>

namespace fs {
class Animator;
class NavMeshAgent;
class SpriteRenderer;
} // namespace fs

class DynamicBillboardChange;
class Enemy;
class EnemyStates;

class EnemyAnimation : public fs::Component
{
public:
    /// Each set by side, as the billboard's `animStates`: front, back, right side, left side.
    std::vector<std::string> standStates{"StandForward", "StandBackward", "StandRight", "StandLeft"};
    std::vector<std::string> walkStates{"Forward", "Backward", "Right", "Left"};
    /// Played for a missile (and for a melee strike when `meleeStates` is empty).
    std::vector<std::string> attackStates{"AttackForward", "AttackBackward", "AttackRight", "AttackLeft"};
    std::vector<std::string> meleeStates;
    std::vector<std::string> hurtStates{"HurtForward", "HurtBackward", "HurtRight", "HurtLeft"};
    /// Seconds an attack picture is shown after a strike or a throw, >= 0.
    float attackTime = 0.45f;
    /// Seconds the flinch is shown after a hit that does not kill, >= 0.
    float hurtTime = 0.3f;
    /// m/s: slower than this the enemy counts as standing.
    float standSpeed = 0.2f;

    /// What is shown now: "Stand", "Walk", "Attack", "Melee", "Hurt" or "Dead" (for the state dump).
    std::string pose = "Stand";

    void Start() override;
    void Update() override;
    void PrefetchUpdate() const override;

    static void Describe(fs::TypeInfo<EnemyAnimation>& t);

private:
    void Fall(const DynamicBillboardChange& board, Enemy& body);

    fs::Ref<DynamicBillboardChange> board_;
    fs::Ref<EnemyStates> states_;
    fs::Ref<Enemy> body_;
    fs::Ref<fs::NavMeshAgent> agent_;
    fs::Ref<fs::Animator> anim_;
    fs::Ref<fs::SpriteRenderer> renderer_;
    float health_ = 0;
    float attackTimer_ = 0;
    float hurtLeft_ = 0;
    float attackLeft_ = 0;
    bool melee_ = false;
    /// Where the behaviour's attack state was last seen, only ever asked for ahead (not read).
    const void* attackSeen_ = nullptr;
};
