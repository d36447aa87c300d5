/*
 * Two load-time checks that split the work by whether an object has a body. The scene walk catches
 * objects tagged as enemies that lack the Enemy component, whose own validation therefore never
 * runs. The corpse check is called from that validation and compares the components that could
 * each draw the dead enemy.
 */
#include "game/enemies/EnemyLevelChecks.h"

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/enemies/DynamicBillboardChange.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAnimation.h"
#include "game/enemies/EnemyStates.h"

using namespace fs;

void AddEnemyLevelChecks(Engine& engine)
{
    engine.AddSceneCheck([](Scene&, const std::vector<GameObject*>& roots, ValidateContext& ctx) {
        // An explicit stack walks the whole hierarchy without recursion, so depth costs no call
        // stack.
        std::vector<GameObject*> stack(roots.begin(), roots.end());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            // Children are pushed before the tag test, so skipping an object below never skips its
            // descendants.
            for (GameObject* child : o->Children())
                stack.push_back(child);
            // An enemy's body checks the rest itself; without one, say everything that is missing.
            if (!o->CompareTag("Enemy") || o->GetComponent<Enemy>())
                continue;
            // The body is known to be absent here, so the list starts with it and each later name
            // can bring its own comma, as in "Enemy, BoxCollider".
            std::string missing = "Enemy";
            auto need = [&](bool has, const char* name) {
                if (!has)
                    missing += std::string(", ") + name;
            };
            need(o->GetComponent<EnemyStates>(), "EnemyStates");
            need(o->GetComponent<NavMeshAgent>(), "NavMeshAgent");
            need(o->GetComponent<BoxCollider>(), "BoxCollider");
            need(o->GetComponent<SpriteRenderer>(), "SpriteRenderer");
            ctx.ErrorAt(o, "tag",
                        "an object tagged \"Enemy\" is an enemy's main object and carries Enemy, "
                        "EnemyStates, NavMeshAgent, BoxCollider and SpriteRenderer; missing " +
                            missing);
        }
    });
}

// The branches form one chain, so at most one problem is reported per enemy; the next shows up
// after the first is corrected. An Animator without a controller is treated like no Animator.
void CheckDeadPicture(const Enemy& body, ValidateContext& ctx)
{
    const GameObject& o = body.Object();
    const auto* board = o.GetComponent<DynamicBillboardChange>();
    const auto* anim = o.GetComponent<Animator>();
    if (anim && anim->controller) {
        // An animator writes its frames until it is told to play something else.
        if (!board || !board->isAnimated) {
            ctx.Error("Animator", "the Animator would go on playing on the corpse: with an Animator the "
                                  "dead picture comes from DynamicBillboardChange's death animation "
                                  "(isAnimated true)");
        } else if (anim->controller->FindState(board->deathAnim) < 0) {
            // FindState gives a negative index for an unknown name, which EnemyAnimation::Fall
            // also takes as nothing to hand over.
            ctx.Error("DynamicBillboardChange.deathAnim",
                      "the controller has no state \"" + board->deathAnim +
                          "\", so the corpse would go on showing the frames it had");
        } else if (!o.GetComponent<EnemyAnimation>()) {
            // Reached only when the death state exists and the billboard is animated, the
            // conditions under which Fall can copy frames into `deadBody`.
            ctx.Error("DynamicBillboardChange.deathAnim",
                      "the death animation and Enemy.deadBody would take turns on the corpse: "
                      "EnemyAnimation hands the body the animation's frames");
        }
    } else if (board && !board->isAnimated && board->deathSprite && body.deadBody &&
               board->deathSprite != body.deadBody) {
        // The pointers are compared, not the images: both fields must hold the same Sprite object
        // to pass. If either is empty, nothing is reported.
        ctx.Error("DynamicBillboardChange.deathSprite",
                  "Enemy.deadBody and DynamicBillboardChange.deathSprite are different pictures; the corpse "
                  "would show whichever is written last (give both the same one)");
    }
}
