#pragma once
// A pickup's amounts. The player's movement does the collecting, by the pickup object's tag
// ("HealthBonus", "ArmorBonus", "AmmoBonus", "KeyBonus"); this component only carries what is
// given and signs the pickup up in the level's item list.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "game/flow/AmmoType.h"
#include "game/level/BonusType.h"
#include "game/level/KeyType.h"

class BonusScript : public fs::Component
{
public:
    bool AutoRecordInLevelManager = true;
    bool godBonus = false; ///< health and armour may rise to the god caps instead of the normal ones
    int Health = 0;        ///< health points added by a "HealthBonus"
    int Armor = 0;         ///< armour points added by an "ArmorBonus"
    AmmoType ammoType = AmmoType::Bullet;
    int AmmoAmount = 0;                      ///< rounds added to `ammoType`'s pool by an "AmmoBonus"
    BonusType bonusType = BonusType::Health; ///< for the level maker only; the tag decides
    KeyType keyType = KeyType::None;         ///< key given by a "KeyBonus"
    /// This pickup's own sound; when empty the player's pickup sound plays.
    std::shared_ptr<fs::AudioClip> pickupSound;

    void Start() override;

    static void Describe(fs::TypeInfo<BonusScript>& t);
};
