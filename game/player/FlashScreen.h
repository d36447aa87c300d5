#pragma once
// A full-screen overlay that flashes in the colour and picture of what happened (damage taken,
// health, armour or ammunition picked up) and then fades out.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

namespace fs {
class Image;
}

class FlashScreen : public fs::Component
{
public:
    std::shared_ptr<fs::Sprite> overlayDamage;
    fs::Color colorDamage;
    float durationDamage = 0;
    std::shared_ptr<fs::Sprite> overlayHealth;
    fs::Color colorHealth;
    float durationHealth = 0;
    std::shared_ptr<fs::Sprite> overlayArmor;
    fs::Color colorArmor;
    float durationArmor = 0;
    std::shared_ptr<fs::Sprite> overlayAmmo;
    fs::Color colorAmmo;
    float durationAmmo = 0;
    fs::Ref<fs::Image> flashScreen;
    int screenNumber = 0;

    void Start() override;
    void Update() override;

    void TookDamage();
    void HealthBonus();
    void ArmorBonus();
    void AmmoBonus();

    static void Describe(fs::TypeInfo<FlashScreen>& t);

private:
    void Flash(const std::shared_ptr<fs::Sprite>& picture, fs::Color color, int kind);
};
