// The window's events as the game reads them through the input layer, frame by frame.

#include "engine/platform/InputBridge.h"

#include <gtest/gtest.h>

#include <tuple>

namespace fs {
namespace {

// Gamepad buttons and axes in the order the window reports them (SDL's controller order).
enum PadButton
{
    kSouth = 0,
    kEast = 1,
    kWest = 2,
    kNorth = 3,
    kBack = 4,
    kGuide = 5,
    kStart = 6,
    kLeftStick = 7,
    // The numbering skips 8, SDL's right stick button, because no test here presses it.
    kLeftShoulder = 9,
    kRightShoulder = 10,
    kDpadUp = 11,
    kDpadDown = 12,
    kDpadLeft = 13,
    kDpadRight = 14,
};
enum PadAxis
{
    kLeftX = 0,
    kLeftY = 1,
    kRightX = 2,
    kRightY = 3,
    // Triggers run from 0 at rest to 1 fully pulled, while the sticks run from -1 to 1 with down
    // and right positive.
    kLeftTrigger = 4,
    kRightTrigger = 5,
};

// Feeds hand-made events through the bridge and checks the result on the Input side, so no real
// window or device is needed. State carries over from one Frame to the next within a test.
class Bridge : public ::testing::Test
{
protected:
    // The uneven size shows up a mix-up of width and height when touch fractions are scaled to
    // pixels.
    Bridge() : bridge(input) { bridge.SetWindowSize(200, 100); }

    /// One frame: the events, then the input layer's view of them.
    void Frame(std::initializer_list<Event> events = {})
    {
        // The order matters: events are handled between BeginFrame and EndFrame, and NewFrame then
        // makes them this frame's input. A call without events still advances a frame, which is
        // how the tests see a press turn into a hold and one-frame values drop back to zero.
        bridge.BeginFrame();
        for (const Event& e : events)
            bridge.Handle(e);
        bridge.EndFrame();
        input.NewFrame(frame++, kFrameSeconds);
    }
    // Fixed so that look speed, given per second, comes to an exact amount per frame.
    static constexpr float kFrameSeconds = 0.02f;

    static Event KeyEvent(const char* name, bool down)
    {
        Event e;
        e.type = down ? EventType::KeyDown : EventType::KeyUp;
        e.key = Window::KeyFromName(name);
        return e;
    }
    // Pad 7 stands in wherever one pad is enough; tests with several pads pass other ids.
    static Event PadButtonEvent(int button, bool down, int pad = 7)
    {
        Event e;
        e.type = down ? EventType::GamepadButtonDown : EventType::GamepadButtonUp;
        e.gamepad = pad;
        e.button = button;
        return e;
    }
    static Event PadAxisEvent(int axis, float value, int pad = 7)
    {
        Event e;
        e.type = EventType::GamepadAxis;
        e.gamepad = pad;
        e.axis = axis;
        e.value = value;
        return e;
    }
    // The position is a fraction of the window from 0 to 1, not pixels. The finger number is the
    // platform's own and differs from the small id that Input gives the touch.
    static Event TouchEvent(EventType type, long long finger, float x, float y)
    {
        Event e;
        e.type = type;
        e.finger = finger;
        e.x = x;
        e.y = y;
        return e;
    }

    // Declared before bridge, which is constructed with a reference to it: members are built in
    // this order and destroyed in reverse.
    Input input;
    InputBridge bridge;
    std::uint64_t frame = 0;
};

TEST_F(Bridge, KeysArriveByOurNames)
{
    const std::pair<const char*, Key> keys[] = {
        {"A", Key::A},
        {"Z", Key::Z},
        {"1", Key::Num1},
        {"9", Key::Num9},
        {"Space", Key::Space},
        {"Left Shift", Key::LeftShift},
        {"Escape", Key::Escape},
        {"Return", Key::Enter},
        {"Keypad Enter", Key::Enter},
        {"F3", Key::F3},
        {"F12", Key::F12},
        {"Up", Key::Up},
        {"Left Ctrl", Key::LeftControl},
        {"Tab", Key::Tab},
    };
    // Every row ends with its key released. Return and Keypad Enter both lead to Key::Enter, so a
    // key left held by the first would keep GetKeyDown from firing for the second.
    for (auto [name, key] : keys) {
        SCOPED_TRACE(name);
        ASSERT_NE(Window::KeyFromName(name), 0);
        EXPECT_EQ(InputBridge::KeyFromCode(Window::KeyFromName(name)), key);
        Frame({KeyEvent(name, true)});
        EXPECT_TRUE(input.GetKeyDown(key));
        Frame();
        EXPECT_TRUE(input.GetKey(key));
        EXPECT_FALSE(input.GetKeyDown(key));
        Frame({KeyEvent(name, false)});
        EXPECT_FALSE(input.GetKey(key));
    }
    // A key can have a name and still have no counterpart in Key. It maps to None, and pressing it
    // must not leave a None entry among the held keys.
    EXPECT_EQ(InputBridge::KeyFromCode(Window::KeyFromName("Pause")), Key::None);
    Frame({KeyEvent("Pause", true)});
    EXPECT_TRUE(input.HeldKeys().empty());
}

TEST_F(Bridge, AControlHeldThroughTwoDevicesStaysHeldUntilBothLetGo)
{
    // Space and the south button are both bound to Jump, so letting go of one must not release the
    // action while the other is down.
    Frame({KeyEvent("Space", true), PadButtonEvent(kSouth, true)});
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    Frame({KeyEvent("Space", false)});
    EXPECT_TRUE(input.GetButton("Jump"));
    Frame({PadButtonEvent(kSouth, false)});
    EXPECT_FALSE(input.GetButton("Jump"));

    // The same button on two pads.
    Frame({PadButtonEvent(kSouth, true, 1), PadButtonEvent(kSouth, true, 2)});
    Frame({PadButtonEvent(kSouth, false, 1)});
    EXPECT_TRUE(input.GetKey(Key::PadA));
    // Pad 1 letting go leaves the shared key held through pad 2, and that must not look like a
    // fresh press.
    EXPECT_FALSE(input.GetKeyDown(Key::PadA));
    Frame({PadButtonEvent(kSouth, false, 2)});
    EXPECT_FALSE(input.GetKey(Key::PadA));
}

TEST_F(Bridge, LosingFocusLetsGoOfKeysMouseButtonsAndPads)
{
    Event press;
    press.type = EventType::MouseButtonDown;
    press.button = int(MouseButton::Left);
    // Covers each kind of held state: a key, a mouse button, a pad button, a trigger and two
    // sticks. The releases may go to another program while the window is out of focus, so the
    // bridge cannot wait for them.
    Frame({KeyEvent("W", true), press, PadButtonEvent(kSouth, true), PadAxisEvent(kRightTrigger, 1),
           PadAxisEvent(kLeftX, 1), PadAxisEvent(kRightY, 1)});
    EXPECT_TRUE(input.GetKey(Key::W));
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_TRUE(input.GetKey(Key::PadA));
    EXPECT_TRUE(input.GetKey(Key::PadRightTrigger));
    Event lost;
    lost.type = EventType::FocusLost;
    Frame({lost});
    EXPECT_TRUE(input.HeldKeys().empty());
    // The sticks were at full deflection and sent no return to centre, so zero here means that
    // their stored positions were dropped too.
    EXPECT_EQ(input.GetAxis("Vertical"), 0);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0);
    EXPECT_EQ(input.GetAxis("Mouse Y"), 0);
    // Back in focus, the trigger pulled again presses again.
    Frame({PadAxisEvent(kRightTrigger, 0.9f)});
    // GetKeyDown needs a change from released to pressed. Had the bridge kept the trigger marked
    // as pulled, 0.9 would count as a continued hold and this would be false.
    EXPECT_TRUE(input.GetKeyDown(Key::PadRightTrigger));
}

TEST_F(Bridge, MouseButtonsWheelAndMotionReachTheirControlsAndEndTouchMode)
{
    // Starts in touch mode, so that the check after the loop shows the mouse events ending it.
    input.SetTouches({Touch{}});
    ASSERT_TRUE(input.TouchMode());
    const std::pair<MouseButton, Key> buttons[] = {{MouseButton::Left, Key::MouseLeft},
                                                   {MouseButton::Right, Key::MouseRight},
                                                   {MouseButton::Middle, Key::MouseMiddle}};
    for (auto [button, key] : buttons) {
        Event down;
        down.type = EventType::MouseButtonDown;
        down.button = int(button);
        down.x = 30;
        down.y = 40;
        Frame({down});
        EXPECT_TRUE(input.GetKeyDown(key));
        EXPECT_EQ(input.MousePosition(), Vec2(30, 40));
        Event up = down;
        up.type = EventType::MouseButtonUp;
        Frame({up});
        EXPECT_FALSE(input.GetKey(key));
    }
    EXPECT_FALSE(input.TouchMode());

    Event move;
    move.type = EventType::MouseMove;
    move.x = 50;
    move.y = 60;
    move.dx = 10;
    move.dy = -4; // the pointer went up
    Event wheel;
    wheel.type = EventType::MouseWheel;
    wheel.dy = 1;
    // Window coordinates grow downwards but Mouse Y grows upwards, so a dy of -4 reads as +4 times
    // the sensitivity. One wheel notch reads as 0.1.
    Frame({move, wheel});
    float sensitivity = input.Bindings().mouseSensitivity;
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 10 * sensitivity);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 4 * sensitivity);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_EQ(input.MousePosition(), Vec2(50, 60));
    Frame();
    // Motion and wheel are amounts for one frame, so a frame without events reads zero.
    EXPECT_EQ(input.GetAxis("Mouse X"), 0);
    EXPECT_EQ(input.GetAxis("Mouse ScrollWheel"), 0);
}

TEST_F(Bridge, TouchesArriveInWindowPixelsWithTheirPhases)
{
    Frame({TouchEvent(EventType::TouchDown, 501, 0.5f, 0.5f),
           TouchEvent(EventType::TouchDown, 502, 0.1f, 0.2f)});
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_TRUE(input.TouchMode());
    // Fingers 501 and 502 become ids 0 and 1 in order of arrival. In the 200 by 100 window, (0.5,
    // 0.5) lands on (100, 50) and (0.1, 0.2) on (20, 20).
    EXPECT_EQ(input.Touches()[0].id, 0);
    EXPECT_EQ(input.Touches()[0].position, Vec2(100, 50));
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(input.Touches()[1].id, 1);
    EXPECT_EQ(input.Touches()[1].position, Vec2(20, 20));

    Frame({TouchEvent(EventType::TouchMove, 501, 0.6f, 0.5f)});
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Moved);
    // A move from 0.5 to 0.6 of a width of 200 is 20 pixels, give or take float rounding.
    EXPECT_NEAR(input.Touches()[0].delta.x, 20, 1e-3);
    // A finger with no event this frame is still listed, as Stationary with a zero delta.
    EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Stationary);
    EXPECT_EQ(input.Touches()[1].delta, Vec2(0));

    Frame({TouchEvent(EventType::TouchUp, 501, 0.6f, 0.5f)});
    // A lifted touch stays listed for one frame as Ended and is gone in the next, so the game gets
    // to see the end.
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
    Frame();
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].id, 1);

    // A new finger takes the lowest free id; a tap within one frame still begins and ends.
    Frame(
        {TouchEvent(EventType::TouchDown, 503, 0.9f, 0.9f), TouchEvent(EventType::TouchUp, 503, 0.9f, 0.9f)});
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_EQ(input.Touches()[0].id, 0);
    // The lift arrived in the same frame as the press but is held back: Began now, Ended in the
    // next frame, gone in the one after. Otherwise a game that looks once per frame would miss the
    // tap's start.
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);
    Frame();
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input.Touches().size(), 1u);
}

TEST_F(Bridge, TouchesBeyondTheLimitAndStrayLiftsAreIgnored)
{
    std::vector<Event> downs;
    for (int i = 0; i < InputBridge::kMaxTouches + 5; ++i)
        downs.push_back(TouchEvent(EventType::TouchDown, 1000 + i, 0.5f, 0.5f));
    // Spells out the steps of Frame, which takes an initializer_list and so cannot be given a
    // vector filled at run time.
    bridge.BeginFrame();
    for (const Event& e : downs)
        bridge.Handle(e);
    bridge.Handle(TouchEvent(EventType::TouchUp, 42, 0.5f, 0.5f)); // never went down
    bridge.EndFrame();
    input.NewFrame(frame++);
    // The five surplus fingers are dropped, and the lift of the unknown finger 42 neither adds a
    // touch nor ends one.
    EXPECT_EQ(int(input.Touches().size()), InputBridge::kMaxTouches);
}

TEST_F(Bridge, GamepadSticksMoveAndLookWithADeadZone)
{
    // Small deflections on both sticks, in both directions, must read as exactly zero, or a worn
    // stick would make the player creep.
    Frame({PadAxisEvent(kLeftX, 0.1f), PadAxisEvent(kLeftY, -0.1f), PadAxisEvent(kRightX, 0.15f)});
    EXPECT_EQ(input.GetAxis("Horizontal"), 0);
    EXPECT_EQ(input.GetAxis("Vertical"), 0);
    EXPECT_EQ(input.GetAxis("Mouse X"), 0);

    // A full turn at full deflection is lookSpeed degrees a second, whatever the frame rate.
    const float fullTurn = GamepadOptions{}.lookSpeed * kFrameSeconds;
    Frame({PadAxisEvent(kLeftX, 0), PadAxisEvent(kLeftY, -1), PadAxisEvent(kRightX, 1),
           PadAxisEvent(kRightY, 0)});
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1) << "pushed up is forward";
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), fullTurn);
    Frame();
    // Stick look is a rate and no new event comes while the stick is held still, so the bridge has
    // to add the turn again in each frame. The check asks for at least the first frame's amount,
    // not for an equal one.
    EXPECT_GE(input.GetAxis("Mouse X"), fullTurn) << "held: every frame";

    // Centres the look stick in a frame of its own, before the other axis is tried.
    Frame({PadAxisEvent(kRightX, 0)});
    Frame({PadAxisEvent(kRightY, -1), PadAxisEvent(kLeftY, 0), PadAxisEvent(kLeftX, -1)});
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), fullTurn) << "pushed up looks up";
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
}

TEST_F(Bridge, GamepadButtonsAndTriggersHoldThePadControlsTheBindingsName)
{
    // A null action marks a pad key for which just the key itself is checked.
    const std::tuple<int, Key, const char*> buttons[] = {
        {kSouth, Key::PadA, "Jump"},        {kEast, Key::PadB, "Interact"},
        {kWest, Key::PadX, "Reload"},       {kLeftStick, Key::PadLeftStick, "Run"},
        {kDpadUp, Key::PadUp, nullptr},     {kDpadDown, Key::PadDown, nullptr},
        {kDpadLeft, Key::PadLeft, nullptr}, {kDpadRight, Key::PadRight, nullptr},
    };
    for (auto [button, key, action] : buttons) {
        SCOPED_TRACE(KeyName(key));
        Frame({PadButtonEvent(button, true)});
        EXPECT_TRUE(input.GetKeyDown(key));
        if (action) {
            EXPECT_TRUE(input.GetButtonDown(action)) << action;
        }
        Frame({PadButtonEvent(button, false)});
        EXPECT_FALSE(input.GetKey(key));
    }
    // Back and Start wait for each other (together they take a screenshot): alone, they count
    // when let go.
    const std::tuple<int, Key, const char*> chordButtons[] = {{kStart, Key::PadStart, "Pause"},
                                                              {kBack, Key::PadBack, "Automap"}};
    for (auto [button, key, action] : chordButtons) {
        SCOPED_TRACE(KeyName(key));
        Frame({PadButtonEvent(button, true)});
        // While Start or Back is down alone its action is withheld, since the other button may
        // still follow. The release then produces a press lasting one frame: GetKeyDown is true in
        // the release frame and the key is up in the next.
        EXPECT_FALSE(input.GetButtonDown(action));
        Frame({PadButtonEvent(button, false)});
        EXPECT_TRUE(input.GetKeyDown(key));
        EXPECT_TRUE(input.GetButtonDown(action)) << action;
        Frame();
        EXPECT_FALSE(input.GetKey(key));
    }
    Frame({PadButtonEvent(kDpadUp, true)});
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1) << "the d-pad walks as the arrows do";
    // The d-pad is let go in the same frame, so anything left in HeldKeys could come only from the
    // guide button or the unknown button 99.
    Frame({PadButtonEvent(kDpadUp, false), PadButtonEvent(kGuide, true), PadButtonEvent(99, true)});
    EXPECT_TRUE(input.HeldKeys().empty()) << "the guide button and unknown buttons do nothing";

    // The shoulders step through the weapons as wheel notches do.
    Frame({PadButtonEvent(kRightShoulder, true)});
    EXPECT_GT(input.GetAxis("Mouse ScrollWheel"), 0) << "the next weapon";
    Frame();
    EXPECT_EQ(input.GetAxis("Mouse ScrollWheel"), 0) << "once per press";
    // The right shoulder is released as the left one goes down. The result is negative, so the
    // release does not add a step of its own that would cancel the left one.
    Frame({PadButtonEvent(kRightShoulder, false), PadButtonEvent(kLeftShoulder, true)});
    EXPECT_LT(input.GetAxis("Mouse ScrollWheel"), 0) << "the previous weapon";

    // Triggers press past half way and let go below 0.3.
    const std::pair<float, bool> pulls[] = {{0.4f, false}, {0.6f, true}, {0.4f, true}, {0.2f, false}};
    for (auto [trigger, action] : {std::pair{kRightTrigger, "Fire1"}, {kLeftTrigger, "Fire2"}}) {
        SCOPED_TRACE(action);
        // The order of the pulls is the point, as 0.4 appears with both outcomes: on the way up it
        // has not yet passed half way, while after 0.6 it is still above 0.3 and stays held. The
        // last pull, 0.2, releases the trigger.
        for (auto [value, held] : pulls) {
            Frame({PadAxisEvent(trigger, value)});
            EXPECT_EQ(input.GetButton(action), held) << "trigger at " << value;
        }
    }
}

TEST_F(Bridge, RemovingAGamepadLetsGoOfWhatItHeldAndLeavesTheOthers)
{
    // Pad 7 holds a button, a stick and a trigger, while pad 3 holds another button and drifts
    // slightly. Each pad's state has to be kept apart for one to be removed without the other.
    Frame({PadButtonEvent(kEast, true), PadAxisEvent(kLeftY, -1), PadAxisEvent(kRightTrigger, 1),
           PadButtonEvent(kSouth, true, 3), PadAxisEvent(kLeftX, 0.1f, 3)});
    EXPECT_TRUE(input.GetButton("Interact"));
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0) << "the other pad's drift stays in its dead zone";
    Event removed;
    removed.type = EventType::GamepadRemoved;
    removed.gamepad = 7;
    // The removal event stands in for the releases: a pad that is pulled out sends none for what
    // it held.
    Frame({removed});
    EXPECT_FALSE(input.GetButton("Interact"));
    EXPECT_FALSE(input.GetButton("Fire1"));
    EXPECT_EQ(input.GetAxis("Vertical"), 0);
    EXPECT_TRUE(input.GetButton("Jump")) << "pad 3 still holds A";
    Frame({PadAxisEvent(kLeftX, 1, 3)});
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);
}

// PadInUse gives the id of the pad last played with, or -1 when there is none.
TEST_F(Bridge, ThePadInUseIsTheOnePlayedWithLastUntilTheKeyboardIsUsed)
{
    EXPECT_EQ(bridge.PadInUse(), -1);
    Frame({PadAxisEvent(kRightX, 0.05f, 3)});
    EXPECT_EQ(bridge.PadInUse(), -1) << "drift inside the dead zone is not play";
    Frame({PadButtonEvent(kSouth, true, 3)});
    EXPECT_EQ(bridge.PadInUse(), 3);
    Frame({PadAxisEvent(kRightTrigger, 1, 7)});
    // The latest input decides, although pad 3 still holds its button.
    EXPECT_EQ(bridge.PadInUse(), 7);
    Frame({KeyEvent("W", true)});
    EXPECT_EQ(bridge.PadInUse(), -1);
    Frame({PadAxisEvent(kLeftY, -1, 3)});
    EXPECT_EQ(bridge.PadInUse(), 3);
    Event removed;
    removed.type = EventType::GamepadRemoved;
    removed.gamepad = 3;
    Frame({removed});
    // Removing the pad in use gives -1 and does not fall back to pad 7, whose trigger is still
    // pulled.
    EXPECT_EQ(bridge.PadInUse(), -1);
}

} // namespace
} // namespace fs
