/*
 * Supplies the firing and reloading steps that differ for a weapon with real projectiles. The base
 * class decides in its physics tick when Fire runs, having checked the magazine and the reload.
 * Fire spends a round, creates the rocket, copies the explosion settings into it and pushes it
 * off; from then on the rocket acts by itself.
 */
#include "game/weapons/ProjectileWeapon.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/NumberFormat.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/weapons/Explosion.h"
#include "game/weapons/Rocket.h"

using namespace fs;

void ProjectileWeapon::Describe(TypeInfo<ProjectileWeapon>& t)
{
    t.Base<Weapon>()
        .Field("rocketForce", &ProjectileWeapon::rocketForce)
        .Field("explosionRadius", &ProjectileWeapon::explosionRadius)
        .Field("explosionDamage", &ProjectileWeapon::explosionDamage)
        .Field("explosionShakeDistance", &ProjectileWeapon::explosionShakeDistance)
        .Field("explosionLayerMask", &ProjectileWeapon::explosionLayerMask)
        .Field("explosionSound", &ProjectileWeapon::explosionSound)
        .Field("rocket", &ProjectileWeapon::rocket)
        .Field("explosion", &ProjectileWeapon::explosion)
        .Field("spawnPoint", &ProjectileWeapon::spawnPoint)
        .Validate([](const ProjectileWeapon& w, ValidateContext& ctx) {
            // The rocket and the spawn point are required, while the explosion template may be
            // left out but must carry an Explosion component if set.
            if (!w.rocket)
                ctx.Error("ProjectileWeapon.rocket", "needs a rocket template");
            else if (GameObject* root = w.rocket->Root();
                     !root || !root->GetComponent<Rocket>() || !root->GetComponent<RigidBody>())
                ctx.Error("ProjectileWeapon.rocket",
                          "\"" + w.rocket->path + "\" needs a Rocket component and a RigidBody on its root");
            if (w.explosion && !(w.explosion->Root() && w.explosion->Root()->GetComponent<Explosion>()))
                ctx.Error("ProjectileWeapon.explosion",
                          "\"" + w.explosion->path + "\" has no Explosion component");
            if (!w.spawnPoint)
                ctx.Error("ProjectileWeapon.spawnPoint", "needs the object rockets start from");
        });
}

// The base Reload starts this routine and moves the rounds itself, so only the waiting is done
// here. Unlike the base routine, it also logs the length of the animator's current state, or 0
// without an animator.
Routine ProjectileWeapon::ReloadWeapon()
{
    isReloading = true;
    PlayOnce(reloadSound);
    PlayAnimation("Reload");
    Animator* a = anim.Get();
    Log::Info(FormatGeneral(a ? a->CurrentStateLength() : 0.0f));
    // The weapon is blocked for 2 seconds whatever length was logged.
    co_await WaitForSeconds(2);
    isReloading = false;
}

void ProjectileWeapon::Fire()
{
    PlayOnce(shotSound);
    StartRoutine(shot(), "shot");
    // Clears the request; left set, it would fire again on the next physics tick.
    isShot = false;
    UseRound();

    GameObject* from = spawnPoint.Get();
    // The round is already spent, so a missing template or spawn point costs ammunition without a
    // rocket.
    if (rocket && rocket->Root() && from) {
        // Aligned with the world axes, whatever way the spawn point is turned.
        GameObject* fired = GetScene().Instantiate(*rocket, from->Position(), Identity());
        if (auto* r = fired ? fired->GetComponent<Rocket>() : nullptr) {
            // These replace the values authored in the rocket's template and must be in place
            // before its first contact.
            r->damage = explosionDamage;
            r->radius = explosionRadius;
            r->explosionSound = explosionSound;
            r->layerMask = explosionLayerMask;
            r->explosion = explosion;
            r->shakeRadius = explosionShakeDistance;
        }
        GameObject* cameraObject = mainCamera.Get();
        RigidBody* body = fired ? fired->GetComponent<RigidBody>() : nullptr;
        // An impulse changes speed by force over mass: a rocketForce of 20 gives a body of mass 2
        // a speed of 10.
        if (body && cameraObject)
            body->AddImpulse(cameraObject->Forward() * rocketForce);
    }
    // Restarts the wait that Update measures against timeBetweenShot.
    timer = 0;
}
