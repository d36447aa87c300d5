#include "game/level/DangerZone.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Contexts.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"

#include <algorithm>

using namespace fs;

void DangerZone::Describe(TypeInfo<DangerZone>& t)
{
    t.Field("damage", &DangerZone::damage)
        .Field("interval", &DangerZone::interval)
        .Field("coll", &DangerZone::coll)
        .Field("hitSound", &DangerZone::hitSound)
        .Validate([](const DangerZone& z, ValidateContext& ctx) {
            for (Collider* c : z.Object().GetComponents<Collider>())
                if (c->IsTrigger())
                    return;
            ctx.Error("DangerZone", "a hazard zone needs a trigger collider (isTrigger: true) on its object");
        });
}

void DangerZone::Awake()
{
    coll = GetComponent<Collider>();
}

void DangerZone::OnDisable()
{
    // The routines end with the object; so does what this zone knows of them.
    routines_.clear();
}

void DangerZone::OnTriggerEnter(Collider& other)
{
    std::erase_if(routines_, [](const auto& r) { return !r.first.Get(); });
    Ref<Collider> body(&other);
    if (!body.Get())
        return; // a collider already removed (its object walked in and went)
    RoutineHandle h = StartRoutine(TryGetDamge(body), "TryGetDamge");
    if (h)
        routines_.emplace_back(body, h);
}

void DangerZone::OnTriggerExit(Collider& other)
{
    // Only the body that left stops being hurt; the others inside go on.
    std::erase_if(routines_, [&](const auto& r) {
        Collider* c = r.first.Get();
        if (c && c != &other)
            return false;
        StopRoutine(r.second);
        return true;
    });
}

Routine DangerZone::TryGetDamge(Ref<Collider> other)
{
    while (Collider* c = other.Get()) {
        c->Object().SendMessage(msg::TakeDamage, damage);
        if (auto* source = GetComponent<AudioSource>(); source && hitSound)
            source->PlayOneShot(hitSound);
        co_await WaitForSeconds(interval);
    }
}
