#pragma once
// The enemy behaviour's context: its tuning, what it perceives, its four states and which one is
// current. Patrol between waypoints; turn alert when touched or when a shot is heard; chase what
// it sees; attack in melee, with missiles, or both.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "game/enemies/EnemyAttackType.h"
#include "game/enemies/IEnemyAI.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fs {
class NavMeshAgent;
class PhysicsService;
class Template;
} // namespace fs

class PatrolState;
class AlertState;
class ChaseState;
class AttackState;
class Vision;

class EnemyStates : public fs::Component
{
public:
    EnemyStates();
    ~EnemyStates() override;

    // "Patrol"
    TargetSelectType OrderWaypoints = TargetSelectType::Numerically;
    std::vector<fs::Ref<fs::GameObject>> waypoints;
    int patrolRange = 0;
    // "Alert"
    float stayAlertTime = 0;
    // "Attack"
    EnemyAttackType AttackType = EnemyAttackType::Melle;
    fs::LayerMask raycastMask;
    // "Melle"
    float attackRange = 0;
    float meleeDamage = 0;
    float melleDelay = 0; ///< spelt as in level data
    // "Range"
    float shootRange = 0;
    std::shared_ptr<fs::Template> missile;
    float missileDamage = 0;
    float missileSpeed = 0;
    float rangeDelay = 0;
    // "Vision"
    fs::Ref<fs::GameObject> vision;
    float viewAngle = 0;

    // Run-time state.
    std::unique_ptr<AlertState> alertState;
    std::unique_ptr<AttackState> attackState;
    std::unique_ptr<ChaseState> chaseState;
    std::unique_ptr<PatrolState> patrolState;
    IEnemyAI* currentState = nullptr;
    fs::Ref<fs::NavMeshAgent> navMeshAgent;
    fs::Ref<fs::GameObject> chaseTarget;
    fs::Vec3 lastKnownPosition{0};

    void Awake() override;
    void Start() override;
    void Update() override;
    void PrefetchUpdate() const override;
    void OnTriggerEnter(fs::Collider& other) override;
    void OnDrawGizmos() override;

    /// The sight test: true when the player stands inside the view cone and a ray reaches it first.
    bool EnemySpotted();
    /// A shot was heard from `shotPosition`: turn alert and go there.
    void HiddenShot(fs::Vec3 shotPosition);
    /// Whether a shot that hits it is heard: only while it patrols or is alert already (one that
    /// chases or attacks knows where the player is).
    bool HearsShots() const;

    /// Which state is current, by name ("Patrol", "Alert", "Chase", "Attack"), for the state dump.
    std::string CurrentStateName() const;
    /// Where the enemy stood when it started: an enemy without waypoints guards this place.
    fs::Vec3 Post() const { return post_; }
    /// The waypoint the patrol has just gone by, so that the next frame's can be asked ahead.
    void NoteGoal(const fs::Ref<fs::GameObject>& point);

    static void Describe(fs::TypeInfo<EnemyStates>& t);

private:
    /// Whether `d` (squared length `dd`) lies inside the view cone about `f`; the edge does not count.
    bool InCone(fs::Vec3 d, fs::Vec3 f, float dd);

    /// The eyes' Vision component, looked up again only when the eyes or the scene's objects
    /// and components have changed since the last look.
    Vision* LookOf(fs::GameObject& eyes);

    fs::PhysicsService* physics_ = nullptr;
    const fs::GameObject* goal_ = nullptr;
    const void* goalToken_ = nullptr;
    std::uint64_t goalVersion_ = 0;
    fs::GameObject* lookEyes_ = nullptr;
    Vision* look_ = nullptr;
    std::uint64_t lookVersion_ = 0;
    float coneHalf_ = -1; // the half angle coneCos_ was worked out for
    float coneCos_ = 0;
    fs::Vec3 post_{0};
};
