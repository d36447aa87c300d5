// Gamepads coming and going while the window runs, through SDL's virtual joysticks.

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "tests/engine/platform/VirtualPad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fs {
namespace {

// Each test gets its own offscreen window and a record of what is logged while it runs. Pads are
// plugged in by the test body, and the window notices them at its next PollEvents.
class HotPlug : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Log::SetEcho(false);
        // The listener captures this fixture, so TearDown must unhook it before the fixture is
        // destroyed. Each line is copied into a string because a string_view does not own its
        // text.
        Log::SetListener([this](Log::Level, std::string_view line) { lines.emplace_back(line); });
        WindowDesc desc;
        desc.width = 160;
        desc.height = 90;
        desc.offscreen = true;
        std::string error;
        window = Window::Create(desc, &error);
        // A skip in SetUp keeps the test body from running, so the bodies use window without a
        // null check.
        if (!window)
            GTEST_SKIP() << "no window could be made (" << error << ")";
    }
    void TearDown() override
    {
        Log::SetListener(nullptr);
        Log::SetEcho(true);
    }

    /// The events of the next PollEvents of the given type.
    std::vector<Event> Poll(EventType type)
    {
        // Polling replaces what the test can look at, and events of other types are left out of
        // the result. A test that needs two types from one poll has to walk Events() itself.
        window->PollEvents();
        std::vector<Event> out;
        for (const Event& e : window->Events())
            if (e.type == type)
                out.push_back(e);
        return out;
    }
    bool Logged(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    std::unique_ptr<Window> window;
    std::vector<std::string> lines;
};

TEST_F(HotPlug, PadsPluggedInDuringARunAreOpenedNamedInTheLogAndRumbleWhereTheyCan)
{
    // Takes up events already waiting, so that the count of two below is of these two pads.
    window->PollEvents();
    auto first = std::make_unique<test::VirtualPad>(true, "Rumbling Pad");
    test::VirtualPad second(false, "Quiet Pad");
    ASSERT_TRUE(first->Plugged() && second.Plugged()) << SDL_GetError();
    std::vector<Event> added = Poll(EventType::GamepadAdded);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(
        Logged("input: gamepad " + std::to_string(first->Id()) + " connected: Rumbling Pad (rumbles)"));
    EXPECT_TRUE(Logged("input: gamepad " + std::to_string(second.Id()) + " connected: Quiet Pad"));

    // Each pad's input arrives under its own id, in SDL's controller order.
    second.Button(SDL_CONTROLLER_BUTTON_A, true);
    // VirtualPad scales -1 to -32767, one step short of the lowest Sint16, hence the check against
    // -0.99 below instead of equality with -1.
    first->Axis(SDL_CONTROLLER_AXIS_RIGHTX, -1);
    window->PollEvents();
    bool pressed = false, moved = false;
    for (const Event& e : window->Events()) {
        pressed |= e.type == EventType::GamepadButtonDown && e.gamepad == second.Id() &&
                   e.button == SDL_CONTROLLER_BUTTON_A;
        moved |= e.type == EventType::GamepadAxis && e.gamepad == first->Id() &&
                 e.axis == SDL_CONTROLLER_AXIS_RIGHTX && e.value < -0.99f;
    }
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(moved);

    EXPECT_TRUE(window->RumbleGamepad(first->Id(), 0.5f, 1, 100));
    EXPECT_EQ(first->rumbles, 1);
    // Half of 0xFFFF is 32767.5, so the tolerance of 1 accepts rounding either way.
    EXPECT_NEAR(first->low, 0x7FFF, 1);
    EXPECT_EQ(first->high, 0xFFFF);
    EXPECT_FALSE(window->RumbleGamepad(second.Id(), 1, 1, 100)) << "a pad without motors";
    EXPECT_FALSE(window->RumbleGamepad(12345, 1, 1, 100)) << "no such pad";

    // Pulled out mid-run: the window closes it and says so; the other pad carries on.
    const int gone = first->Id();
    // Destroying the pad unplugs it. Its id was copied beforehand, because first is null from here
    // on.
    first.reset();
    std::vector<Event> removed = Poll(EventType::GamepadRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].gamepad, gone);
    EXPECT_TRUE(Logged("input: gamepad " + std::to_string(gone) + " disconnected: Rumbling Pad"));
    EXPECT_FALSE(window->RumbleGamepad(gone, 1, 1, 100));
    second.Button(SDL_CONTROLLER_BUTTON_A, false);
    std::vector<Event> up = Poll(EventType::GamepadButtonUp);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].gamepad, second.Id());

    // Plugged in again: a new pad as far as the game is concerned.
    test::VirtualPad again(true, "Rumbling Pad");
    added = Poll(EventType::GamepadAdded);
    ASSERT_EQ(added.size(), 1u);
    // SDL hands out a new instance id at each attach, so an id kept from before must not reach the
    // new pad, even under the same name.
    EXPECT_NE(added[0].gamepad, gone);
    EXPECT_TRUE(window->RumbleGamepad(again.Id(), 1, 1, 50));
}

} // namespace
} // namespace fs
