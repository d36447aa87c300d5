// Walking into a pickup: what each tag gives, the flash and sound, the pickup gone, and how the
// level's item count follows.

#include "ProgressScene.h"

#include "engine/audio/Audio.h"

using namespace fs;
using namespace fs::test;

namespace {

class Pickups : public ProgressScene
{
protected:
    // Compared before and after a walk, the count shows whether a sound started.
    int Voices() { return audio->System()->VoiceCount(); }
};

// All ten pickups stand in one scene and are walked into in table order. Health, pools and item
// counts carry over from case to case, so the order matters where a case does not set a value
// itself.
TEST_F(Pickups, EachTagGivesItsBonusWithItsFlashSoundAndRemoval)
{
    struct Case
    {
        const char* what;
        const char* tag;
        // Fills in the script before the scene is created, while the before step runs just ahead
        // of the walk into this pickup, after the earlier cases had their effect.
        void (*set)(BonusScript&);
        void (*before)(PlayerHealth&, GameManager&);
        int flashKind; ///< FlashScreen::screenNumber: 1 health, 2 armour, 3 ammunition
        void (*check)(PlayerHealth&, GameManager&, LevelManager&);
    };
    const Case cases[] = {
        {"health 25 at 90 stops at the cap", "HealthBonus", [](BonusScript& b) { b.Health = 25; },
         [](PlayerHealth& h, GameManager&) { h.health = 90; }, 1,
         [](PlayerHealth& h, GameManager&, LevelManager&) { EXPECT_FLOAT_EQ(h.health, 100); }},
        {"health at full health is used up all the same", "HealthBonus",
         [](BonusScript& b) { b.Health = 25; }, [](PlayerHealth& h, GameManager&) { h.health = 100; }, 1,
         [](PlayerHealth& h, GameManager&, LevelManager&) { EXPECT_FLOAT_EQ(h.health, 100); }},
        {"god health goes to the god cap", "HealthBonus",
         [](BonusScript& b) {
             // 100 + 150 would be 250, but godHealth, 200, is the limit here; without godBonus it
             // is maxHealth, as in the first case, where 90 + 25 stops at 100.
             b.Health = 150;
             b.godBonus = true;
         },
         [](PlayerHealth& h, GameManager&) { h.health = 100; }, 1,
         [](PlayerHealth& h, GameManager&, LevelManager&) { EXPECT_FLOAT_EQ(h.health, 200); }},
        {"armour", "ArmorBonus", [](BonusScript& b) { b.Armor = 30; },
         [](PlayerHealth& h, GameManager&) { h.armor = 80; }, 2,
         [](PlayerHealth& h, GameManager&, LevelManager&) { EXPECT_FLOAT_EQ(h.armor, 100); }},
        {"god armour", "ArmorBonus",
         [](BonusScript& b) {
             b.Armor = 150;
             b.godBonus = true;
         },
         [](PlayerHealth& h, GameManager&) { h.armor = 100; }, 2,
         [](PlayerHealth& h, GameManager&, LevelManager&) { EXPECT_FLOAT_EQ(h.armor, 200); }},
        {"shells past the pool's maximum", "AmmoBonus",
         [](BonusScript& b) {
             // ShellMax is 50 in this scene, yet 40 + 20 gives 60: the rounds are added in full.
             b.ammoType = AmmoType::Shell;
             b.AmmoAmount = 20;
         },
         [](PlayerHealth&, GameManager& gm) { gm.Shell = 40; }, 3,
         [](PlayerHealth&, GameManager& gm, LevelManager&) { EXPECT_EQ(gm.Shell, 60); }},
        {"ammunition without a pool fills nothing", "AmmoBonus",
         [](BonusScript& b) {
             b.ammoType = AmmoType::InfinityAmmo;
             b.AmmoAmount = 20;
         },
         [](PlayerHealth&, GameManager& gm) { gm.Shell = 40; }, 3,
         [](PlayerHealth&, GameManager& gm, LevelManager&) {
             EXPECT_EQ(gm.Shell, 40);
             // The other pools must still be empty here, so this case has to come before the one
             // that adds four rockets.
             EXPECT_EQ(gm.Bullet + gm.Clip + gm.Grenade + gm.Rocket + gm.EnergyCell, 0);
         }},
        {"the tag decides, not bonusType", "AmmoBonus",
         [](BonusScript& b) {
             // bonusType and Health describe a health pickup while the tag says ammunition: 4
             // rockets arrive and health stays at 10.
             b.bonusType = BonusType::Health;
             b.Health = 50;
             b.ammoType = AmmoType::Rocket;
             b.AmmoAmount = 4;
         },
         [](PlayerHealth& h, GameManager&) { h.health = 10; }, 3,
         [](PlayerHealth& h, GameManager& gm, LevelManager&) {
             EXPECT_EQ(gm.Rocket, 4);
             EXPECT_FLOAT_EQ(h.health, 10);
         }},
        {"a blue key flashes like ammunition", "KeyBonus",
         [](BonusScript& b) { b.keyType = KeyType::BlueKey; }, [](PlayerHealth&, GameManager&) {}, 3,
         [](PlayerHealth&, GameManager&, LevelManager& l) {
             EXPECT_TRUE(l.blueKeys);
             EXPECT_FALSE(l.redKeys || l.yellowKeys || l.greenKeys);
         }},
        {"a key of None gives nothing", "KeyBonus", [](BonusScript& b) { b.keyType = KeyType::None; },
         [](PlayerHealth&, GameManager&) {}, 3,
         [](PlayerHealth&, GameManager&, LevelManager& l) {
             EXPECT_FALSE(l.redKeys || l.blueKeys || l.yellowKeys || l.greenKeys);
         }},
    };
    std::vector<GameObject*> objects;
    // Pickups are 1 m across, so steps of 4 m keep the player in one at a time, and the first is
    // clear of the start at 0.
    float x = 4;
    for (const Case& c : cases) {
        GameObject* o = nullptr;
        c.set(*Pickup(c.tag, x, &o));
        objects.push_back(o);
        x += 4;
    }
    Create();
    Step(2);
    x = 4;
    for (std::size_t i = 0; i < std::size(cases); ++i, x += 4) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A key taken in an earlier case would otherwise still show when the None key is checked.
        level->redKeys = level->blueKeys = level->yellowKeys = level->greenKeys = false;
        c.before(*health, *gm);
        // Matches none of the expected kinds. Neighbouring cases share a kind, so a leftover
        // number would hide a missing flash.
        flash->screenNumber = -1;
        Step(100); // the last pickup's sound has ended
        // Read after the wait, since an older sound ending during the walk would cancel out the
        // new one in the count.
        const int voices = Voices();
        // The Ref reads as false once its object is destroyed, which a raw pointer could not show.
        Ref<GameObject> pickup(objects[i]);
        WalkInto(x);
        EXPECT_EQ(flash->screenNumber, c.flashKind);
        EXPECT_EQ(Voices(), voices + 1) << "the pickup sound plays once";
        EXPECT_FALSE(pickup) << "the pickup is gone";
        c.check(*health, *gm, *level);
    }
    // Pickups that gave nothing, such as the None key, count as found too, and Items keeps its ten
    // entries after the objects are gone.
    EXPECT_EQ(level->foundItems, static_cast<int>(std::size(cases)));
    EXPECT_EQ(level->Items.size(), std::size(cases));
}

TEST_F(Pickups, AnotherTagIsNotAPickup)
{
    GameObject* o = nullptr;
    BonusScript* b = Pickup("Untagged", 4, &o);
    // Gives the script something to hand out: health would rise from 50 to 100 if the tag were
    // ignored.
    b->Health = 50;
    Ref<GameObject> kept(o);
    Create();
    Step(2);
    health->health = 50;
    flash->screenNumber = -1;
    const int voices = Voices();
    WalkInto(4);
    Step(2);
    EXPECT_FLOAT_EQ(health->health, 50);
    EXPECT_EQ(flash->screenNumber, -1);
    EXPECT_EQ(Voices(), voices);
    EXPECT_TRUE(kept) << "still there";
    EXPECT_EQ(level->foundItems, 0);
}

TEST_F(Pickups, ItemsCountEveryEntryOfTheListSoAllCollectedReadsWhole)
{
    GameObject *listed = nullptr, *unrecorded = nullptr;
    BonusScript* twice = Pickup("AmmoBonus", 4, &listed);
    BonusScript* quiet = Pickup("HealthBonus", 8, &unrecorded);
    quiet->AutoRecordInLevelManager = false;
    quiet->Health = 10;
    BonusScript* plain = Pickup("ArmorBonus", 12);
    level->Items.push_back(Ref<BonusScript>(twice)); // listed by the level maker and signing up too
    Create();
    Step(2);
    ASSERT_EQ(level->Items.size(), 3u);
    EXPECT_EQ(level->Items[1].Get(), twice);
    EXPECT_EQ(level->Items[2].Get(), plain);

    health->health = 50;
    WalkInto(8);
    EXPECT_FLOAT_EQ(health->health, 60) << "an unrecorded pickup still works";
    EXPECT_EQ(level->foundItems, 0) << "but it is not an item of the level";
    WalkInto(4);
    // One pickup fills two entries, so both count. Adding 1 would end at 2 of 3, and the level
    // could not reach 100%.
    EXPECT_EQ(level->foundItems, 2);
    WalkInto(12);
    EXPECT_EQ(level->foundItems, 3);
    level->GenerateEndStats();
    EXPECT_EQ(itemsTxt->text, "100%");
}

TEST_F(Pickups, NothingIsCollectedOnceTheLevelHasEnded)
{
    BonusScript* b = Pickup("HealthBonus", 4);
    b->Health = 25;
    Create();
    Step(2);
    health->health = 50;
    // Ends the level before the walk; the pickup would otherwise bring health from 50 to 75 and
    // count as an item.
    level->GenerateEndStats();
    WalkInto(4);
    EXPECT_FLOAT_EQ(health->health, 50);
    EXPECT_EQ(level->foundItems, 0);
}

} // namespace
