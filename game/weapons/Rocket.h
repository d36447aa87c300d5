#pragma once
// A charge that bursts at its first contact: full damage to everything inside its sphere, an
// explosion effect, and a camera shake when the camera is close. Unburst, it goes after a while.
// Fired by the projectile weapon, or carried by a barrel.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/LayerMask.h"

#include <memory>

namespace fs {
class Template;
}

class Rocket : public fs::Component
{
public:
    float radius = 0;
    float damage = 0;
    fs::LayerMask layerMask;
    std::shared_ptr<fs::Template> explosion;
    std::shared_ptr<fs::AudioClip> explosionSound;
    float shakeRadius = 0;
    float rocketLife = 0;
    float destroyAfter = 10.0f;
    /// The authored damage by distance; the burst does not read it.
    fs::Curve damageCurve;

    void Update() override;
    void OnCollisionEnter(const fs::Collision& collision) override;

    static void Describe(fs::TypeInfo<Rocket>& t);

private:
    bool burst_ = false;
};
