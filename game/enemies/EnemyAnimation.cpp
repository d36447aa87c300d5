#include "game/enemies/EnemyAnimation.h"

#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/RenderComponents.h"
#include "game/enemies/AttackState.h"
#include "game/enemies/DynamicBillboardChange.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"

#include <algorithm>

using namespace fs;

void EnemyAnimation::Describe(TypeInfo<EnemyAnimation>& t)
{
    t.Field("standStates", &EnemyAnimation::standStates)
        .Field("walkStates", &EnemyAnimation::walkStates)
        .Field("attackStates", &EnemyAnimation::attackStates)
        .Field("meleeStates", &EnemyAnimation::meleeStates)
        .Field("hurtStates", &EnemyAnimation::hurtStates)
        .Field("attackTime", &EnemyAnimation::attackTime)
        .Field("hurtTime", &EnemyAnimation::hurtTime)
        .Field("standSpeed", &EnemyAnimation::standSpeed)
        .Field("pose", &EnemyAnimation::pose)
        .Validate([](const EnemyAnimation& a, ValidateContext& ctx) {
            if (!a.Object().GetComponent<DynamicBillboardChange>())
                ctx.Error("EnemyAnimation",
                          "needs a DynamicBillboardChange on the object to play its pictures");
        });
}

void EnemyAnimation::Start()
{
    board_ = GetComponent<DynamicBillboardChange>();
    states_ = GetComponent<EnemyStates>();
    body_ = GetComponent<Enemy>();
    agent_ = GetComponent<NavMeshAgent>();
    anim_ = GetComponent<Animator>();
    renderer_ = GetComponent<SpriteRenderer>();
    if (Enemy* body = body_.Get())
        health_ = body->health;
}

// The body puts its dead picture on the renderer every tick and the billboard plays the death
// states: the body is handed the frame the animator shows (and the renderer gets it again, in
// case the body came first this tick), so the fall plays through and rests on its last frame
// instead of flickering with the body's picture.
void EnemyAnimation::Fall(const DynamicBillboardChange& board, Enemy& body)
{
    Animator* anim = anim_.Get();
    if (!anim || !anim->controller || !board.isAnimated)
        return;
    anim->Play(board.deathAnim);
    const int state = anim->controller->FindState(board.deathAnim);
    const int frame = anim->CurrentFrame();
    if (state < 0 || frame < 0)
        return;
    const auto& frames = anim->controller->states[static_cast<std::size_t>(state)].frames;
    if (static_cast<std::size_t>(frame) >= frames.size() || !frames[static_cast<std::size_t>(frame)])
        return;
    body.deadBody = frames[static_cast<std::size_t>(frame)];
    if (SpriteRenderer* renderer = renderer_.Get())
        renderer->sprite = body.deadBody;
}

void EnemyAnimation::PrefetchUpdate() const
{
    // The agent has no Update of its own, so nothing else asks for it ahead; the sets live apart.
    agent_.Prefetch();
    __builtin_prefetch(attackSeen_);
    __builtin_prefetch(standStates.data());
    __builtin_prefetch(walkStates.data());
}

void EnemyAnimation::Update()
{
    DynamicBillboardChange* board = board_.Get();
    if (!board)
        return;
    const float dt = DeltaTime();
    hurtLeft_ = std::max(0.0f, hurtLeft_ - dt);
    attackLeft_ = std::max(0.0f, attackLeft_ - dt);

    if (Enemy* body = body_.Get()) {
        if (body->health <= 0) {
            pose = "Dead";
            Fall(*board, *body);
            return;
        }
        if (body->health < health_)
            hurtLeft_ = hurtTime;
        health_ = body->health;
    }
    // The shared attack timer starts over at every strike and every throw; what was in reach
    // tells which it was (every kind strikes in melee when the target is that close).
    EnemyStates* states = states_.Get();
    if (states && states->Enabled()) {
        if (const AttackState* attack = states->attackState.get()) {
            attackSeen_ = attack;
            if (attack->timer < attackTimer_ && states->currentState == attack) {
                const GameObject* target = states->chaseTarget.Get();
                melee_ = target && Distance(target->Position(), Object().Position()) <= states->attackRange;
                attackLeft_ = attackTime;
            }
            attackTimer_ = attack->timer;
        }
    }

    const NavMeshAgent* agent = agent_.Get();
    const bool moving = agent && agent->Enabled() && glm::length(agent->Velocity()) >= standSpeed;
    const char* now;
    const std::vector<std::string>* chosen;
    if (hurtLeft_ > 0) {
        now = "Hurt";
        chosen = &hurtStates;
    } else if (attackLeft_ > 0) {
        now = melee_ ? "Melee" : "Attack";
        chosen = melee_ && !meleeStates.empty() ? &meleeStates : &attackStates;
    } else {
        now = moving ? "Walk" : "Stand";
        chosen = moving ? &walkStates : &standStates;
    }
    // Written only when it changes: most enemies hold their pose for many frames.
    if (pose != now)
        pose = now;
    const std::vector<std::string>& set = *chosen;
    // Compared first: ten thousand enemies keep their pictures from one frame to the next.
    if (set.size() >= 4 && board->animStates != set)
        board->animStates = set;
}
