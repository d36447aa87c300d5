/*
 * Waits for a first contact and turns it into an area burst. The collision handler fixes the burst
 * point, gathers the colliders in range, creates the effect, sends out the damage, shakes a nearby
 * camera and destroys its own object. Update merely counts the lifetime and removes a rocket that
 * never hit anything.
 */
#include "game/weapons/Rocket.h"

#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"
#include "game/player/CameraShake.h"
#include "game/weapons/Explosion.h"

#include <vector>

using namespace fs;

void Rocket::Describe(TypeInfo<Rocket>& t)
{
    t.Field("radius", &Rocket::radius)
        .Field("damage", &Rocket::damage)
        .Field("layerMask", &Rocket::layerMask)
        .Field("explosion", &Rocket::explosion)
        .Field("explosionSound", &Rocket::explosionSound)
        .Field("shakeRadius", &Rocket::shakeRadius)
        .Field("rocketLife", &Rocket::rocketLife)
        .Field("destroyAfter", &Rocket::destroyAfter)
        .Field("damageCurve", &Rocket::damageCurve)
        .Validate([](const Rocket& r, ValidateContext& ctx) {
            if (r.explosion && !(r.explosion->Root() && r.explosion->Root()->GetComponent<Explosion>()))
                ctx.Error("Rocket.explosion", "\"" + r.explosion->path + "\" has no Explosion component");
        });
}

// Unburst, it goes quietly: no damage, no effect, no shake.
void Rocket::Update()
{
    // With the default limit of 10, the rocket goes on the first tick that takes its age past 10
    // seconds.
    rocketLife += DeltaTime();
    if (rocketLife > destroyAfter)
        GetScene().Destroy(&Object());
}

void Rocket::OnCollisionEnter(const Collision& collision)
{
    // Two contacts in one physics tick still make one burst.
    if (burst_)
        return;
    burst_ = true;
    // Without a contact point, the rocket's own position stands in.
    const Vec3 burstPoint = collision.contactCount > 0 ? collision.GetContact(0).point : Object().Position();

    // Gathered as Refs before any message goes out, because damage to one victim can remove
    // another; the loop below skips those that have gone.
    std::vector<Ref<Collider>> caught;
    if (PhysicsService* physics = Context().Get<PhysicsService>())
        for (Collider* c : physics->OverlapSphere(burstPoint, radius, layerMask))
            caught.emplace_back(c);

    // The sound is handed over right after creation, since the effect plays it in its Start.
    if (explosion && explosion->Root())
        if (GameObject* effect = GetScene().Instantiate(*explosion, burstPoint, Identity()))
            if (auto* e = effect->GetComponent<::Explosion>())
                e->explosionSound = explosionSound;

    // Full damage anywhere in the sphere, once for every collider caught.
    for (const Ref<Collider>& c : caught) {
        if (!c)
            continue;
        Ref<GameObject> victim = &c->Object();
        // An object with two colliders in the sphere is hit twice: damage 50 costs it 100. The Ref
        // is tested again afterwards because this message may destroy the victim.
        victim->SendMessage(msg::TakeDamage, damage);
        if (victim)
            victim->SendMessage(msg::ExplosionBlood);
    }

    // Measured from the rocket itself, not from the burst point; a shakeRadius of 0 never shakes.
    if (GameObject* camera = GetScene().FindWithTag("MainCamera"))
        if (Distance(Object().Position(), camera->Position()) < shakeRadius)
            if (auto* shake = camera->GetComponent<CameraShake>())
                shake->StartShaking();

    GetScene().Destroy(&Object());
}
