#include "game/enemies/EnemyStates.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"
#include "game/enemies/AlertState.h"
#include "game/enemies/AttackState.h"
#include "game/enemies/AutoMissile.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStateFields.h"
#include "game/enemies/Missile.h"
#include "game/enemies/PatrolState.h"
#include "game/enemies/Vision.h"

#include <algorithm>
#include <cmath>

using namespace fs;

std::string EnemyStateName(const IEnemyAI* state)
{
    if (dynamic_cast<const PatrolState*>(state))
        return "Patrol";
    if (dynamic_cast<const AlertState*>(state))
        return "Alert";
    if (dynamic_cast<const ChaseState*>(state))
        return "Chase";
    if (dynamic_cast<const AttackState*>(state))
        return "Attack";
    return "";
}

EnemyStates::EnemyStates() = default;
EnemyStates::~EnemyStates() = default;

void EnemyStates::Describe(TypeInfo<EnemyStates>& t)
{
    t.Field("OrderWaypoints", &EnemyStates::OrderWaypoints)
        .Field("waypoints", &EnemyStates::waypoints)
        .Field("patrolRange", &EnemyStates::patrolRange)
        .Range(0, 1000)
        .Field("stayAlertTime", &EnemyStates::stayAlertTime)
        .Range(0, 3600)
        .Field("AttackType", &EnemyStates::AttackType)
        .Field("raycastMask", &EnemyStates::raycastMask)
        .Field("attackRange", &EnemyStates::attackRange)
        .Range(0, 1000)
        .Field("meleeDamage", &EnemyStates::meleeDamage)
        .Range(0, 1000000.0)
        .Field("melleDelay", &EnemyStates::melleDelay)
        .Range(0, 3600)
        .Field("shootRange", &EnemyStates::shootRange)
        .Range(0, 1000)
        .Field("missile", &EnemyStates::missile)
        .Field("missileDamage", &EnemyStates::missileDamage)
        .Range(0, 1000000.0)
        .Field("missileSpeed", &EnemyStates::missileSpeed)
        .Range(0, 1000)
        .Field("rangeDelay", &EnemyStates::rangeDelay)
        .Range(0, 3600)
        .Field("vision", &EnemyStates::vision)
        .Field("viewAngle", &EnemyStates::viewAngle)
        .Range(0, 360)
        .Field("alertState", &EnemyStates::alertState)
        .Field("attackState", &EnemyStates::attackState)
        .Field("chaseState", &EnemyStates::chaseState)
        .Field("patrolState", &EnemyStates::patrolState)
        .Field("currentState", &EnemyStates::currentState)
        .Field("navMeshAgent", &EnemyStates::navMeshAgent)
        .Field("chaseTarget", &EnemyStates::chaseTarget)
        .Field("lastKnownPosition", &EnemyStates::lastKnownPosition)
        .Message(msg::HiddenShot, &EnemyStates::HiddenShot)
        .Validate([](const EnemyStates& es, ValidateContext& ctx) {
            const GameObject& o = es.Object();
            // With a body on the object, the body's check names everything missing, this too.
            if (!o.GetComponent<NavMeshAgent>() && !o.GetComponent<Enemy>())
                ctx.Error("EnemyStates", "an enemy walks with a NavMeshAgent on its own object; add one");
            if (!es.vision.WasSet())
                ctx.Error("EnemyStates.vision",
                          "the enemy's eyes are not set (usually its child \"Vision\")");
            for (std::size_t i = 0; i < es.waypoints.size(); ++i)
                if (!es.waypoints[i].WasSet())
                    ctx.Error("EnemyStates.waypoints", "waypoint " + std::to_string(i) +
                                                           " is empty; list objects, or no waypoints "
                                                           "at all for an enemy that stands guard");
            if (es.patrolRange < 0)
                ctx.Error("EnemyStates.patrolRange", "the sight distance cannot be negative");
            bool throws =
                es.AttackType == EnemyAttackType::Range || es.AttackType == EnemyAttackType::MelleAndRange;
            if (es.missile) {
                GameObject* root = es.missile->Root();
                if (!root || (!root->GetComponent<Missile>() && !root->GetComponent<AutoMissile>()))
                    ctx.Error("EnemyStates.missile",
                              "the missile template \"" + es.missile->path +
                                  "\" has no Missile (or AutoMissile) component at its root");
            } else if (throws) {
                ctx.Error("EnemyStates.missile", "an enemy that throws missiles (AttackType " +
                                                     EnumName(es.AttackType) + ") needs a missile template");
            }
        });
}

void EnemyStates::Awake()
{
    alertState = std::make_unique<AlertState>(*this);
    attackState = std::make_unique<AttackState>(*this);
    chaseState = std::make_unique<ChaseState>(*this);
    patrolState = std::make_unique<PatrolState>(*this);
    navMeshAgent = GetComponent<NavMeshAgent>();
    physics_ = Context().Get<PhysicsService>();
}

void EnemyStates::Start()
{
    post_ = Object().Position();
    currentState = patrolState.get();
}

void EnemyStates::PrefetchUpdate() const
{
    // The states live apart from the component; the agent has no Update of its own.
    __builtin_prefetch(currentState);
    navMeshAgent.Prefetch();
    vision.Prefetch();
    // The waypoint is another object, far away in memory; it is only asked for while nothing has
    // been removed since it was noted (so it is still there).
    __builtin_prefetch(goalToken_);
    if (goal_ && goalVersion_ == Object().GetScene()->StructureVersion())
        goal_->PrefetchTransform();
}

void EnemyStates::NoteGoal(const Ref<GameObject>& point)
{
    goal_ = point.Raw();
    goalToken_ = point.RawToken().get();
    goalVersion_ = Object().GetScene()->StructureVersion();
}

void EnemyStates::Update()
{
    if (currentState)
        currentState->UpdateActions();
}

void EnemyStates::OnTriggerEnter(Collider& other)
{
    if (currentState)
        currentState->OnTriggerEnter(other);
}

bool EnemyStates::EnemySpotted()
{
    std::size_t players = 0;
    GameObject* player = GetScene().FindWithTag("Player", players);
    GameObject* eyes = vision.Get();
    // Without a player there is nobody to see.
    if (!player || !eyes || !physics_)
        return false;
    if (Vision* look = LookOf(*eyes))
        look->HoldFacing();
    const Vec3 e = Object().Position();
    const Vec3 d = player->Position() - e;
    const Vec3 f = eyes->Forward();

    // The cone is measured in three dimensions, from the enemy's feet to the player's, about the
    // eyes' direction; its edge does not count.
    const float dd = glm::dot(d, d);
    if (!InCone(d, f, dd))
        return false;

    const float length = std::sqrt(dd);
    if (!(length > 0.00001f))
        return false; // a ray with no direction meets nothing
    const Vec3 u = d / length;
    const float range = static_cast<float>(std::max(patrolRange, 0));
    // With one player to be seen, rays that pass clear of it need not be cast: neither could
    // end on it (thousands of guards look toward the player from behind walls, out of reach).
    const Vec3 from = eyes->Position();
    const Vec3 origins[] = {from, e};
    if (players == 1 && !physics_->RaysCanReach(*player, origins, u, range))
        return false;
    RaycastHit hit;
    // The eyes first; when that ray meets nothing at all, once more from the feet.
    if (!physics_->RayCast(from, u, range, raycastMask, &hit) &&
        !physics_->RayCast(e, u, range, raycastMask, &hit))
        return false;
    if (!hit.object || !hit.object->CompareTag("Player"))
        return false;
    chaseTarget = hit.object;
    lastKnownPosition = hit.object->Position();
    return true;
}

Vision* EnemyStates::LookOf(GameObject& eyes)
{
    // While the version stands nothing has been removed or added, so the same eyes (not another
    // object made where a removed one was) still carry the same component.
    const std::uint64_t version = GetScene().StructureVersion();
    if (&eyes != lookEyes_ || version != lookVersion_) {
        look_ = eyes.GetComponent<Vision>();
        lookEyes_ = &eyes;
        lookVersion_ = version;
    }
    return look_;
}

bool EnemyStates::InCone(Vec3 d, Vec3 f, float dd)
{
    const float half = viewAngle * 0.5f;
    const float n = std::sqrt(dd * glm::dot(f, f));
    if (n < 1e-15f)
        return 0 < half;
    const float c = std::clamp(glm::dot(d, f) / n, -1.0f, 1.0f);
    // Clearly inside or outside, the cosine tells without the arc cosine (a margin of 1e-4 in the
    // cosine is at least 0.0057 degrees, far beyond rounding); near the edge, the angle decides.
    if (half > 180.01f)
        return true;
    if (half > 0 && half < 180) {
        if (half != coneHalf_) {
            coneHalf_ = half;
            coneCos_ = static_cast<float>(Cos(static_cast<double>(half) * 3.14159265358979323846 / 180));
        }
        if (c > coneCos_ + 1e-4f)
            return true;
        if (c < coneCos_ - 1e-4f)
            return false;
    }
    return Acos(c) * 57.29578f < half;
}

void EnemyStates::HiddenShot(Vec3 shotPosition)
{
    currentState = alertState.get();
    lastKnownPosition = shotPosition;
}

bool EnemyStates::HearsShots() const
{
    return currentState == patrolState.get() || currentState == alertState.get();
}

std::string EnemyStates::CurrentStateName() const
{
    return EnemyStateName(currentState);
}

void EnemyStates::OnDrawGizmos()
{
    GameObject* eyes = vision.Get();
    if (!eyes)
        return;
    // The cone's edges about the main object's forward axis, as long as the sight rays.
    const Vec3 from = eyes->Position();
    const Vec3 forward = Object().Forward() * static_cast<float>(patrolRange);
    DebugDraw& debug = Context().Debug();
    debug.Line(from, from + AngleAxis(-viewAngle / 2, kUp) * forward, Color::Cyan());
    debug.Line(from, from + AngleAxis(viewAngle / 2, kUp) * forward, Color::Cyan());
}
