/*
 * Checks bursts from their trigger to their effects, for flying rockets and for barrels. A rocket
 * bursts at its first contact: it sends damage and blood messages to the colliders in its sphere,
 * spawns the effect, may shake the camera and is removed. A barrel reuses this by keeping a
 * disabled rocket as its charge; damage arms the charge, and its contact with the floor then sets
 * off the blast. Tests build objects with the helpers, call Create and step the world, or call
 * Touch to deliver a contact without physics.
 */
#include "WeaponScene.h"

#include "game/Messages.h"
#include "game/weapons/Explosion.h"
#include "game/weapons/ExplosionBarrel.h"
#include "game/weapons/Rocket.h"

using namespace fs;
using namespace fs::test;

namespace {

class Bursts : public WeaponScene
{
protected:
    Bursts()
    {
        // One unit thick and centred at -0.5, the floor has its top at y 0, where the barrels
        // stand.
        floor = Box("Floor", {0, -0.5f, 0}, {60, 1, 60}, kWallLayer);
        boom = MakeTemplate("Explosion");
        boom->root->AddComponent<Explosion>();
        sound = std::make_shared<AudioClip>();
    }

    /// A rocket as the launcher's template makes one: a small sphere, a body without gravity.
    GameObject* MakeRocket(Vec3 at, float radius = 3, float damage = 40)
    {
        GameObject* o = Make("Rocket");
        o->SetLayer(kShotLayer);
        o->SetPosition(at);
        Add<SphereCollider>(o)->SetRadius(0.1f);
        Add<RigidBody>(o)->useGravity = false;
        Rocket* r = Add<Rocket>(o);
        r->radius = radius;
        r->damage = damage;
        r->layerMask = LayerMask::Only(kTargetLayer);
        r->explosion = boom;
        r->explosionSound = sound;
        // No shake unless a test asks for one, so the camera stays at rest in the other tests.
        r->shakeRadius = 0;
        return o;
    }

    /// A small box on the target layer that logs what it is sent.
    MessageLog* Target(const std::string& name, Vec3 at, float size = 0.2f)
    {
        GameObject* o = Box(name, at, Vec3(size), kTargetLayer);
        return Add<MessageLog>(o);
    }

    /// A barrel as the level's template makes one, its charge a disabled child reaching the floor.
    ExplosionBarrel* MakeBarrel(const std::string& name, Vec3 at, float radius = 2)
    {
        GameObject* o = Make(name);
        o->SetLayer(kTargetLayer);
        o->SetPosition(at);
        Add<SpriteRenderer>(o);
        Add<BoxCollider>(o)->SetCenter({0, 0.5f, 0});
        auto* b = Add<ExplosionBarrel>(o);
        b->Barrel = intact;
        b->BarrelDestroyed = burst;
        b->ExplosionPrefab = boom;
        b->ExplosionSound = sound;
        b->damage = 30;
        b->radius = radius;
        b->explosionShakeDistance = 5;
        b->explosionLayerMask = LayerMask::Only(kTargetLayer);
        GameObject* charge = Make("Charge", o);
        charge->SetLayer(kShotLayer);
        charge->SetLocalPosition({0, 0.3f, 0});
        // Centred 0.3 above the barrel's base with a radius of 0.4, the sphere reaches 0.1 below
        // it. On a standing barrel it therefore overlaps the floor as soon as it is enabled.
        Add<SphereCollider>(charge)->SetRadius(0.4f);
        Add<RigidBody>(charge);
        // Left without settings, because the barrel fills in damage, radius and the rest when it
        // arms the charge.
        Add<Rocket>(charge);
        // Objects wait in pendingActive until Create, so changing the entry here means the charge
        // starts out disabled and its ten seconds do not begin yet.
        for (auto& [obj, active] : pendingActive)
            if (obj == charge)
                active = false; // disabled until the barrel arms it
        b->Explosion = charge;
        return b;
    }

    /// Sends a collision straight to a rocket: its first contact at `point`.
    void Touch(GameObject* rocket, Vec3 point)
    {
        Collision c;
        c.collider = wall->GetComponent<BoxCollider>();
        c.gameObject = wall;
        c.contactCount = 1;
        c.contacts[0].point = point;
        rocket->GetComponent<Rocket>()->OnCollisionEnter(c);
    }

    GameObject* floor = nullptr;
    std::shared_ptr<Template> boom;
    std::shared_ptr<AudioClip> sound;
    std::shared_ptr<Sprite> intact = std::make_shared<Sprite>();
    std::shared_ptr<Sprite> burst = std::make_shared<Sprite>();
};

TEST_F(Bursts, AnUnburstRocketGoesQuietlyAfterTenSeconds)
{
    // The Ref turns false once the object is destroyed, which lets the test ask about a rocket
    // that may be gone.
    Ref<GameObject> rocket = MakeRocket({0, 5, 0});
    // At a distance of 1.5 it lies well inside the radius of 3, so a burst at the end of the
    // rocket's life would show in its log.
    MessageLog* near = Target("Near", {0, 5, 1.5f});
    Create();
    Step(495); // 9.9 s
    ASSERT_TRUE(rocket);
    Step(10);
    EXPECT_FALSE(rocket) << "removed";
    EXPECT_TRUE(near->names.empty()) << "no damage";
    EXPECT_TRUE(Named("Explosion").empty()) << "no effect";
    EXPECT_EQ(camera->LocalPosition(), Vec3(0, 1.6f, 0)) << "no shake";
}

TEST_F(Bursts, ARocketBurstsAtItsFirstContactWithFullDamageAnywhereInItsSphere)
{
    // Flies along +z into the wall, whose face is at z = 9.5.
    Ref<GameObject> rocket = MakeRocket({0, 1.6f, 6}, 3, 40);
    MessageLog* close = Target("Close", {1, 1.6f, 9.3f});
    // The burst is at x 0 with a radius of 3. This box is about 2.8 away and gets the full damage,
    // while the next one begins at 3.4 and gets none.
    MessageLog* rim = Target("Rim", {2.8f, 1.6f, 9.3f});
    MessageLog* outside = Target("Outside", {3.5f, 1.6f, 9.3f});
    GameObject* twoBoxes = Box("TwoBoxes", {-1.5f, 1.6f, 9.3f}, Vec3(0.2f), kTargetLayer);
    Add<BoxCollider>(twoBoxes)->SetCenter({0, 0.5f, 0});
    MessageLog* both = Add<MessageLog>(twoBoxes);
    Create();
    rocket->GetComponent<RigidBody>()->SetVelocity({0, 0, 20});
    // The rocket covers the 3.4 units to the wall in about 0.17 s, so 0.4 s is ample for flight,
    // burst and removal.
    Step(20);
    ASSERT_FALSE(rocket) << "the burst removes the rocket";
    const std::vector<std::string> once = {"TakeDamage", "ExplosionBlood"};
    EXPECT_EQ(close->names, once);
    EXPECT_EQ(rim->names, once);
    EXPECT_TRUE(outside->names.empty());
    EXPECT_EQ(both->names,
              (std::vector<std::string>{"TakeDamage", "ExplosionBlood", "TakeDamage", "ExplosionBlood"}))
        << "once per collider in the sphere";
    for (MessageLog* log : {close, rim})
        for (float d : log->damage)
            EXPECT_FLOAT_EQ(d, 40) << "no fall-off with distance";
    auto effects = Named("Explosion");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_NEAR(effects[0]->Position().z, 9.5f, 0.05f) << "at the contact point on the wall";
    EXPECT_EQ(effects[0]->Parent(), nullptr);
    EXPECT_EQ(effects[0]->GetComponent<Explosion>()->explosionSound, sound);
}

TEST_F(Bursts, TheCameraShakesOnlyWhenTheRocketIsStrictlyInsideTheShakeRadius)
{
    struct Case
    {
        float distance;
        bool shakes;
    };
    Create();
    Step();
    const Vec3 rest = camera->LocalPosition();
    // A distance of exactly 3 equals the shake radius and does not count as inside; 2.9 does.
    for (Case c : {Case{3.0f, false}, Case{2.9f, true}}) {
        SCOPED_TRACE(c.distance);
        // The rocket's own place counts, not where it touched.
        GameObject* rocket = MakeRocket(camera->Position() + Vec3(c.distance, 0, 0));
        rocket->GetComponent<Rocket>()->shakeRadius = 3;
        Create();
        // The contact is 0.5 from the camera in both cases. Measured from there, the rocket at 3.0
        // would shake the camera too.
        Touch(rocket, camera->Position() + Vec3(0.5f, 0, 0));
        EXPECT_EQ(camera->LocalPosition() != rest, c.shakes);
        // 1.2 s lets a shake run out, so the next case starts from the rest position again.
        Step(60);
        EXPECT_EQ(camera->LocalPosition(), rest) << "a shake ends where it began";
    }
}

TEST_F(Bursts, TwoContactsInOnePhysicsTickMakeOneBurst)
{
    GameObject* rocket = MakeRocket({0, 1.6f, 5});
    MessageLog* target = Target("Target", {0.5f, 1.6f, 5});
    Create();
    Touch(rocket, {0, 1.6f, 5});
    Touch(rocket, {0, 1.6f, 5});
    // One burst sends two messages to a single collider, so a second burst would make four.
    EXPECT_EQ(target->names.size(), 2u);
    EXPECT_EQ(Named("Explosion").size(), 1u);
}

TEST_F(Bursts, ShootingABarrelShowsItsBurstAtOnceAndItsChargeBlastsAtItsFirstContact)
{
    ExplosionBarrel* barrel = MakeBarrel("Barrel", {0, 0, 5});
    MessageLog* near = Target("Near", {1.5f, 0.5f, 5});
    Create();
    Step();
    auto* picture = barrel->Object().GetComponent<SpriteRenderer>();
    EXPECT_EQ(picture->sprite, intact);
    // Keeps its own reference to the charge, to tell later that it was destroyed while the barrel
    // was not.
    Ref<GameObject> charge = barrel->Explosion;
    ASSERT_FALSE(charge->ActiveSelf());

    barrel->Object().SendMessage(msg::TakeDamage, 0.0f);
    EXPECT_TRUE(barrel->exploded) << "any amount sets it off";
    EXPECT_EQ(picture->sprite, burst) << "the burst picture shows at once";
    EXPECT_TRUE(charge->ActiveSelf());
    auto* armed = charge->GetComponent<Rocket>();
    EXPECT_FLOAT_EQ(armed->damage, 30);
    EXPECT_FLOAT_EQ(armed->radius, 2);
    EXPECT_FLOAT_EQ(armed->shakeRadius, 5);
    EXPECT_EQ(armed->explosion, boom);
    EXPECT_EQ(armed->explosionSound, sound);
    EXPECT_EQ(armed->layerMask, LayerMask::Only(kTargetLayer));
    EXPECT_TRUE(near->names.empty()) << "the blast waits for the charge's contact";

    // The armed charge already overlaps the floor, so a few ticks are enough for its contact and
    // blast. The logged box is about 1.5 away, inside the radius of 2.
    Step(3);
    EXPECT_EQ(near->names, (std::vector<std::string>{"TakeDamage", "ExplosionBlood"}));
    EXPECT_FALSE(charge) << "the charge is spent";
    EXPECT_FALSE(barrel->IsDestroyed()) << "the barrel stays, burst";

    barrel->Object().SendMessage(msg::TakeDamage, 50.0f);
    Step(5);
    EXPECT_EQ(near->names.size(), 2u) << "later damage is ignored";
    EXPECT_EQ(picture->sprite, burst);
}

TEST_F(Bursts, ABarrelInsideABlastBurstsTooAndFarOnesStayIntact)
{
    ExplosionBarrel* first = MakeBarrel("First", {0, 0, 4});
    ExplosionBarrel* second = MakeBarrel("Second", {1.5f, 0, 4});
    // With a radius of 2 and 1.5 between neighbours, each blast reaches the next barrel. This one
    // is 3 from the first, and the far one is 6 from this one, so the chain ends here.
    ExplosionBarrel* third = MakeBarrel("Third", {3, 0, 4});
    ExplosionBarrel* far = MakeBarrel("Far", {9, 0, 4});
    Create();
    Step();
    first->Object().SendMessage(msg::TakeDamage, 10.0f);
    // The chain takes several ticks, because each newly armed charge has to make its own contact
    // before it blasts.
    Step(10);
    EXPECT_TRUE(second->exploded);
    EXPECT_TRUE(third->exploded) << "set off by the second, not the first";
    EXPECT_FALSE(far->exploded);
    EXPECT_EQ(Named("Explosion").size(), 3u) << "one burst each; each ignores its own blast";
}

TEST_F(Bursts, TheWreckIsAsLowAsItsPictureSoAShotOverItFliesOnAndOneAtItStillStops)
{
    // The level's pictures: the barrel 34 pixels tall (1.06 m), its wreck 27 (0.84 m).
    intact->rect = {0, 0, 24, 34};
    intact->pivot = {0.5f, 0};
    burst->rect = {0, 0, 38, 27};
    burst->pivot = {0.5f, 0};
    ExplosionBarrel* barrel = MakeBarrel("Barrel", {0, 0, 5});
    auto* box = barrel->Object().GetComponent<BoxCollider>();
    // Half the height of 1.06, which puts the bottom of the box at the barrel's base.
    box->SetCenter({0, 0.53f, 0});
    box->SetSize({0.7f, 1.06f, 0.7f});
    HitscanWeapon* gun = MakeHitscan(50, AmmoType::InfinityAmmo);
    gun->timeBetweenShot = 0;
    gun->bulletHole = MakeTemplate("BulletHole");
    Create();
    Step();
    auto shootAt = [&](float height) {
        camera->SetPosition({0, height, 0});
        Press(Key::MouseLeft);
        // The extra steps give the charge time to blast and go before the next shot is fired.
        Step(5);
    };

    // A height of 0.95 is below the barrel's top at 1.06 and above the wreck's at 27 / 32 = 0.84,
    // so the same aim hits first and passes over afterwards.
    shootAt(0.95f); // into the barrel, above where its wreck ends
    ASSERT_TRUE(barrel->exploded);
    EXPECT_NEAR(box->Size().y, 27.0f / 32, 1e-5f);
    // The centre moves down along with the height: half of 27 / 32 is 27 / 64, so the box still
    // begins at y 0.
    EXPECT_NEAR(box->Center().y, 27.0f / 64, 1e-5f) << "the bottom stays on the floor";
    EXPECT_FLOAT_EQ(box->Size().x, 0.7f);
    EXPECT_FLOAT_EQ(box->Size().z, 0.7f);
    EXPECT_TRUE(Named("BulletHole").empty()) << "no hole left hanging where the barrel was";

    shootAt(0.95f); // over the wreck
    auto holes = Named("BulletHole");
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0]->Parent(), wall) << "the shot flew on to the wall";

    shootAt(0.5f); // at the wreck
    holes = Named("BulletHole");
    ASSERT_EQ(holes.size(), 2u);
    EXPECT_EQ(holes[1]->Parent(), &barrel->Object()) << "the wreck still stops shots";
    // The box keeps its depth of 0.7, so its near face is 0.35 in front of the barrel's centre.
    EXPECT_NEAR(holes[1]->Position().z, 5 - 0.35f, 1e-3f);
}

TEST_F(Bursts, ANeverTouchingChargeGoesQuietlyTenSecondsAfterItWasArmed)
{
    ExplosionBarrel* barrel = MakeBarrel("Barrel", {0, 20, 5});
    // Without gravity, and 3 units above a barrel that is itself high up, the charge meets nothing
    // that could set it off.
    barrel->Explosion->GetComponent<RigidBody>()->useGravity = false;
    barrel->Explosion->SetLocalPosition({0, 3, 0}); // in the air, away from its barrel
    Create();
    Step(100); // its age counts from its arming, not from the level's start
    barrel->Object().SendMessage(msg::TakeDamage, 1.0f);
    // 9.9 s after arming but 11.9 s after the start. A charge whose age ran from the start would
    // already be gone.
    Step(495);
    EXPECT_TRUE(barrel->Explosion);
    Step(10);
    EXPECT_FALSE(barrel->Explosion) << "removed";
    EXPECT_TRUE(Named("Explosion").empty());
}

} // namespace
