#pragma once
// A damaging area (acid, lava): every body entering its trigger volume is hurt at once and then
// again every `interval` seconds until that body leaves. Anything may be hurt (no tag test):
// the player, enemies, barrels.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>
#include <utility>
#include <vector>

namespace fs {
class Collider;
}

class DangerZone : public fs::Component
{
public:
    float damage = 0;   ///< per hit
    float interval = 0; ///< seconds of game time between hits
    /// The zone's own collider, found on creation; nothing reads it.
    fs::Ref<fs::Collider> coll;
    /// Played from the AudioSource of the zone's object on each hit.
    std::shared_ptr<fs::AudioClip> hitSound;

    void Awake() override;
    void OnDisable() override;
    void OnTriggerEnter(fs::Collider& other) override;
    void OnTriggerExit(fs::Collider& other) override;

    /// Hurts the collider's object, then again after every interval, until stopped.
    fs::Routine TryGetDamge(fs::Ref<fs::Collider> other);

    static void Describe(fs::TypeInfo<DangerZone>& t);

private:
    /// The running routines, by the collider each hurts.
    std::vector<std::pair<fs::Ref<fs::Collider>, fs::RoutineHandle>> routines_;
};
