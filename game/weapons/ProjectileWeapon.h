#pragma once
// A weapon that fires rockets: each shot creates a rocket at the spawn point, hands it the
// explosion's tuning and pushes it along the camera's view. Controls, magazine, reserve, reload,
// label and aim work as for the hitscan weapon, but the frame tick also runs while paused.

#include "engine/core/LayerMask.h"
#include "game/weapons/Weapon.h"

namespace fs {
class Template;
}

class ProjectileWeapon : public Weapon
{
public:
    float rocketForce = 0;
    float explosionRadius = 0;
    float explosionDamage = 0;
    float explosionShakeDistance = 0;
    fs::LayerMask explosionLayerMask;
    std::shared_ptr<fs::AudioClip> explosionSound;
    std::shared_ptr<fs::Template> rocket;
    std::shared_ptr<fs::Template> explosion;
    fs::Ref<fs::GameObject> spawnPoint;

    fs::Routine ReloadWeapon() override;

    static void Describe(fs::TypeInfo<ProjectileWeapon>& t);

protected:
    bool PausedStandsStill() const override { return false; }
    void Fire() override;
};
