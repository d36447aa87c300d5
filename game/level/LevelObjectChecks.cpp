/*
 * Registers a scene check that reports key doors in a level without a LevelManager. The check
 * walks the whole hierarchy once, collecting such doors and noting whether a manager turns up.
 */
#include "game/level/LevelObjectChecks.h"

#include "engine/core/Contexts.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/level/DoorScript.h"
#include "game/level/LevelManager.h"

#include <vector>

using namespace fs;

namespace {

void CheckKeyDoors(Scene&, const std::vector<GameObject*>& roots, ValidateContext& ctx)
{
    std::vector<const DoorScript*> keyDoors;
    bool manager = false;
    // An explicit stack replaces recursion, and each object's children are pushed whether active
    // or not.
    std::vector<const GameObject*> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        manager = manager || o->GetComponent<LevelManager>();
        for (const DoorScript* d : o->GetComponents<DoorScript>())
            if (d->keyType != KeyType::None)
                keyDoors.push_back(d);
        stack.insert(stack.end(), o->Children().begin(), o->Children().end());
    }
    // Decided only after the full walk, as the manager may come after the doors.
    if (manager)
        return;
    for (const DoorScript* d : keyDoors)
        ctx.ErrorAt(&d->Object(), "DoorScript.keyType",
                    "a door that needs a key needs a LevelManager in the level (it holds the keys); "
                    "without one this door never opens");
}

} // namespace

void AddLevelObjectChecks(Engine& engine)
{
    engine.AddSceneCheck(CheckKeyDoors);
}
