// Playing with a gamepad plugged in and pulled out mid-run (SDL's virtual joysticks through the
// real window and input bridge), and the pad's rumble on shots and hits.

#include "weapons/WeaponScene.h"

#include "engine/platform/InputBridge.h"
#include "engine/platform/Window.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerMovement.h"
#include "tests/engine/platform/VirtualPad.h"

#include <array>
#include <memory>

using namespace fs;
using namespace fs::test;

namespace {

/// Handles the interaction message, as doors and switches do.
class Usable : public Component
{
public:
    int uses = 0;
    void Interaction() { ++uses; }
    static void Describe(TypeInfo<Usable>& t) { t.Message(msg::Interaction, &Usable::Interaction); }
};

/// The shooting range with a player standing on a floor, the camera on its shoulders and a
/// pistol in hand, and a target 5 m ahead.
class PadPlay : public WeaponScene
{
protected:
    PadPlay()
    {
        GameObject* floor = Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, 0);
        (void)floor;
        player = Make("Player");
        player->SetTag("Player");
        player->SetPosition({0, 0.02f, 0});
        Add<CharacterMotor>(player);
        move = Add<PlayerMovement>(player);
        health = Add<PlayerHealth>(player);
        health->maxHealth = 100;
        health->godHealth = 200;
        camera->SetParent(player);
        target = Box("Target", {0, 1.6f, 5}, {1, 1, 1}, kTargetLayer);
        hits = Add<MessageLog>(target);
        gameManager->Bullet = 40;
        pistol = MakeHitscan(12, AmmoType::Bullet);
        In().onRumble = [this](float low, float high, float seconds) {
            rumbles.push_back({low, high, seconds});
        };
    }

    /// The real window and bridge feed the input layer, as in the game.
    bool OpenWindow()
    {
        WindowDesc desc;
        desc.width = 160;
        desc.height = 90;
        desc.offscreen = true;
        window = Window::Create(desc);
        if (!window)
            return false;
        bridge = std::make_unique<InputBridge>(In());
        window->SetEventListener([this](const Event& e) { bridge->Handle(e); });
        engine.pollInput = [this](Engine&) {
            bridge->BeginFrame();
            window->PollEvents();
            bridge->EndFrame();
        };
        return true;
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& l : logLines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    GameObject* player = nullptr;
    PlayerMovement* move = nullptr;
    PlayerHealth* health = nullptr;
    GameObject* target = nullptr;
    MessageLog* hits = nullptr;
    HitscanWeapon* pistol = nullptr;
    std::vector<std::array<float, 3>> rumbles;
    std::unique_ptr<Window> window;
    std::unique_ptr<InputBridge> bridge;
};

TEST_F(PadPlay, APadPluggedInMidRunMovesLooksAndFiresAndLetsGoWhenPulledOut)
{
    if (!OpenWindow())
        GTEST_SKIP() << "no window could be made";
    Create();
    Step(10);
    const Vec3 start = player->Position();

    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->Plugged()) << SDL_GetError();
    Step();
    EXPECT_TRUE(Logged("input: gamepad " + std::to_string(pad->Id()) + " connected: Test Pad"));

    // Left stick pushed up: forward at the walking speed (5 m/s) for half a second.
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, -1);
    Step();
    EXPECT_FLOAT_EQ(In().GetAxis("Vertical"), 1);
    EXPECT_EQ(In().GetAxis("Horizontal"), 0);
    Step(24);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Step();
    EXPECT_EQ(In().GetAxis("Vertical"), 0);
    EXPECT_NEAR(player->Position().z - start.z, 2.5f, 0.15f);
    EXPECT_NEAR(player->Position().x, start.x, 0.01f);

    // Half-way right on the left stick: sideways at half speed, past the dead zone's rescale.
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0.6f);
    Step();
    EXPECT_NEAR(In().GetAxis("Horizontal"), 0.5f, 0.01f);
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Step();

    // The right trigger fires at the target ahead, and the pad kicks.
    const int clip = pistol->ammoClipLeft;
    pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    Step(2);
    EXPECT_TRUE(In().GetButton("Fire1"));
    EXPECT_EQ(pistol->ammoClipLeft, clip - 1);
    ASSERT_EQ(hits->names.size(), 1u);
    EXPECT_EQ(hits->names[0], "TakeDamage");
    EXPECT_EQ(rumbles.size(), 1u);
    pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    Step();

    // The right stick turns the body and tilts the camera, by time: lookSpeed at full deflection.
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
    Step();
    const float turn = In().Gamepad().lookSpeed * 0.02f;
    EXPECT_NEAR(player->Forward().x, std::sin(turn * kDegToRad), 1e-3f);
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    Step();
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTY, -1);
    Step();
    EXPECT_NEAR(move->verticalRotation, -turn, 1e-3f) << "pushed up looks up";
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
    Step();

    // Start pauses, B goes back to the game. Start counts when let go: held, Back could still
    // join it for a screenshot.
    pad->Button(SDL_CONTROLLER_BUTTON_START, true);
    Step();
    EXPECT_FALSE(gameManager->paused);
    pad->Button(SDL_CONTROLLER_BUTTON_START, false);
    Step();
    EXPECT_TRUE(gameManager->paused);
    pad->Button(SDL_CONTROLLER_BUTTON_B, true);
    Step();
    EXPECT_FALSE(gameManager->paused);
    pad->Button(SDL_CONTROLLER_BUTTON_B, false);
    Step();

    // Back and Start together take a screenshot and do nothing else.
    pad->Button(SDL_CONTROLLER_BUTTON_BACK, true);
    Step();
    pad->Button(SDL_CONTROLLER_BUTTON_START, true);
    Step();
    EXPECT_TRUE(In().GetButtonDown("Screenshot"));
    pad->Button(SDL_CONTROLLER_BUTTON_BACK, false);
    pad->Button(SDL_CONTROLLER_BUTTON_START, false);
    Step(2);
    EXPECT_FALSE(gameManager->paused);

    // Pulled out while walking, looking and firing: everything it held lets go at once.
    pad->Axis(SDL_CONTROLLER_AXIS_LEFTY, -1);
    pad->Axis(SDL_CONTROLLER_AXIS_RIGHTX, 1);
    pad->Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    Step();
    EXPECT_TRUE(In().GetButton("Fire1"));
    const int id = pad->Id();
    pad.reset();
    Step();
    EXPECT_TRUE(Logged("input: gamepad " + std::to_string(id) + " disconnected: Test Pad"));
    EXPECT_EQ(In().GetAxis("Vertical"), 0);
    EXPECT_EQ(In().GetAxis("Mouse X"), 0);
    EXPECT_FALSE(In().GetButton("Fire1"));
    const Vec3 stopped = player->Position();
    Step(10);
    EXPECT_NEAR(glm::length(player->Position() - stopped), 0, 1e-3f);

    // And the next pad plugged in plays at once.
    VirtualPad next;
    Step();
    next.Button(SDL_CONTROLLER_BUTTON_A, true);
    Step();
    EXPECT_TRUE(In().GetButton("Jump"));
}

TEST_F(PadPlay, ThePadRumblesOnShotsAndHitsUnlessRumbleIsOff)
{
    Create();
    Step(5);
    Press(Key::MouseLeft);
    Step();
    ASSERT_EQ(rumbles.size(), 1u) << "a shot";
    EXPECT_GT(rumbles[0][0], 0);
    EXPECT_GT(rumbles[0][2], 0);

    health->TakeDamage(5);
    health->TakeDamage(40);
    ASSERT_EQ(rumbles.size(), 3u) << "each hit";
    EXPECT_LT(rumbles[1][0], rumbles[2][0]) << "a heavy blow shakes harder than a scratch";
    EXPECT_FLOAT_EQ(rumbles[2][0], 1);

    GamepadOptions off = In().Gamepad();
    off.rumble = false;
    In().SetGamepadOptions(off);
    Step(30);
    Press(Key::MouseLeft);
    Step();
    health->TakeDamage(10);
    EXPECT_EQ(rumbles.size(), 3u);
    EXPECT_LT(pistol->ammoClipLeft, 11) << "the second shot went off all the same";
}

TEST_F(PadPlay, BClosingThePauseScreenDoesNotAlsoUseWhatIsAhead)
{
    // B is both "Cancel" (back, in menus) and "Interact" (in play): the press that leaves the
    // pause screen belongs to the menu. (The game manager here ticks before the player.)
    move->interactionMask = LayerMask::Only(kTargetLayer);
    target->SetPosition({0, 1.6f, 1.5f});
    auto* usable = Add<Usable>(target);
    Create();
    Step(3);
    In().Hold(Key::PadStart);
    Step();
    In().Release(Key::PadStart);
    Step();
    ASSERT_TRUE(gameManager->paused);
    In().Hold(Key::PadB);
    Step();
    In().Release(Key::PadB);
    Step();
    EXPECT_FALSE(gameManager->paused);
    EXPECT_EQ(usable->uses, 0);
    In().Hold(Key::PadB);
    Step();
    EXPECT_EQ(usable->uses, 1) << "in play, B uses what is ahead";
}

} // namespace
