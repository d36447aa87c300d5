/*
 * Drives weapon selection frame by frame with simulated wheel and key input, then checks which
 * weapon objects are active, how a reload and the ammunition label follow a switch, and how the
 * view sinks when the player goes down. MakeHolder builds a list of plain objects, creates the
 * scene and runs one frame, so the initial selection is in force when it returns. Tests that need
 * real weapons fill the list themselves, before Create. Scroll and Press each play one frame, and
 * the outcome is read from selectedWeapon and the objects' active flags.
 */
#include "WeaponScene.h"

#include "game/flow/GameManager.h"
#include "game/player/PlayerHealth.h"
#include "game/weapons/HitscanWeapon.h"
#include "game/weapons/WeaponLower.h"
#include "game/weapons/WeaponSwitch.h"

using namespace fs;
using namespace fs::test;

namespace {

/// Counts how often its object is enabled, as a weapon's enabling step would run.
class EnableCount : public Component
{
public:
    int enabled = 0;
    void OnEnable() override { ++enabled; }
};

class Holder : public WeaponScene
{
protected:
    /// A holder with `count` weapon objects under it, listed in order.
    WeaponSwitch* MakeHolder(int count, int initial = 0)
    {
        sw = Add<WeaponSwitch>(holder);
        sw->initialWeapon = initial;
        for (int i = 0; i < count; ++i) {
            // Names count from 1 like the digit keys, while indices count from 0: Weapon 1 is
            // weapons[0] and answers to Num1.
            GameObject* w = Make("Weapon " + std::to_string(i + 1), holder);
            counts.push_back(Add<EnableCount>(w));
            sw->weapons.emplace_back(w);
        }
        Create();
        Step();
        return sw;
    }
    /// One frame with the wheel turned by `notches` (up is positive).
    void Scroll(float notches)
    {
        In().AddWheel(notches);
        Step();
    }
    /// Which weapons are active, as a string of 0s and 1s.
    std::string Active() const
    {
        std::string s;
        for (const Ref<GameObject>& w : sw->weapons)
            s += w->ActiveSelf() ? '1' : '0';
        return s;
    }

    WeaponSwitch* sw = nullptr;
    // Runs parallel to sw->weapons, but is filled by MakeHolder alone.
    std::vector<EnableCount*> counts;
};

TEST_F(Holder, TheScrollWheelStepsThroughTheListAndDownFromTheFirstGoesToTheSecond)
{
    MakeHolder(3);
    EXPECT_EQ(Active(), "100");
    struct Turn
    {
        float wheel;
        int selected;
    };
    // From 0 the first turn down gives 1, not the last index 2; the next goes back to 0. Three
    // turns up give 1, 2 and, wrapping round, 0, from where down gives 1 once more.
    for (Turn s : {Turn{-1, 1}, Turn{-1, 0}, Turn{1, 1}, Turn{1, 2}, Turn{1, 0}, Turn{-1, 1}}) {
        Scroll(s.wheel);
        EXPECT_EQ(sw->selectedWeapon, s.selected) << "after " << s.wheel;
    }
    EXPECT_EQ(Active(), "010");
}

TEST_F(Holder, DigitKeysSelectByPositionAndKeysBeyondTheListAreIgnored)
{
    MakeHolder(4);
    // Num5 means index 4, one past the end of a list of four, so the selection stays at 0.
    Press(Key::Num5);
    EXPECT_EQ(sw->selectedWeapon, 0);
    Press(Key::Num4);
    EXPECT_EQ(sw->selectedWeapon, 3);
    EXPECT_EQ(Active(), "0001");
    Press(Key::Num1);
    EXPECT_EQ(sw->selectedWeapon, 0);
    // Several at once: the highest that the list holds wins.
    In().Hold(Key::Num2);
    In().Hold(Key::Num3);
    In().Hold(Key::Num9);
    Step();
    In().ReleaseAll();
    EXPECT_EQ(sw->selectedWeapon, 2);
}

TEST_F(Holder, TheInitialWeaponIsTakenModuloTheList)
{
    // 7 % 3 = 1, the second weapon.
    MakeHolder(3, 7);
    EXPECT_EQ(sw->selectedWeapon, 1);
    EXPECT_EQ(Active(), "010");
}

TEST_F(Holder, ANegativeInitialWeaponSelectsNothingUntilThePlayerChooses)
{
    // -4 % 3 is -1 in C++, the value expected for no selection; one turn up then leads to index 0.
    MakeHolder(3, -4);
    EXPECT_EQ(sw->selectedWeapon, -1);
    EXPECT_EQ(Active(), "000");
    Scroll(1);
    EXPECT_EQ(Active(), "100");
}

TEST_F(Holder, SelectingTheSelectedWeaponChangesNothing)
{
    MakeHolder(3);
    // Creating the scene may already have enabled the object, so the test compares with this count
    // instead of a fixed number.
    int before = counts[0]->enabled;
    Press(Key::Num1);
    Step(3);
    EXPECT_EQ(counts[0]->enabled, before) << "no enabling step runs again";
    Press(Key::Num2);
    Press(Key::Num1);
    EXPECT_EQ(counts[0]->enabled, before + 1);
}

TEST_F(Holder, SwitchingAwayInTheMiddleOfAReloadKeepsTheRefilledMagazine)
{
    gameManager->Bullet = 40;
    sw = Add<WeaponSwitch>(holder);
    HitscanWeapon* pistol = MakeHitscan(12, AmmoType::Bullet);
    GameObject* other = Make("Other", holder);
    sw->weapons = {&pistol->Object(), other};
    Create();
    Step();
    // Three rounds are left of 12, so the refill takes 9 from the reserve: 40 - 9 = 31.
    pistol->ammoClipLeft = 3;
    Press(Key::R);
    ASSERT_TRUE(pistol->isReloading);
    Step(10);
    Press(Key::Num2);
    EXPECT_FALSE(pistol->Object().ActiveSelf());
    Step(10);
    Press(Key::Num1);
    EXPECT_EQ(pistol->ammoClipLeft, 12);
    EXPECT_EQ(pistol->ammoLeft, 31);
    EXPECT_FALSE(pistol->isReloading) << "ready at once";
    Press(Key::MouseLeft);
    Step();
    EXPECT_EQ(pistol->ammoClipLeft, 11);
    // After one shot the magazine holds 11; a refill arriving late would show up as 12.
    Step(150);
    EXPECT_EQ(pistol->ammoClipLeft, 11) << "the cut-short reload never comes back";
}

TEST_F(Holder, AutoFillTakesTheDirectChildrenInOrderEnabledOrNot)
{
    sw = Add<WeaponSwitch>(holder);
    sw->autoFill = true;
    sw->weapons = {wall}; // replaced
    GameObject* a = Make("A", holder);
    GameObject* b = Make("B", holder);
    b->SetActive(false);
    Make("Grandchild", a);
    Create();
    Step();
    ASSERT_EQ(sw->weapons.size(), 2u);
    EXPECT_EQ(sw->weapons[0].Get(), a);
    EXPECT_EQ(sw->weapons[1].Get(), b);
    EXPECT_EQ(Active(), "10");
    // Dropping out of the list must not disable an object, though the unselected child B stays
    // off.
    EXPECT_TRUE(wall->ActiveSelf());
}

TEST_F(Holder, AnEmptyHolderDoesNothing)
{
    // The list length is zero here, so wrapping an index by it would divide by zero; the index is
    // expected to stay 0.
    MakeHolder(0);
    Scroll(1);
    Scroll(-1);
    Press(Key::Num1);
    EXPECT_EQ(sw->selectedWeapon, 0);
}

TEST_F(WeaponScene, TheAmmunitionLabelShowsTheWeaponPickedWhilePaused)
{
    HitscanWeapon* pistol = MakeHitscan(12, AmmoType::Bullet);
    HitscanWeapon* shotgun = MakeHitscan(8, AmmoType::Shell);
    auto* sw = Add<WeaponSwitch>(holder);
    sw->weapons = {Ref<GameObject>(&pistol->Object()), Ref<GameObject>(&shotgun->Object())};
    Create();
    // Both weapons are given the same label, so their stocks and magazines differ to make the two
    // texts distinguishable.
    gameManager->SetNewAmmoAmount(AmmoType::Bullet, 50);
    gameManager->SetNewAmmoAmount(AmmoType::Shell, 20);
    Step(2);
    EXPECT_EQ(label->text, pistol->AmmoLabel());
    gameManager->paused = true;
    Press(Key::Num2);
    ASSERT_TRUE(shotgun->Object().ActiveSelf());
    EXPECT_EQ(label->text, shotgun->AmmoLabel()) << "the count follows the switch at once";
    EXPECT_NE(label->text, pistol->AmmoLabel());
}

TEST_F(WeaponScene, WhenThePlayerGoesDownTheWeaponSinksOutOfViewAndItsCountGoes)
{
    GameObject* player = Make("Player");
    player->SetTag("Player");
    auto* health = Add<PlayerHealth>(player);
    health->maxHealth = health->startHealth = health->godHealth = 100;
    GameObject* view = Make("View", holder);
    GameObject* gun = Make("Pistol", view);
    gun->SetLocalPosition({0, -12, 0});
    auto* lower = Add<WeaponLower>(holder);
    lower->view = view;
    lower->hud = hud;
    Create();
    Step(5);
    EXPECT_TRUE(view->ActiveSelf());
    EXPECT_TRUE(hud->ActiveSelf()) << "nothing moves while the player is up";
    EXPECT_FLOAT_EQ(gun->LocalPosition().y, -12);

    health->SetEnabled(false); // as death and the end screen do
    Step();
    EXPECT_FALSE(hud->ActiveSelf());
    EXPECT_LT(gun->LocalPosition().y, -12);
    EXPECT_GT(gun->LocalPosition().y, -12 - lower->drop) << "it sinks, it does not vanish at once";
    // The cast drops the fraction and 2 frames make up for it: a lowerTime of 0.51 gives 25 + 2 =
    // 27 frames.
    Step(static_cast<int>(lower->lowerTime / 0.02f) + 2);
    EXPECT_FALSE(view->ActiveSelf()) << "out of view";
    EXPECT_FLOAT_EQ(lower->lowered, lower->drop);
}

} // namespace
