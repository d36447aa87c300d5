/*
 * Checks the launcher, which shares its controls, reload and ammunition rules with the hitscan
 * weapons but spawns a physical rocket where they cast a shot. The fixture's constructor prepares
 * the templates, the spawn point and the weapon, and leaves creation to each test, so settings
 * such as the magazine size can still be changed first. A press sets the request in the frame
 * tick, and the next physics tick spawns the rocket, gives it an impulse and copies the explosion
 * settings into it.
 */
#include "WeaponScene.h"

#include "game/weapons/Explosion.h"
#include "game/weapons/Rocket.h"

using namespace fs;
using namespace fs::test;

namespace {

class Launcher : public WeaponScene
{
protected:
    Launcher()
    {
        rocket = MakeTemplate("Rocket");
        GameObject* r = rocket->root;
        r->SetLayer(kShotLayer);
        r->AddComponent<SphereCollider>()->SetRadius(0.1f);
        auto* body = r->AddComponent<RigidBody>();
        body->useGravity = false;
        // A mass other than 1 makes an impulse distinguishable from a directly set speed: 30 / 2
        // gives 15 units per second.
        body->mass = 2;
        r->AddComponent<Rocket>();
        boom = MakeTemplate("Explosion");
        boom->root->AddComponent<Explosion>();

        spawn = Make("RocketSpawn", holder);
        spawn->SetLocalPosition({0.3f, -0.25f, 0.8f});
        spawn->SetLocalEulerAngles({0, 45, 0}); // turned: it must not matter
        weapon = MakeWeapon<ProjectileWeapon>("Launcher");
        weapon->ammoType = AmmoType::Rocket;
        weapon->magazineSize = 4;
        weapon->rocketForce = 30;
        weapon->explosionRadius = 3;
        weapon->explosionDamage = 100;
        weapon->explosionShakeDistance = 8;
        weapon->explosionLayerMask = LayerMask::Only(kTargetLayer);
        weapon->explosionSound = std::make_shared<AudioClip>();
        weapon->rocket = rocket;
        weapon->explosion = boom;
        weapon->spawnPoint = spawn;
        weapon->weaponSpread = 10;
        // Six rounds cover one full reload of 4 with 2 to spare.
        gameManager->Rocket = 6;
    }

    std::vector<GameObject*> Rockets() { return Named("Rocket"); }

    std::shared_ptr<Template> rocket;
    std::shared_ptr<Template> boom;
    GameObject* spawn = nullptr;
    ProjectileWeapon* weapon = nullptr;
};

TEST_F(Launcher, ARocketLeavesTheSpawnPointAlongTheCameraViewWithImpulseOverMass)
{
    // The camera is pitched and turned so that its view differs from both the world's axes and the
    // spawn point's own direction.
    camera->SetEulerAngles({-10, 30, 0});
    Create();
    Step();
    const Vec3 start = spawn->Position();
    const Vec3 forward = camera->Forward();
    Press(Key::MouseLeft);
    Step();
    auto fired = Rockets();
    ASSERT_EQ(fired.size(), 1u);
    GameObject* r = fired[0];
    EXPECT_EQ(r->Parent(), nullptr);
    const Vec3 v = r->GetComponent<RigidBody>()->Velocity();
    EXPECT_NEAR(glm::length(v - forward * 15.0f), 0, 1e-3f) << "30 N s on 2 kg, along the view";
    // The rocket has already flown for one physics tick when it is checked: 15 * 0.02 = 0.3 units
    // from where it started.
    EXPECT_NEAR(glm::length(r->Position() - (start + v * 0.02f)), 0, 1e-3f) << "from the spawn point";
    EXPECT_NEAR(std::abs(glm::dot(r->Rotation(), Identity())), 1, 1e-5f) << "aligned with the world";
    EXPECT_EQ(weapon->ammoClipLeft, 3);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 0) << "a rocket shot does not widen the crosshair";
}

TEST_F(Launcher, EveryRocketKeepsTheTuningItWasFiredWith)
{
    Create();
    Step();
    Press(Key::MouseLeft);
    Step();
    // Changed while the first rocket is in flight. Its values must stay as they were, which holds
    // because they were copied when it was fired.
    weapon->explosionDamage = 5;
    weapon->explosionRadius = 1;
    weapon->explosionShakeDistance = 2;
    weapon->explosionLayerMask = LayerMask::Only(kWallLayer);
    Press(Key::MouseLeft);
    Step();
    auto fired = Rockets();
    ASSERT_EQ(fired.size(), 2u);
    const Rocket& first = *fired[0]->GetComponent<Rocket>();
    const Rocket& second = *fired[1]->GetComponent<Rocket>();
    EXPECT_FLOAT_EQ(first.damage, 100);
    EXPECT_FLOAT_EQ(first.radius, 3);
    EXPECT_FLOAT_EQ(first.shakeRadius, 8);
    EXPECT_EQ(first.layerMask, LayerMask::Only(kTargetLayer));
    EXPECT_EQ(first.explosion, boom);
    EXPECT_EQ(first.explosionSound, weapon->explosionSound);
    EXPECT_FLOAT_EQ(second.damage, 5);
    EXPECT_FLOAT_EQ(second.radius, 1);
    EXPECT_EQ(second.layerMask, LayerMask::Only(kWallLayer));
}

// The pause rule differs from the hitscan weapon's, where the same inputs have no effect. The pool
// of 6 grows by 2 and the label follows to 8.
TEST_F(Launcher, WhilePausedTheLauncherStillTakesItsControlsAndFires)
{
    weapon->SecondaryMode = SecondaryFireMode::Aim;
    Create();
    Step();
    gameManager->paused = true;
    gameManager->AddAmmo(AmmoType::Rocket, 2);
    In().Hold(Key::MouseRight);
    Step();
    EXPECT_FLOAT_EQ(view->fieldOfView, 45) << "the view still narrows";
    EXPECT_EQ(label->text, "4<size=8> / 8") << "the label still follows";
    Press(Key::MouseLeft);
    EXPECT_TRUE(weapon->isShot);
    Step();
    EXPECT_EQ(Rockets().size(), 1u) << "the request becomes a rocket at the next physics tick";
}

TEST_F(Launcher, ReloadingFollowsTheHitscanRulesAndLogsTheLengthOfItsAnimation)
{
    Create();
    Step();
    weapon->ammoClipLeft = 0;
    Press(Key::MouseLeft);
    Step();
    EXPECT_TRUE(Rockets().empty()) << "an empty magazine reloads instead of firing";
    EXPECT_EQ(weapon->ammoClipLeft, 4);
    // The empty magazine takes 4 of the 6 rounds in the pool.
    EXPECT_EQ(weapon->ammoLeft, 2);
    EXPECT_EQ(gameManager->Rocket, 2);
    EXPECT_EQ(weapon->anim->CurrentStateName(), "Reload");
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "0.25") << "three frames at 12 a second";
    Step(101);
    EXPECT_FALSE(weapon->isReloading);
}

TEST_F(Launcher, WithoutMagazineRocketsComeStraightFromThePool)
{
    weapon->magazineSize = 0;
    gameManager->Rocket = 1;
    Create();
    Step();
    // The pool holds one rocket, so the second press finds nothing to fire and must not take the
    // count below 0.
    for (int i = 0; i < 2; ++i) {
        Press(Key::MouseLeft);
        Step();
    }
    EXPECT_EQ(Rockets().size(), 1u);
    EXPECT_EQ(gameManager->Rocket, 0);
    EXPECT_EQ(label->text, "0");
}

TEST_F(Launcher, RocketsInFlightLiveOnWhenTheLauncherIsPutAway)
{
    Create();
    Step();
    Press(Key::MouseLeft);
    Step();
    ASSERT_EQ(Rockets().size(), 1u);
    weapon->Object().SetActive(false);
    Step(5);
    EXPECT_EQ(Rockets().size(), 1u);
    // Six physics ticks at 15 units per second carry the rocket about 1.8 units forward, so a
    // position past 1 shows that it kept moving.
    EXPECT_GT(Rockets()[0]->Position().z, 1) << "still flying";
}

} // namespace
