// The player's own sounds, heard through the audio service's listener (no device needed): a
// footstep every stride walked on the ground, taking turns; a grunt on a jump and a thud on
// landing after a real fall; a click when the weapon changes.

#include "GameFixture.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerSounds.h"
#include "game/weapons/DynamicCrosshair.h"
#include "game/weapons/WeaponSwitch.h"

#include <memory>
#include <string>
#include <vector>

using namespace fs;
using namespace fs::test;

namespace {

std::shared_ptr<AudioClip> Clip(const std::string& name)
{
    auto clip = std::make_shared<AudioClip>();
    clip->path = name;
    return clip;
}

class PlayerSoundsScene : public GameFixture
{
protected:
    void SetUp() override
    {
        GameManager::_instance.Reset();
        DynamicCrosshair::spread = 0;
        RegisterAudioTypes();
        engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
        AudioService* audio = engine.AddSubsystem(std::make_unique<AudioService>(engine, false));
        audio->SetSoundListener(
            [this](const AudioSource&, const AudioClip& clip) { heard.push_back(clip.path); });

        // A floor 200 m square, its top at y = 0.
        GameObject* floor = Make("Floor");
        auto* box = Add<BoxCollider>(floor);
        box->SetCenter({0, -0.5f, 0});
        box->SetSize({200, 1, 200});

        player = Make("Player");
        player->SetTag("Player");
        player->SetPosition({0, 0.02f, 0});
        Add<CharacterMotor>(player);
        Add<PlayerMovement>(player)->jumpStrength = 4.4f; // as the player's template
        Add<AudioSource>(player);
        GameObject* camera = Make("Main Camera", player);
        camera->SetTag("MainCamera");
        camera->SetLocalPosition({0, 1.6f, 0});
        GameObject* holder = Make("Weapons", camera);
        weapons = Add<WeaponSwitch>(holder);
        for (const char* name : {"Pistol", "Shotgun", "Rocket"})
            weapons->weapons.push_back(Make(name, holder));
        sounds = Add<PlayerSounds>(player);
        sounds->footsteps = {Clip("step_a"), Clip("step_b")};
        sounds->jumpSound = Clip("jump");
        sounds->landSound = Clip("land");
        sounds->switchSound = Clip("switch");
        sounds->weapons = weapons;
        Create();
        Step(10);
        heard.clear();
    }
    void TearDown() override { DynamicCrosshair::spread = 0; }

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& h : heard)
            n += h == name;
        return n;
    }
    int Footsteps() const { return Count("step_a") + Count("step_b"); }

    /// Holds `keys` for `seconds`; how far the player went over the ground.
    float Walk(std::vector<Key> keys, float seconds)
    {
        const Vec3 start = player->Position();
        for (Key k : keys)
            In().Hold(k);
        Step(static_cast<int>(seconds / 0.02f + 0.5f));
        for (Key k : keys)
            In().Release(k);
        Vec3 d = player->Position() - start;
        d.y = 0;
        return glm::length(d);
    }

    void Press(Key key)
    {
        In().Hold(key);
        Step();
        In().Release(key);
        Step();
    }

    GameObject* player = nullptr;
    WeaponSwitch* weapons = nullptr;
    PlayerSounds* sounds = nullptr;
    std::vector<std::string> heard;
};

TEST_F(PlayerSoundsScene, AFootstepEveryStrideWalkedTakingTurnsQuickerWhenRunning)
{
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"walking", {Key::W}}, {"running", {Key::W, Key::LeftShift}}, {"sideways", {Key::D}}};
    float walkingPace = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        sounds->strideLength = 2.4f;
        const float metres = Walk(c.keys, 4);
        ASSERT_GT(metres, 5);
        const int steps = Footsteps();
        EXPECT_NEAR(steps, metres / sounds->strideLength, 1.0) << metres << " m";
        for (std::size_t i = 1; i < heard.size(); ++i)
            EXPECT_NE(heard[i], heard[i - 1]) << "the two footsteps take turns";
        if (walkingPace == 0) {
            walkingPace = static_cast<float>(steps);
        } else if (std::string(c.what) == "running") {
            EXPECT_GT(steps, walkingPace) << "the same stride, a quicker pace";
        }
        Step(30); // come to a stop
    }
    heard.clear();
    Step(100);
    EXPECT_EQ(Footsteps(), 0) << "standing still is silent";
}

TEST_F(PlayerSoundsScene, ATeleportIsNoWalk)
{
    for (int i = 0; i < 5; ++i) {
        player->SetPosition(player->Position() + Vec3(6, 0, 0));
        Step(5);
    }
    EXPECT_EQ(Footsteps(), 0);
}

// The body keeps its downward speed while it stands, so after a long wait a drop off a ledge
// takes a frame or none: the landing still counts by the height fallen.
TEST_F(PlayerSoundsScene, ALandingIsHeardAfterADropOffALedgeNotAfterAStepDown)
{
    struct Case
    {
        float height; // metres of the ledge walked off
        float waited; // seconds stood on it before
        int landings;
    };
    const Case cases[] = {{4, 0.2f, 1}, {1.5f, 0.2f, 1}, {1.5f, 60, 1},
                          {4, 60, 1},   {0.3f, 0.2f, 0}, {0.3f, 60, 0}};
    float z = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " m after " + std::to_string(c.waited) + " s");
        // A ledge 4 m deep ahead of the player, who stands on it and walks off its far side.
        z += 12;
        GameObject* ledge = Make("Ledge");
        ledge->SetPosition({0, 0, z});
        auto* box = ledge->AddComponent<BoxCollider>();
        box->SetCenter({0, c.height / 2, 0});
        box->SetSize({4, c.height, 4});
        player->SetPosition({0, c.height + 0.02f, z - 1.5f});
        Step(static_cast<int>(c.waited / 0.02f));
        ASSERT_NEAR(player->Position().y, c.height, 0.1f);
        heard.clear();
        Walk({Key::W}, 1.5f);
        Step(100);
        ASSERT_NEAR(player->Position().y, 0, 0.1f) << "down on the floor";
        EXPECT_EQ(Count("land"), c.landings);
        EXPECT_EQ(Count("jump"), 0) << "falling is no jump";
    }
}

TEST_F(PlayerSoundsScene, AJumpIsHeardAsItLeavesTheGroundAndAgainAsItLands)
{
    In().Hold(Key::Space);
    Step();
    In().Release(Key::Space);
    Step(5);
    EXPECT_EQ(heard, std::vector<std::string>{"jump"});
    Step(100);
    EXPECT_EQ(heard, (std::vector<std::string>{"jump", "land"}));
}

TEST_F(PlayerSoundsScene, AClickOnlyWhenTheWeaponChanges)
{
    ASSERT_EQ(weapons->selectedWeapon, 0);
    EXPECT_EQ(Count("switch"), 0) << "the weapon held at the start is no change";
    Press(Key::Num2);
    EXPECT_EQ(weapons->selectedWeapon, 1);
    EXPECT_EQ(Count("switch"), 1);
    Press(Key::Num2);
    EXPECT_EQ(Count("switch"), 1) << "the weapon already held";
    Press(Key::Num9);
    EXPECT_EQ(Count("switch"), 1) << "a weapon the holder has not";
    Press(Key::Num1);
    EXPECT_EQ(Count("switch"), 2);
    EXPECT_EQ(Footsteps(), 0);
}

} // namespace
