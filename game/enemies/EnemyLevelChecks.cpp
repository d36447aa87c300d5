#include "game/enemies/EnemyLevelChecks.h"

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"

using namespace fs;

void AddEnemyLevelChecks(Engine& engine)
{
    engine.AddSceneCheck([](Scene&, const std::vector<GameObject*>& roots, ValidateContext& ctx) {
        std::vector<GameObject*> stack(roots.begin(), roots.end());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (GameObject* child : o->Children())
                stack.push_back(child);
            // An enemy's body checks the rest itself; without one, say everything that is missing.
            if (!o->CompareTag("Enemy") || o->GetComponent<Enemy>())
                continue;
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
