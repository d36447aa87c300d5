/*
 * Turns one damage message into one burst. TakeDamage swaps the picture, lowers the collision box,
 * then enables the carried charge and hands it the barrel's tuning; the charge's Rocket does the
 * actual damage when it touches something. The exploded flag makes this happen once.
 */
#include "game/weapons/ExplosionBarrel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"
#include "game/weapons/Explosion.h"
#include "game/weapons/Rocket.h"

using namespace fs;

void ExplosionBarrel::Describe(TypeInfo<ExplosionBarrel>& t)
{
    t.Field("Barrel", &ExplosionBarrel::Barrel)
        .Field("BarrelDestroyed", &ExplosionBarrel::BarrelDestroyed)
        .Field("Explosion", &ExplosionBarrel::Explosion)
        .Field("ExplosionPrefab", &ExplosionBarrel::ExplosionPrefab)
        .Field("damage", &ExplosionBarrel::damage)
        .Field("radius", &ExplosionBarrel::radius)
        .Field("explosionShakeDistance", &ExplosionBarrel::explosionShakeDistance)
        .Field("ExplosionSound", &ExplosionBarrel::ExplosionSound)
        .Field("explosionLayerMask", &ExplosionBarrel::explosionLayerMask)
        .Field("exploded", &ExplosionBarrel::exploded)
        .Message(msg::TakeDamage, &ExplosionBarrel::TakeDamage)
        .Validate([](const ExplosionBarrel& b, ValidateContext& ctx) {
            // The checks form a chain, so only the first problem with the charge is reported. A
            // charge that passes has a Rocket, a collider and a RigidBody and is still disabled.
            GameObject* charge = b.Explosion.Get();
            if (!charge)
                ctx.Error("ExplosionBarrel.Explosion",
                          "needs the barrel's charge: a disabled child with a Rocket");
            else if (!charge->GetComponent<Rocket>())
                ctx.Error("ExplosionBarrel.Explosion", "the charge \"" + charge->Path() + "\" has no Rocket");
            else if (!charge->GetComponent<RigidBody>() || !charge->GetComponent<Collider>())
                ctx.Error("ExplosionBarrel.Explosion",
                          "the charge \"" + charge->Path() +
                              "\" needs a collider and a RigidBody to touch anything");
            else if (charge->ActiveSelf())
                ctx.Error("ExplosionBarrel.Explosion",
                          "the charge \"" + charge->Path() +
                              "\" must start disabled, or it bursts as the level starts");
            // The prefab is optional. The leading colons pick the component type, since the member
            // named Explosion hides it inside this class.
            if (b.ExplosionPrefab &&
                !(b.ExplosionPrefab->Root() && b.ExplosionPrefab->Root()->GetComponent<::Explosion>()))
                ctx.Error("ExplosionBarrel.ExplosionPrefab",
                          "\"" + b.ExplosionPrefab->path + "\" has no Explosion component");
        });
}

void ExplosionBarrel::Awake()
{
    // The intact picture replaces whatever sprite the renderer was authored with.
    if (auto* sr = Object().GetComponent<SpriteRenderer>())
        sr->sprite = Barrel;
}

void ExplosionBarrel::TakeDamage(float)
{
    // Barrels can set each other off, so a burst barrel may be hit again by its neighbour's blast;
    // this return ends the exchange.
    if (exploded)
        return;
    if (auto* sr = Object().GetComponent<SpriteRenderer>())
        sr->sprite = BarrelDestroyed;
    FitBoxToWreck();
    // All in this step, before the charge's first physics tick: it bursts where it first touches.
    if (GameObject* charge = Explosion.Get()) {
        charge->SetActive(true);
        if (auto* rocket = charge->GetComponent<Rocket>()) {
            // The barrel's values replace those authored on the charge, which reads them only when
            // it bursts.
            rocket->damage = damage;
            rocket->radius = radius;
            rocket->explosionSound = ExplosionSound;
            rocket->layerMask = explosionLayerMask;
            rocket->explosion = ExplosionPrefab;
            rocket->shakeRadius = explosionShakeDistance;
        }
    }
    exploded = true;
}

// The wreck is lower than the barrel: its box comes down to the top of the burst picture, so a
// shot over the wreck flies on. It keeps its footprint and its bottom, so it still stops the
// player and shots.
void ExplosionBarrel::FitBoxToWreck()
{
    auto* box = Object().GetComponent<BoxCollider>();
    if (!box || !BarrelDestroyed)
        return;
    // The part of the picture above its pivot: with pivot.y 0.25 and a height of 2, the top lies
    // 0.75 * 2 = 1.5 above the pivot.
    const float top = (1 - BarrelDestroyed->pivot.y) * BarrelDestroyed->WorldSize().y;
    const Vec3 centre = box->Center();
    const Vec3 size = box->Size();
    const float bottom = centre.y - size.y / 2;
    // Never raised: a taller box would grow into whoever stands on or against the barrel.
    if (!(top > bottom && top < centre.y + size.y / 2))
        return;
    // A box from 0 to 2 with a top of 1.5 becomes 1.5 high and centred at 0.75, so its bottom
    // stays at 0. The check above also rules out a zero or negative height.
    box->SetSize({size.x, top - bottom, size.z});
    box->SetCenter({centre.x, (bottom + top) / 2, centre.z});
}
