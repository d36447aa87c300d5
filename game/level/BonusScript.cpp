#include "game/level/BonusScript.h"

#include "game/level/LevelManager.h"

using namespace fs;

void BonusScript::Describe(TypeInfo<BonusScript>& t)
{
    t.Field("AutoRecordInLevelManager", &BonusScript::AutoRecordInLevelManager)
        .Field("godBonus", &BonusScript::godBonus)
        .Field("Health", &BonusScript::Health)
        .Field("Armor", &BonusScript::Armor)
        .Field("ammoType", &BonusScript::ammoType)
        .Field("AmmoAmount", &BonusScript::AmmoAmount)
        .Field("bonusType", &BonusScript::bonusType)
        .Field("keyType", &BonusScript::keyType)
        .Field("pickupSound", &BonusScript::pickupSound);
}

// A pickup already listed by the level maker is added again: each entry counts as one item.
void BonusScript::Start()
{
    if (!AutoRecordInLevelManager)
        return;
    if (LevelManager* level = LevelManager::Instance())
        level->Items.push_back(fs::Ref<BonusScript>(this));
}
