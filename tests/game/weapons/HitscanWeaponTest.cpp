/*
 * Drives hitscan weapons with simulated key presses and 0.02-second steps, and checks their
 * ammunition, reload, timing, aim, label and hit effects. A press is read in the frame tick and
 * leaves a request in isShot. The next physics tick turns the request into a shot, or into a
 * reload when the magazine is empty, so tests press and then step once more before they look at
 * the result. For weapons with a pool, rounds move from the gameManager's pool to the weapon and
 * ammoLeft mirrors what remains. Ready leaves magazines full, so tests that need another count
 * write it afterwards.
 */
#include "WeaponScene.h"

#include "game/player/PlayerHealth.h"

#include "game/enemies/AlertState.h"
#include "game/enemies/AttackState.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/PatrolState.h"

using namespace fs;
using namespace fs::test;

namespace {

class Hitscan : public WeaponScene
{
protected:
    /// Creates everything and lets the weapon be enabled and ticked once.
    void Ready()
    {
        Create();
        Step();
    }
    // Counts by object name, so it finds the instances spawned from the template that UseHoles
    // sets.
    int Holes() { return static_cast<int>(Named("BulletHole").size()); }
    void UseHoles(HitscanWeapon* w) { w->bulletHole = MakeTemplate("BulletHole"); }
};

// ---- magazine, reserve and reload ----------------------------------------------------------

struct ReloadCase
{
    const char* name;
    int magazine;
    int clipBefore;
    int pool;
    int clipAfter;
    int reserveAfter;
    bool reloads;
};

class Reloading : public Hitscan, public ::testing::WithParamInterface<ReloadCase>
{};

TEST_P(Reloading, ReloadMovesRoundsFromThePoolIntoTheMagazine)
{
    const ReloadCase& c = GetParam();
    gameManager->Bullet = c.pool;
    HitscanWeapon* w = MakeHitscan(c.magazine, AmmoType::Bullet);
    Ready();
    // Written after Ready, which would otherwise overwrite it with a full magazine.
    w->ammoClipLeft = c.clipBefore;
    Press(Key::R);
    // The rounds have moved by the end of the frame that read the key. The two seconds that follow
    // only hold the weapon back.
    EXPECT_EQ(w->ammoClipLeft, c.clipAfter);
    EXPECT_EQ(w->ammoLeft, c.reserveAfter);
    EXPECT_EQ(gameManager->Bullet, c.reserveAfter) << "the pool holds what the weapon has left";
    EXPECT_EQ(w->isReloading, c.reloads);
    if (c.reloads) {
        EXPECT_EQ(w->anim->CurrentStateName(), "Reload");
        Step(99); // 1.98 s
        EXPECT_TRUE(w->isReloading);
        // The two extra steps bring the total to 2.02 s, clear of rounding at the two-second
        // limit.
        Step(2);
        EXPECT_FALSE(w->isReloading) << "a reload lasts two seconds";
    } else {
        EXPECT_FLOAT_EQ(w->timer, 0) << "no reserve: only the empty click, which restarts the timer";
    }
}

INSTANTIATE_TEST_SUITE_P(Hitscan, Reloading,
                         ::testing::Values(ReloadCase{"FullRefill", 12, 3, 40, 12, 31, true},
                                           ReloadCase{"PartialRefill", 12, 3, 5, 8, 0, true},
                                           ReloadCase{"NoReserve", 12, 3, 0, 3, 0, false},
                                           ReloadCase{"OneRoundMagazine", 1, 0, 5, 1, 4, true}),
                         [](const ::testing::TestParamInfo<ReloadCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(Hitscan, AFreshWeaponHasAFullMagazineAndReadsItsPool)
{
    // All three weapons share this pool. The first fill of a magazine is free: the rifle holds 30
    // rounds and its reserve still reads 90.
    gameManager->Clip = 90;
    HitscanWeapon* rifle = MakeHitscan(30, AmmoType::Clip);
    HitscanWeapon* single = MakeHitscan(1, AmmoType::Clip);
    HitscanWeapon* open = MakeHitscan(0, AmmoType::Clip);
    Ready();
    EXPECT_EQ(rifle->ammoClipLeft, 30);
    EXPECT_EQ(rifle->ammoLeft, 90);
    EXPECT_EQ(single->ammoClipLeft, 1) << "a one-round magazine is filled like any other";
    EXPECT_EQ(open->ammoClipLeft, 666) << "a weapon without a magazine keeps its marker value";
}

// The two weapons draw on different pools, so an unwanted reload by either one would show in its
// own count.
TEST_F(Hitscan, ReloadKeyNeedsAMagazineThatIsNotFull)
{
    gameManager->Bullet = 40;
    gameManager->Shell = 40;
    HitscanWeapon* full = MakeHitscan(12, AmmoType::Bullet);
    HitscanWeapon* open = MakeHitscan(0, AmmoType::Shell);
    Ready();
    Press(Key::R);
    EXPECT_FALSE(full->isReloading);
    EXPECT_FALSE(open->isReloading);
    EXPECT_EQ(gameManager->Bullet, 40);
    EXPECT_EQ(gameManager->Shell, 40);
}

TEST_F(Hitscan, AnEmptyMagazineTurnsTheShotIntoAReload)
{
    gameManager->Bullet = 40;
    HitscanWeapon* w = MakeHitscan(12, AmmoType::Bullet);
    // A shot adds this amount to the crosshair spread, so a spread of 0 later proves that none was
    // fired.
    w->weaponSpread = 5;
    UseHoles(w);
    Ready();
    w->ammoClipLeft = 0;
    Press(Key::MouseLeft);
    EXPECT_TRUE(w->isShot) << "the request stands even with an empty magazine";
    Step();
    EXPECT_FALSE(w->isShot) << "the request is dropped";
    EXPECT_TRUE(w->isReloading);
    EXPECT_EQ(w->ammoClipLeft, 12);
    EXPECT_EQ(w->ammoLeft, 28);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 0) << "no shot was fired";
    EXPECT_EQ(Holes(), 0);
    // 110 steps are 2.2 s, longer than the reload. A request that survived it would fire and leave
    // 11 rounds.
    Step(110);
    EXPECT_EQ(w->ammoClipLeft, 12) << "nothing fires after the reload either";
}

// Unlike the shot from an empty magazine, this request is kept. The reload fills 5 rounds up to 12
// in the same frame, isShot stays set for the two seconds, and the delayed shot then leaves 11.
TEST_F(Hitscan, FireAndReloadInOneFrameFiresWhenTheReloadIsOver)
{
    gameManager->Bullet = 40;
    HitscanWeapon* w = MakeHitscan(12, AmmoType::Bullet);
    Ready();
    w->ammoClipLeft = 5;
    // Both keys are held through one shared step, since two separate presses would fall into
    // different frames.
    In().Hold(Key::MouseLeft);
    In().Hold(Key::R);
    Step();
    In().ReleaseAll();
    EXPECT_TRUE(w->isReloading);
    EXPECT_TRUE(w->isShot);
    EXPECT_EQ(w->ammoClipLeft, 12);
    Step(99);
    EXPECT_TRUE(w->isShot) << "the shot waits for the reload";
    EXPECT_EQ(w->ammoClipLeft, 12);
    Step(2);
    EXPECT_FALSE(w->isShot);
    EXPECT_EQ(w->ammoClipLeft, 11) << "fired by the first physics tick after the reload";
}

TEST_F(Hitscan, TheEnabledWeaponFollowsItsPool)
{
    gameManager->Bullet = 40;
    HitscanWeapon* w = MakeHitscan(12, AmmoType::Bullet);
    Ready();
    gameManager->AddAmmo(AmmoType::Bullet, 10); // a pickup
    Step();
    EXPECT_EQ(w->ammoLeft, 50);
    EXPECT_EQ(label->text, "12<size=8> / 50") << "picked-up rounds show at once";
    w->ammoClipLeft = 3;
    Press(Key::R);
    // From 3 rounds the reload takes 9 of the 50 now in the pool, leaving 41. A weapon that still
    // counted from its old reserve of 40 would write back 31 and lose the pickup.
    EXPECT_EQ(w->ammoLeft, 41);
    EXPECT_EQ(gameManager->Bullet, 41) << "the reload does not write the pickup away";
}

// ---- the label -----------------------------------------------------------------------------

struct LabelCase
{
    AmmoType type;
    int magazine;
    int clip;
    int reserve;
    const char* text;
};

TEST_F(Hitscan, TheLabelShowsMagazineAndReserveInFourForms)
{
    HitscanWeapon* w = MakeHitscan(12, AmmoType::Bullet);
    Ready();
    const LabelCase cases[] = {
        {AmmoType::Bullet, 12, 7, 40, "7<size=8> / 40"},
        {AmmoType::Bullet, 0, 666, 40, "40"},
        {AmmoType::InfinityAmmo, 12, 7, 0, "7<size=8> / Infinity"},
        {AmmoType::InfinityAmmo, 0, 666, 0, "Infinity"},
    };
    // One running weapon is rewritten for each case, and the step lets it write the label from the
    // new fields.
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.text);
        w->ammoType = c.type;
        w->magazineSize = c.magazine;
        w->ammoClipLeft = c.clip;
        w->ammoLeft = c.reserve;
        Step();
        EXPECT_EQ(label->text, c.text);
    }
}

TEST_F(Hitscan, OnlyTheEnabledWeaponWritesTheSharedLabelAndIcon)
{
    gameManager->Bullet = 40;
    gameManager->Shell = 8;
    HitscanWeapon* pistol = MakeHitscan(12, AmmoType::Bullet);
    HitscanWeapon* shotgun = MakeHitscan(0, AmmoType::Shell);
    Ready();
    // Both weapons have been enabled once by now, so the label could hold either one's text until
    // the step lets the remaining weapon write it.
    shotgun->Object().SetActive(false);
    Step();
    EXPECT_EQ(label->text, "12<size=8> / 40");
    pistol->Object().SetActive(false);
    shotgun->Object().SetActive(true);
    Step();
    EXPECT_EQ(label->text, "8");
    EXPECT_EQ(icon->sprite, shotgun->UISprite);
}

// ---- fire timing ---------------------------------------------------------------------------

TEST_F(Hitscan, AutomaticFireRepeatsOnceTimeBetweenShotHasPassedAndSingleFiresOncePerPress)
{
    struct Case
    {
        PrimaryFireMode mode;
        int shots;
    };
    // Held for 50 frames of 0.02 s with 0.09 s between shots: the timer passes 0.09 on the fifth
    // frame tick after each shot, and the shot follows at the next physics tick.
    for (Case c : {Case{PrimaryFireMode::Automatic, 10}, Case{PrimaryFireMode::Single, 1},
                   Case{static_cast<PrimaryFireMode>(1), 0}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        HitscanWeapon* w = MakeHitscan(100, AmmoType::InfinityAmmo, c.mode);
        w->timeBetweenShot = 0.09f;
        // Runs again in every round because the weapon made in that round still has to be created
        // and enabled.
        Ready();
        In().Hold(Key::MouseLeft);
        Step(50);
        In().ReleaseAll();
        Step();
        EXPECT_EQ(100 - w->ammoClipLeft, c.shots);
        // The weapons of earlier rounds stay in the scene, so each is switched off before the next
        // round holds the button again.
        w->Object().SetActive(false);
    }
}

TEST_F(Hitscan, TheFirstPressAfterEnablingFiresAtOnce)
{
    HitscanWeapon* w = MakeHitscan(10, AmmoType::InfinityAmmo);
    // At 100 s between shots the timer cannot run out during the test, so the shot after
    // re-enabling can come only from the enabling itself.
    w->timeBetweenShot = 100;
    Ready();
    Press(Key::MouseLeft);
    Step();
    EXPECT_EQ(w->ammoClipLeft, 9);
    Press(Key::MouseLeft);
    Step();
    EXPECT_EQ(w->ammoClipLeft, 9) << "held back by timeBetweenShot";
    w->Object().SetActive(false);
    w->Object().SetActive(true);
    Press(Key::MouseLeft);
    Step();
    EXPECT_EQ(w->ammoClipLeft, 8);
}

TEST_F(Hitscan, WithoutReserveAWeaponWithoutMagazineClicksInsteadOfFiring)
{
    HitscanWeapon* w = MakeHitscan(0, AmmoType::Shell);
    w->weaponSpread = 5;
    w->timeBetweenShot = 0.5f;
    Ready();
    Press(Key::MouseLeft);
    EXPECT_FALSE(w->isShot);
    EXPECT_FLOAT_EQ(w->timer, 0) << "the click restarts the timer";
    Step();
    Press(Key::MouseLeft);
    // The first click set the timer to 0, and the step and the second press add 0.02 s each. A
    // second click that went through would have set it back to 0.
    EXPECT_FLOAT_EQ(w->timer, 0.04f) << "a second click is held back like a shot";
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 0);
}

TEST_F(Hitscan, InfinityAmmoWithoutMagazineFiresOnlyWithAddedReserveAndNeverUsesItUp)
{
    gameManager->Bullet = 7;
    HitscanWeapon* w = MakeHitscan(0, AmmoType::InfinityAmmo);
    // With no magazine to count down, the spread serves as the shot counter: three shots of 5 make
    // 15.
    w->weaponSpread = 5;
    Ready();
    Press(Key::MouseLeft);
    Step();
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 0) << "no reserve: an empty click";
    // The added round belongs to the weapon and to no pool. It lets the weapon fire and is still
    // there after three shots.
    w->AddAmmo(1);
    for (int i = 0; i < 3; ++i) {
        Press(Key::MouseLeft);
        Step();
    }
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 15) << "three shots";
    EXPECT_EQ(w->ammoLeft, 1);
    EXPECT_EQ(gameManager->Bullet, 7) << "no pool is touched";
}

TEST_F(Hitscan, AWeaponWithoutMagazineFiresStraightFromThePool)
{
    gameManager->Shell = 2;
    HitscanWeapon* w = MakeHitscan(0, AmmoType::Shell);
    w->weaponSpread = 5;
    Ready();
    // Two shells allow two shots of spread 5. The third press finds the pool empty and adds
    // nothing, so the spread ends at 10 and the pool stops at 0.
    for (int i = 0; i < 3; ++i) {
        Press(Key::MouseLeft);
        Step();
    }
    EXPECT_EQ(gameManager->Shell, 0);
    EXPECT_EQ(w->ammoLeft, 0);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 10) << "two shots, then a click";
}

TEST_F(Hitscan, WhilePausedTheWeaponStandsStill)
{
    gameManager->Bullet = 40;
    HitscanWeapon* w = MakeHitscan(12, AmmoType::Bullet);
    w->SecondaryMode = SecondaryFireMode::Aim;
    Ready();
    gameManager->paused = true;
    const float timer = w->timer;
    // The pool now holds 45. The label still reads 40 at the end because the paused weapon does
    // not take the change over.
    gameManager->AddAmmo(AmmoType::Bullet, 5);
    In().Hold(Key::MouseRight);
    Press(Key::MouseLeft);
    Press(Key::R);
    Step();
    EXPECT_FALSE(w->isShot);
    EXPECT_EQ(w->ammoClipLeft, 12);
    EXPECT_FLOAT_EQ(w->timer, timer);
    EXPECT_FLOAT_EQ(view->fieldOfView, 60) << "the view does not narrow";
    EXPECT_EQ(label->text, "12<size=8> / 40") << "the label stands still";
}

TEST_F(Hitscan, ADeadPlayerFiresNoMore)
{
    gameManager->Bullet = 40;
    HitscanWeapon* w = MakeHitscan(12, AmmoType::Bullet);
    GameObject* player = Make("Player");
    player->SetTag("Player");
    auto* health = Add<PlayerHealth>(player);
    health->maxHealth = 100;
    health->godHealth = 100;
    Ready();
    Press(Key::MouseLeft);
    Step(3);
    EXPECT_EQ(w->ammoClipLeft, 11) << "alive, it fires";
    health->SetEnabled(false); // what the death sequence does
    Step(2);
    Press(Key::MouseLeft);
    // With 11 of 12 rounds loaded and a pool to draw on, a living player's weapon would reload
    // here, so this covers the reload key as well as the trigger.
    Press(Key::R);
    Step(3);
    EXPECT_EQ(w->ammoClipLeft, 11);
    EXPECT_FALSE(w->isReloading);
}

// ---- aim -----------------------------------------------------------------------------------

TEST_F(Hitscan, AimingEasesTheViewHalfTheRemainingWayEachFrameTick)
{
    HitscanWeapon* w = MakeHitscan(30, AmmoType::InfinityAmmo);
    w->SecondaryMode = SecondaryFireMode::Aim;
    w->weaponSpread = 12;
    w->weaponAimSpread = 3;
    Ready();
    In().Hold(Key::MouseRight);
    Step();
    // The aimed view is 30 wide and each frame covers half the distance left: from 60 to 45, then
    // to 37.5.
    EXPECT_FLOAT_EQ(view->fieldOfView, 45);
    Step();
    EXPECT_FLOAT_EQ(view->fieldOfView, 37.5f);
    EXPECT_TRUE(w->anim->GetBool("aim"));
    EXPECT_FLOAT_EQ(w->currentSpread, 3);
    Press(Key::MouseLeft);
    Step();
    EXPECT_EQ(w->anim->CurrentStateName(), "Aim_Shot");
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 3) << "an aimed shot adds the aimed spread";

    // A reload takes the aim away and the view eases back.
    w->ammoClipLeft = 10;
    // The magazine has to be short of its 30 rounds for the key to start a reload. From then on
    // the same halving runs toward 60, so a view at 40 would next stand at 50.
    Press(Key::R);
    EXPECT_FALSE(w->anim->GetBool("aim"));
    EXPECT_FLOAT_EQ(w->currentSpread, 12);
    float before = view->fieldOfView;
    Step();
    EXPECT_FLOAT_EQ(view->fieldOfView, before + (60 - before) * 0.5f);
}

TEST_F(Hitscan, WithoutTheAimModeTheAimButtonDoesNothing)
{
    HitscanWeapon* w = MakeHitscan(30, AmmoType::InfinityAmmo);
    Ready();
    In().Hold(Key::MouseRight);
    Step(3);
    EXPECT_FLOAT_EQ(view->fieldOfView, 60);
    Press(Key::MouseLeft);
    Step();
    // The animation state tells the two kinds of shot apart: an aimed one plays Aim_Shot.
    EXPECT_EQ(w->anim->CurrentStateName(), "Shot");
}

// ---- what the shot hits --------------------------------------------------------------------

TEST_F(Hitscan, TheShotDamagesWhatItHitsAndLeavesAHoleTurnedToTheSurface)
{
    // Centred at z 5 and one unit deep, the crate has its near face at 4.5, facing back along -z
    // toward the shooter.
    GameObject* crate = Box("Crate", {0, 1.6f, 5}, {1, 1, 1}, kTargetLayer);
    auto* log = Add<MessageLog>(crate);
    HitscanWeapon* w = MakeHitscan(12, AmmoType::InfinityAmmo);
    w->weaponSpread = 7;
    UseHoles(w);
    Ready();
    Press(Key::MouseLeft);
    Step();
    ASSERT_EQ(log->names, std::vector<std::string>{"TakeDamage"});
    EXPECT_FLOAT_EQ(log->damage[0], 25);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 7);
    EXPECT_FLOAT_EQ(w->timer, 0.02f) << "reset by the shot, then one frame tick";
    auto holes = Named("BulletHole");
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0]->Parent(), crate);
    EXPECT_NEAR(holes[0]->Position().z, 4.5f, 1e-3f) << "on the crate's near face";
    EXPECT_NEAR(glm::dot(holes[0]->Up(), Vec3(0, 0, -1)), 1, 1e-4f) << "its up axis is the face's normal";
}

TEST_F(Hitscan, TheShotReachesOnlyAsFarAsTheWeaponsRangeAndOnlyItsLayers)
{
    // The near face of this box is at 7.5, beyond the range of 6. The other box is well within
    // range at 2.5 but on a layer the weapon does not hit, so each one tests a single limit.
    GameObject* far = Box("Far", {0, 1.6f, 8}, {1, 1, 1}, kTargetLayer);
    auto* farLog = Add<MessageLog>(far);
    GameObject* other = Box("OtherLayer", {0, 1.6f, 3}, {1, 1, 1}, 4);
    auto* otherLog = Add<MessageLog>(other);
    HitscanWeapon* w = MakeHitscan(12, AmmoType::InfinityAmmo);
    w->weaponRange = 6;
    Ready();
    Press(Key::MouseLeft);
    Step();
    EXPECT_TRUE(farLog->names.empty());
    EXPECT_TRUE(otherLog->names.empty());
    EXPECT_EQ(w->ammoClipLeft, 11) << "a miss is still a shot";
    EXPECT_FLOAT_EQ(w->timer, 0.02f);
}

TEST_F(Hitscan, ABulletHoleMovesWithTheDoorItHit)
{
    GameObject* door = Box("Door", {0, 1.5f, 5}, {2, 3, 0.2f}, kWallLayer);
    HitscanWeapon* w = MakeHitscan(12, AmmoType::InfinityAmmo);
    UseHoles(w);
    Ready();
    Press(Key::MouseLeft);
    Step();
    auto holes = Named("BulletHole");
    ASSERT_EQ(holes.size(), 1u);
    Vec3 before = holes[0]->Position();
    // The hole is a child of what it hit, so raising the door by 2.5 has to raise the hole by the
    // same amount.
    door->SetPosition(door->Position() + Vec3(0, 2.5f, 0));
    Step();
    EXPECT_NEAR(glm::length(holes[0]->Position() - (before + Vec3(0, 2.5f, 0))), 0, 1e-4f);
}

TEST_F(Hitscan, BulletHolesGoAfterAWhileAndTheirNumberIsCapped)
{
    // The magazine must hold more than kMaxMarks + 10 rounds, or a reload would interrupt the
    // series and the shot count would fall short.
    HitscanWeapon* w = MakeHitscan(1000, AmmoType::InfinityAmmo);
    UseHoles(w);
    Ready();
    const int shots = static_cast<int>(HitscanWeapon::kMaxMarks) + 10;
    for (int i = 0; i < shots; ++i) {
        Press(Key::MouseLeft);
        Step();
    }
    EXPECT_EQ(1000 - w->ammoClipLeft, shots);
    EXPECT_EQ(Holes(), static_cast<int>(HitscanWeapon::kMaxMarks)) << "the oldest went first";
    // Coarse steps of 0.1 s plus one spare step carry even the newest hole past its lifetime.
    Step(static_cast<int>(HitscanWeapon::kMarkLifetime / 0.1) + 1, 0.1);
    EXPECT_EQ(Holes(), 0);
}

class EnemyStatesCase : public Hitscan, public ::testing::WithParamInterface<const char*>
{};

TEST_P(EnemyStatesCase, AnEnemyIsDamagedAndBleedsAndHearsTheShotOnlyWhilePatrollingOrAlert)
{
    const std::string state = GetParam();
    Target enemy = MakeEnemy({0, 1.6f, 5});
    HitscanWeapon* w = MakeHitscan(12, AmmoType::InfinityAmmo);
    UseHoles(w);
    // The line of fire runs along x 0, so a holder at 0.5 makes its position distinct from that
    // line in the HiddenShot check.
    holder->SetLocalPosition({0.5f, -0.2f, 0}); // the shot comes from the holder
    Ready();
    EnemyStates& es = *enemy.states;
    // A running EnemyStates could leave the chosen state before the shot lands. currentState
    // merely points at a state object that the component itself keeps.
    es.SetEnabled(false); // the test chooses the state
    es.currentState = state == "Patrol"  ? static_cast<IEnemyAI*>(es.patrolState.get())
                      : state == "Alert" ? static_cast<IEnemyAI*>(es.alertState.get())
                      : state == "Chase" ? static_cast<IEnemyAI*>(es.chaseState.get())
                                         : static_cast<IEnemyAI*>(es.attackState.get());
    Press(Key::MouseLeft);
    Step();
    bool hears = state == "Patrol" || state == "Alert";
    std::vector<std::string> expected = {"TakeDamage"};
    // The order matters, since the log is compared as a sequence: the damage arrives before the
    // news of the shot.
    if (hears)
        expected.push_back("HiddenShot");
    EXPECT_EQ(enemy.log->names, expected);
    if (hears) {
        ASSERT_EQ(enemy.log->shotFrom.size(), 1u);
        EXPECT_NEAR(glm::length(enemy.log->shotFrom[0] - holder->Position()), 0, 1e-5f);
    }
    EXPECT_FLOAT_EQ(enemy.body->health, 75);
    // Either of the two templates may be the one spawned, so the names are counted together.
    EXPECT_EQ(Named("Blood A").size() + Named("Blood B").size(), 1u) << "one splash of blood";
    EXPECT_EQ(Holes(), 0) << "enemies bleed instead";
}

INSTANTIATE_TEST_SUITE_P(Hitscan, EnemyStatesCase, ::testing::Values("Patrol", "Alert", "Chase", "Attack"));

TEST_F(Hitscan, AShotPatrollingEnemyTurnsAlertTowardTheShooter)
{
    // Here the states component stays enabled, so the message goes through the real change of
    // state instead of just being logged.
    Target enemy = MakeEnemy({0, 1.6f, 5});
    MakeHitscan(12, AmmoType::InfinityAmmo);
    Ready();
    ASSERT_EQ(enemy.states->CurrentStateName(), "Patrol");
    Press(Key::MouseLeft);
    Step();
    EXPECT_EQ(enemy.states->CurrentStateName(), "Alert");
    EXPECT_NEAR(glm::length(enemy.states->lastKnownPosition - holder->Position()), 0, 1e-5f);
}

TEST_F(Hitscan, BloodLandsAtTheHitPointUnturnedAndUnparented)
{
    Target enemy = MakeEnemy({0, 1.6f, 5});
    // A single template makes the name of the spawned splash predictable.
    enemy.body->Blood = {MakeTemplate("Blood A")};
    MakeHitscan(12, AmmoType::InfinityAmmo);
    Ready();
    Press(Key::MouseLeft);
    Step();
    auto blood = Named("Blood A");
    ASSERT_EQ(blood.size(), 1u);
    EXPECT_NEAR(glm::length(blood[0]->Position() - Vec3(0, 1.6f, 4.5f)), 0, 1e-3f);
    EXPECT_EQ(blood[0]->Parent(), nullptr);
    // A quaternion and its negative describe the same rotation, hence the absolute value.
    EXPECT_NEAR(std::abs(glm::dot(blood[0]->Rotation(), Identity())), 1, 1e-6f);
}

} // namespace
