#pragma once
// A barrel that bursts when anything damages it: it shows its burst picture and arms the charge
// it carries, a disabled child with a Rocket, which then bursts at its first contact like a fired
// rocket. So barrels damage what stands near them and set each other off.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"

#include <memory>

namespace fs {
class Template;
}

class ExplosionBarrel : public fs::Component
{
public:
    std::shared_ptr<fs::Sprite> Barrel;
    std::shared_ptr<fs::Sprite> BarrelDestroyed;
    fs::Ref<fs::GameObject> Explosion;
    std::shared_ptr<fs::Template> ExplosionPrefab;
    float damage = 0;
    float radius = 0;
    float explosionShakeDistance = 0;
    std::shared_ptr<fs::AudioClip> ExplosionSound;
    fs::LayerMask explosionLayerMask;
    bool exploded = false;

    void Awake() override;

    /// Any amount, also 0 or less, sets it off; once burst it ignores all later damage.
    void TakeDamage(float amount);

    static void Describe(fs::TypeInfo<ExplosionBarrel>& t);

private:
    void FitBoxToWreck();
};
