/*
 * Runs PlayerMovement on a real physics floor with simulated keys and pointer axes, and checks
 * speed, turning, crosshair spread, falling, interaction and pausing. SetUp builds the floor, the
 * player with its motor and camera, and the interaction button, then steps until the player has
 * settled on the ground. Tests hold keys or set axes, step the engine, and compare positions or
 * the component's fields. Input stays as set until it is released or zeroed, and the crosshair
 * spread is static, so both matter to what runs next.
 */
#include "GameFixture.h"

#include "engine/physics/Physics.h"
#include "game/Messages.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/weapons/DynamicCrosshair.h"

using namespace fs;
using namespace fs::test;

namespace {

/// Handles the interaction message, as doors and switches do.
class Usable : public Component
{
public:
    int uses = 0;
    void Interaction() { ++uses; }
    // The handler is reached by message, not by a direct call, so it has to be listed in the type
    // description.
    static void Describe(TypeInfo<Usable>& t) { t.Message(msg::Interaction, &Usable::Interaction); }
};

class Movement : public GameFixture
{
protected:
    void SetUp() override
    {
        GameManager::_instance.Reset();
        // Spread is static and would carry over from one test to the next, so it is zeroed here
        // and again in TearDown.
        DynamicCrosshair::spread = 0;
        engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
        // A floor 40 m square, its top at y = 0, with a ledge: x > 20 has no floor at all.
        GameObject* floor = Make("Floor");
        auto* box = Add<BoxCollider>(floor);
        box->SetCenter({0, -0.5f, 0});
        box->SetSize({40, 1, 40});
        GameObject* low = Make("LowFloor");
        low->SetPosition({0, -30, 0});
        auto* lowBox = Add<BoxCollider>(low);
        lowBox->SetSize({200, 1, 200});

        player = Make("Player");
        player->SetTag("Player");
        // The player starts 2 cm above the floor and the ten steps at the end of SetUp let it
        // settle, so that tests begin grounded.
        player->SetPosition({0, 0.02f, 0});
        Add<CharacterMotor>(player);
        move = Add<PlayerMovement>(player);
        camera = Make("Main Camera", player);
        camera->SetTag("MainCamera");
        camera->SetLocalPosition({0, 1.6f, 0});
        button = Make("InteractButton");
        move->interactBtn = button;
        // Only layer 11 can be interacted with, so a test's door must be put on that layer to be
        // found.
        move->interactionMask = LayerMask::Only(11);
        Create();
        Step(10);
    }
    void TearDown() override { DynamicCrosshair::spread = 0; }

    /// Walks for `seconds` holding `keys`, and returns how far the player went on the ground.
    float Walk(std::vector<Key> keys, float seconds)
    {
        Vec3 start = player->Position();
        for (Key k : keys)
            In().Hold(k);
        // Adding 0.5 rounds to the nearest tick. Without it, a quotient that comes out just under
        // 50 would be cut to 49.
        Step(static_cast<int>(seconds / 0.02f + 0.5f), 0.02);
        for (Key k : keys)
            In().Release(k);
        // Height is left out, so settling or falling does not count as distance walked.
        Vec3 d = player->Position() - start;
        d.y = 0;
        return glm::length(d);
    }

    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    GameObject* button = nullptr;
    PlayerMovement* move = nullptr;
};

TEST_F(Movement, GroundSpeedsFollowTheAxesAndTheRunKey)
{
    ASSERT_TRUE(move->cc->IsGrounded());
    struct Case
    {
        std::vector<Key> keys;
        float metresPerSecond;
    };
    // Running triples the walking speed of 5. The two axes are not normalised, so a diagonal is
    // faster by the square root of 2: 5 x 1.414 = 7.07 walking and 15 x 1.414 = 21.21 running.
    const Case cases[] = {{{Key::W}, 5},
                          {{Key::W, Key::LeftShift}, 15},
                          {{Key::W, Key::D}, 7.071f},
                          {{Key::W, Key::D, Key::LeftShift}, 21.21f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metresPerSecond);
        // Starting in a corner keeps the fastest run on the floor. Facing 45 degrees, W and D
        // together head along +x, and 21 m from x = -15 ends near 6, well short of the edge at 20.
        player->SetPosition({-15, 0.02f, -15});
        player->SetRotation(FromEuler({0, 45, 0}));
        Step(2);
        // The first tick after pressing still moves at the old speed: allow it.
        EXPECT_NEAR(Walk(c.keys, 1.0f), c.metresPerSecond, c.metresPerSecond * 0.03f);
        Step(2);
    }
}

TEST_F(Movement, TiltIsClampedAndTurningFollowsThePointer)
{
    // Ten ticks of 30 ask for far more than the limit in either direction, so the tilt must stop
    // at 80 degrees both ways. Pushing the pointer up makes it negative.
    In().SetDeviceAxis("Mouse Y", 30);
    Step(10);
    EXPECT_FLOAT_EQ(move->verticalRotation, -80);
    In().SetDeviceAxis("Mouse Y", -30);
    Step(10);
    EXPECT_FLOAT_EQ(move->verticalRotation, 80);
    EXPECT_LT(camera->Forward().y, -0.9f) << "a positive tilt looks down";
    In().SetDeviceAxis("Mouse Y", 0);
    In().SetDeviceAxis("Mouse X", 90);
    Step(1);
    // The axis keeps its value between ticks, so it is zeroed after one step to make the turn
    // exactly 90 degrees.
    In().SetDeviceAxis("Mouse X", 0);
    EXPECT_NEAR(player->Forward().x, 1, 1e-4) << "90 degrees of pointer turn the body right";
}

TEST_F(Movement, TurningKeysTurnAtASteadyRateWhenThePlayerBindsThem)
{
    // Playing without a mouse: keys bound to the "Turn" axis turn the body by time.
    InputBindings b = In().Bindings();
    // The first list of keys turns right and the second left. The bindings were copied into b, so
    // the change takes effect only through SetBindings.
    b.axes["Turn"] = {{Key::E}, {Key::Q}};
    In().SetBindings(b);
    player->SetRotation(FromEuler({0, 0, 0}));
    In().Hold(Key::Q);
    // 0.6 x 150 = 90 degrees, which brings the forward direction from +z round to -x.
    Step(30, 0.02); // 0.6 s at 150 degrees a second
    In().Release(Key::Q);
    EXPECT_NEAR(player->Forward().x, -1, 1e-3) << "a quarter turn to the left";
    EXPECT_EQ(move->verticalRotation, 0) << "turning does not tilt";
}

TEST_F(Movement, SpreadFollowsMotionAndStandingStillLeavesIt)
{
    // 3 is none of the values that motion sets, so finding it unchanged shows that standing still
    // does not write the spread at all. Walking sets 10, running 25 and being in the air 50.
    DynamicCrosshair::spread = 3;
    Step(3);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 3);
    In().Hold(Key::W);
    Step(2);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 10);
    In().Hold(Key::LeftShift);
    Step(2);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 25);
    // W and shift are let go before the jump, so the 50 comes from being in the air alone.
    In().ReleaseAll();
    In().Hold(Key::Space);
    Step(3);
    EXPECT_FLOAT_EQ(DynamicCrosshair::spread, 50) << "in the air";
    In().ReleaseAll();
}

TEST_F(Movement, WalkingOffALedgeKeepsTheWalkingSpeedThroughTheFall)
{
    // One metre from the edge at x = 20 and facing +x. The loop below is capped at 100 ticks so a
    // player that never leaves the ground fails the assertion instead of hanging the test.
    player->SetPosition({19, 0.02f, 0});
    player->SetRotation(FromEuler({0, 90, 0}));
    Step(2);
    In().Hold(Key::W);
    for (int i = 0; i < 100 && move->cc->IsGrounded(); ++i)
        Step();
    ASSERT_FALSE(move->cc->IsGrounded()) << "walked off the edge";
    // Letting go in the air changes nothing.
    In().Release(Key::W);
    float speedOnGround = move->forwardMovement;
    Vec3 a = player->Position();
    Step(10);
    Vec3 b = player->Position();
    EXPECT_FALSE(move->cc->IsGrounded());
    EXPECT_FLOAT_EQ(move->forwardMovement, speedOnGround) << "no steering, no stopping in the air";
    // Ten ticks of 0.02 s make 0.2 s, and the 5 m/s of walking is still there although W was
    // released before them.
    EXPECT_NEAR((b.x - a.x) / 0.2f, 5, 0.3f);
    EXPECT_LT(b.y, a.y);
}

TEST_F(Movement, TheInteractionKeyUsesWhatIsAheadWithinReach)
{
    GameObject* door = Make("Door");
    door->SetLayer(11);
    // The door's centre is level with the camera, straight ahead, and its near face is 2.4 m away.
    // Moving it to 4 later puts that face at 3.9 m, beyond reach.
    door->SetPosition({0, 1.6f, 2.5f});
    auto* doorBox = Add<BoxCollider>(door);
    doorBox->SetSize({2, 3, 0.2f});
    auto* usable = Add<Usable>(door);
    // The door was added after SetUp had created the scene, so a second Create is needed for it.
    Create();
    Step();
    EXPECT_TRUE(button->ActiveSelf()) << "the button shows while something usable is in reach";
    In().Hold(Key::E);
    Step();
    In().Release(Key::E);
    Step();
    EXPECT_EQ(usable->uses, 1);
    door->SetPosition({0, 1.6f, 4});
    Step(2);
    EXPECT_FALSE(button->ActiveSelf());
    In().Hold(Key::E);
    Step();
    EXPECT_EQ(usable->uses, 1) << "out of reach";
}

TEST_F(Movement, WhilePausedNothingMovesEvenInTheAir)
{
    GameObject* gmObject = Make("GameManager");
    GameObject* canvas = Make("Canvas", gmObject);
    Make("DeathScreen", canvas);
    Make("PauseScreen", canvas);
    auto* gm = Add<GameManager>(gmObject);
    Create();
    // The player is put in mid-air so that gravity would show too, not just walking and turning.
    // The first steps run unpaused, and the position is taken after the pause is set.
    player->SetPosition({0, 10, 0});
    Step(3);
    gm->paused = true;
    Vec3 held = player->Position();
    In().Hold(Key::W);
    In().SetDeviceAxis("Mouse X", 45);
    Step(20);
    EXPECT_EQ(player->Position(), held);
    EXPECT_NEAR(player->Forward().z, 1, 1e-5);
}

} // namespace

// The test's own component, for the scene files.
static const bool kUsableRegistered = [] {
    // This runs while the program's static variables are initialised, so the type is known before
    // the first test starts.
    TypeRegistry::Global().Register<Usable>("TestUsable");
    return true;
}();
