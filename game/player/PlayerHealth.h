#pragma once
// The player's health and armour: armour soaks up damage before health does, bonuses add up to a
// normal or a higher "god" cap, two labels show the numbers and a face shows how the player is.
// Running out of health starts the death sequence.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

namespace fs {
class AudioSource;
class Image;
class Text;
} // namespace fs

class FlashScreen;

class PlayerHealth : public fs::Component
{
public:
    int godHealth = 0;
    int maxHealth = 0;
    int startHealth = 0; ///< level data carries it, but health starts at maxHealth: never read
    int godArmor = 0;
    int maxArmor = 0;
    int startArmor = 0;
    std::shared_ptr<fs::AudioClip> hit;
    std::shared_ptr<fs::AudioClip> deathClip;
    fs::Ref<FlashScreen> flash;
    fs::Ref<fs::Text> HealthText;
    fs::Ref<fs::Text> ArmorText;
    std::shared_ptr<fs::Sprite> Face_200;
    std::shared_ptr<fs::Sprite> Face_150;
    std::shared_ptr<fs::Sprite> Face_100;
    std::shared_ptr<fs::Sprite> Face_90;
    std::shared_ptr<fs::Sprite> Face_75;
    std::shared_ptr<fs::Sprite> Face_40;
    std::shared_ptr<fs::Sprite> Face_25;
    std::shared_ptr<fs::Sprite> Face_10;
    fs::Ref<fs::Image> FaceImage;
    float armor = 0;
    float health = 0;
    fs::Ref<fs::AudioSource> source;

    void Start() override;
    void Update() override;

    void TakeDamage(float damage);
    void AddHealth(float amount, bool GodBonus);
    void AddArmor(float amount, bool GodBonus);
    void FaceSprite();

    static void Describe(fs::TypeInfo<PlayerHealth>& t);

private:
    void ShowNumbers();
};
