/*
 * Health is the one value that ties damage to death: a message handler lowers it, and the per-tick
 * step compares it with zero and then holds the object in its dead form. Start must come first,
 * because it fills health and the references through which the tick reaches behaviour, agent,
 * picture and box. The blood burst shares that box with the tick, so its spread changes once the
 * corpse's size is in place.
 */
#include "game/enemies/Enemy.h"

#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"
#include "game/enemies/EnemyLevelChecks.h"
#include "game/enemies/EnemyStates.h"

using namespace fs;

void Enemy::Describe(TypeInfo<Enemy>& t)
{
    t.Field("deadBody", &Enemy::deadBody)
        .Field("maxHealth", &Enemy::maxHealth)
        .Field("health", &Enemy::health)
        .Field("Blood", &Enemy::Blood)
        .Field("ExplosionBloodAmount", &Enemy::ExplosionBloodAmount)
        .Field("DeadBodyCenter", &Enemy::DeadBodyCenter)
        .Field("DeadBodySize", &Enemy::DeadBodySize)
        .Field("es", &Enemy::es)
        .Field("nma", &Enemy::nma)
        .Field("sr", &Enemy::sr)
        .Field("bc", &Enemy::bc)
        .Message(msg::TakeDamage, &Enemy::TakeDamage)
        .Message(msg::ExplosionBlood, &Enemy::ExplosionBlood)
        .Validate([](const Enemy& e, ValidateContext& ctx) {
            const GameObject& o = e.Object();
            std::string missing;
            // Joins names with commas: without an agent and a box, `missing` reads "NavMeshAgent,
            // BoxCollider".
            auto need = [&](bool has, const char* name) {
                if (!has)
                    missing += (missing.empty() ? "" : ", ") + std::string(name);
            };
            need(o.GetComponent<EnemyStates>(), "EnemyStates");
            need(o.GetComponent<NavMeshAgent>(), "NavMeshAgent");
            need(o.GetComponent<BoxCollider>(), "BoxCollider");
            need(o.GetComponent<SpriteRenderer>(), "SpriteRenderer");
            if (!missing.empty())
                ctx.Error("Enemy", "an enemy's body needs EnemyStates, NavMeshAgent, BoxCollider and "
                                   "SpriteRenderer on its own object; missing " +
                                       missing);
            bool shootable = o.CompareTag("Enemy");
            // An empty list passes only on an object not tagged "Enemy" whose amount is 0 or less.
            // A tagged one fails even at amount 0.
            if (e.Blood.empty() && (e.ExplosionBloodAmount >= 1 || shootable))
                ctx.Error("Enemy.Blood",
                          shootable ? "an enemy that can be shot needs at least one blood template"
                                    : "ExplosionBloodAmount is " + std::to_string(e.ExplosionBloodAmount) +
                                          " but there is no blood template");
            for (std::size_t i = 0; i < e.Blood.size(); ++i)
                if (!e.Blood[i])
                    ctx.Error("Enemy.Blood", "blood template " + std::to_string(i) + " is empty");
            // Written as a negated "all greater" so that a NaN side is refused too.
            if (!(e.DeadBodySize.x > 0 && e.DeadBodySize.y > 0 && e.DeadBodySize.z > 0))
                ctx.Error("Enemy.DeadBodySize", "every side of the dead body's box must be greater than 0");
            CheckDeadPicture(e, ctx);
        });
}

// Any health given in the level is overwritten: with maxHealth 100 and health 20 the enemy starts
// at 100.
void Enemy::Start()
{
    health = static_cast<float>(maxHealth);
    es = GetComponent<EnemyStates>();
    nma = GetComponent<NavMeshAgent>();
    sr = GetComponent<SpriteRenderer>();
    bc = GetComponent<BoxCollider>();
}

// There is no dead flag: while health stays at or below 0 the dead body is put in place again
// on every tick.
void Enemy::Update()
{
    // Exactly 0 already counts as dead.
    if (health > 0)
        return;
    if (EnemyStates* states = es.Get())
        states->SetEnabled(false);
    if (NavMeshAgent* agent = nma.Get())
        agent->SetEnabled(false);
    // EnemyAnimation replaces `deadBody` with the death animation's current frame, so this
    // repeated write can show a moving fall as well as a fixed picture.
    if (SpriteRenderer* renderer = sr.Get())
        renderer->sprite = deadBody;
    if (BoxCollider* box = bc.Get()) {
        // Compared first, so a corpse already in shape leaves its collider untouched on later
        // ticks.
        if (box->Center() != DeadBodyCenter)
            box->SetCenter(DeadBodyCenter);
        if (box->Size() != DeadBodySize)
            box->SetSize(DeadBodySize);
    }
}

// Only lowers health: no bound, no alert, no sound. Death shows on the next tick.
void Enemy::TakeDamage(float damage)
{
    health -= damage;
}

void Enemy::ExplosionBlood()
{
    // With no templates there is no index to draw below.
    if (Blood.empty())
        return;
    Scene& scene = GetScene();
    Random& random = Context().GetRandom();
    for (int i = 0; i < ExplosionBloodAmount; ++i) {
        // Relies on the integer Range leaving out its upper bound, since Blood.size() is itself no
        // valid index.
        const std::shared_ptr<Template>& blood =
            Blood[static_cast<std::size_t>(random.Range(0, static_cast<int>(Blood.size())))];
        const Vec3 at = Object().Position();
        GameObject* drop =
            blood && blood->Root() ? scene.Instantiate(*blood, at, Object().Rotation()) : nullptr;
        // The spread follows the box as it is now: a dead body's box once the enemy is dead.
        const Vec3 s = bc ? bc->Size() : Vec3(0);
        // Dividing by 1.75 instead of 2 lets drops land slightly outside the box: a side of 3.5
        // gives -2 to 2, while its half is 1.75. The offsets run along world axes, whatever the
        // enemy's rotation.
        const float dx = random.Range(-s.x / 1.75f, s.x / 1.75f);
        const float dy = random.Range(-s.y / 1.75f, s.y / 1.75f);
        const float dz = random.Range(-0.1f, 0.1f);
        if (drop)
            drop->SetPosition(at + Vec3(dx, dy, dz));
    }
}
