/*
 * Registers one scene check that walks the whole object tree once, then reports a missing main
 * camera or a main camera without its shake component.
 */
#include "game/weapons/WeaponSceneChecks.h"

#include "engine/core/Engine.h"
#include "game/player/CameraShake.h"
#include "game/weapons/ExplosionBarrel.h"
#include "game/weapons/Rocket.h"
#include "game/weapons/Weapon.h"

#include <functional>

using namespace fs;

void AddWeaponSceneChecks(Engine& engine)
{
    engine.AddSceneCheck([](Scene&, const std::vector<GameObject*>& roots, ValidateContext& ctx) {
        // Weapons ease the main camera's view and shoot along it; bursts shake it.
        const GameObject* user = nullptr;
        const GameObject* camera = nullptr;
        std::function<void(const GameObject&)> visit = [&](const GameObject& o) {
            // Only the first match in depth-first order is kept, so a level with many weapons gets
            // one error, placed on that object.
            if (!user &&
                (o.GetComponent<Weapon>() || o.GetComponent<ExplosionBarrel>() || o.GetComponent<Rocket>()))
                user = &o;
            if (!camera && o.CompareTag("MainCamera"))
                camera = &o;
            for (const GameObject* child : o.Children())
                visit(*child);
        };
        for (const GameObject* root : roots)
            visit(*root);
        // A level with no weapon, barrel or rocket, such as a menu, may do without the camera.
        if (!user)
            return;
        if (!camera)
            ctx.ErrorAt(user, "MainCamera",
                        "weapons and bursts need a camera tagged \"MainCamera\" in the level");
        else if (!camera->GetComponent<CameraShake>())
            ctx.ErrorAt(camera, "CameraShake", "the main camera needs a CameraShake: bursts shake it");
    });
}
