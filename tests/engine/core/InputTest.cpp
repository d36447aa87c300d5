/*
 * Drives Input one frame at a time and checks what a game reads from it. Raw events from keys,
 * pointer, touch, pads or a script collect between frames; NewFrame turns them into the state that
 * GetKey, GetButton and GetAxis report until the next call, so the tests set events first, call
 * NewFrame and then look. Bindings decide which controls make up a named button or axis. A
 * recorder writes frames down in a form that a script can play back, and Listen takes the next
 * control that goes down for itself, away from the game.
 */
#include "engine/core/Engine.h"
#include "engine/core/JsonDocument.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using namespace fs;

namespace {

// Parses a script that is expected to be valid. A failure is reported with the parser's message
// but does not stop the test, which goes on with whatever was read.
std::shared_ptr<InputScript> Script(const char* text)
{
    auto s = std::make_shared<InputScript>();
    std::string error;
    EXPECT_TRUE(s->Parse(Json::parse(text), &error)) << error;
    return s;
}

TEST(Input, ScriptHoldsGoDownOnTheirFirstFrameAndPressesLastOneFrame)
{
    Input input;
    // Both ends of a range count, so W is down on frames 1, 2 and 3, and "at" means one single
    // frame.
    input.SetScript(
        Script(R"({"frames": [{"from": 1, "to": 3, "hold": ["W", "LeftShift"], "axes": {"Mouse X": 1.5}},
                                          {"at": 2, "press": ["E"]}]})"));
    struct Expect
    {
        bool w, wDown, e, eDown;
        float vertical, mouseX;
    };
    // The position in the table is the frame number. W makes "Vertical" 1 while it is held, but
    // counts as going down on frame 1 alone.
    const Expect frames[] = {
        {false, false, false, false, 0, 0}, {true, true, false, false, 1, 1.5f},
        {true, false, true, true, 1, 1.5f}, {true, false, false, false, 1, 1.5f},
        {false, false, false, false, 0, 0},
    };
    for (std::uint64_t f = 0; f < 5; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        input.NewFrame(f);
        EXPECT_EQ(input.GetKey(Key::W), frames[f].w);
        EXPECT_EQ(input.GetKeyDown(Key::W), frames[f].wDown);
        EXPECT_EQ(input.GetKey(Key::E), frames[f].e);
        EXPECT_EQ(input.GetKeyDown(Key::E), frames[f].eDown);
        EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), frames[f].vertical);
        EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), frames[f].mouseX);
    }
    // The loop ended on frame 4, so that is the frame being asked about.
    EXPECT_TRUE(input.GetKeyUp(Key::W)) << "released on frame 4";
}

TEST(Input, MalformedScriptsAreRefusedWithTheEntryNamed)
{
    // One fault each: a range that runs backwards, a control that does not exist, "at" together
    // with a range, a negative frame, an axis value that is text, and a file without "frames".
    const char* bad[] = {
        R"({"frames": [{"from": 3, "to": 1, "hold": ["W"]}]})",
        R"({"frames": [{"at": 1, "hold": ["Warp"]}]})",
        R"({"frames": [{"at": 1, "from": 2, "to": 4}]})",
        R"({"frames": [{"at": -1}]})",
        R"({"frames": [{"at": 1, "axes": {"Mouse X": "fast"}}]})",
        R"({"steps": []})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(Json::parse(text), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Input, ScriptFilesAreCheckedOnLoadWithFileAndLine)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* expect;
    };
    // The newlines inside the texts decide the lines expected. 1e308 fits a double and fails on
    // the axis range, while 1e309 is past the largest double and fails while the number is read;
    // column 43 is where that number begins.
    const Case cases[] = {
        {"a range to the largest 64-bit integer",
         "{\"frames\": [\n {\"from\": 0, \"to\": 9223372036854775807}]}",
         "script.json: line 2: frames[0]: \"from\" and \"to\" must be a frame number from 0 to 100000000"},
        {"an unknown axis", "{\"frames\": [\n {\"at\": 1,\n  \"axes\": {\"Mouse Z\": 1}}]}",
         "script.json: line 3: frames[0].axes: unknown axis \"Mouse Z\""},
        {"an axis beyond any stick or mouse", "{\"frames\": [{\"at\": 1, \"axes\": {\"Mouse X\": 1e308}}]}",
         "frames[0].axes.Mouse X: expected a number from -1000 to 1000"},
        {"an axis beyond a double", "{\"frames\": [{\"at\": 1, \"axes\": {\"Mouse X\": 1e309}}]}",
         "script.json: line 1, column 43: number overflow"},
        {"an unknown control", "{\"frames\": [\n\n {\"at\": 1, \"press\": [\"Q1\"]}]}",
         "script.json: line 3: frames[0].press: unknown control \"Q1\""},
        {"an unknown top-level key", "{\"frames\": [],\n \"speed\": 2}",
         "script.json: line 2: unknown key \"speed\""},
        {"a range with one end", "{\"frames\": [{\"from\": 1, \"hold\": [\"W\"]}]}", "give both"},
        {"nesting without end", std::string(100000, '['), "nested deeper than 128 levels"},
    };
    const std::string path = std::filesystem::temp_directory_path() / "script.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before LoadFile opens the file. Each case overwrites the one before.
        std::ofstream(path) << c.text;
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.LoadFile(path, &error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        // A refused file leaves no frames behind in the script.
        EXPECT_EQ(s.LastFrame(), 0u);
    }
    std::filesystem::remove(path);
}

TEST(Input, OverlappingEntriesPlayAsTheFileOrdersThemWhicheverFrameTheyBeginOn)
{
    // Later entries win an axis where they overlap; a hold that began earlier but comes later in
    // the file still wins over one that began later.
    auto s = Script(R"({"frames": [{"from": 5, "to": 9, "axes": {"Mouse X": 1}, "hold": ["A"]},
                                   {"from": 0, "to": 20, "axes": {"Mouse X": 2}, "hold": ["B"]},
                                   {"at": 7, "press": ["C"], "axes": {"Mouse Y": 3}}]})");
    struct Expect
    {
        std::uint64_t frame;
        float mouseX;
        // Compared as a list, so the order counts as well as the keys.
        std::vector<Key> held;
    };
    // Frame 6 is asked for after frame 21 on purpose: At must answer for any frame, whatever was
    // asked before. On frame 5 both ranges set "Mouse X", and the second entry's 2 wins over the 1
    // that began later.
    const Expect frames[] = {
        {0, 2, {Key::B}}, {5, 2, {Key::A, Key::B}}, {7, 2, {Key::A, Key::B, Key::C}}, {10, 2, {Key::B}},
        {21, 0, {}},      {6, 2, {Key::A, Key::B}}};
    for (const Expect& e : frames) {
        SCOPED_TRACE(e.frame);
        InputScript::Frame f = s->At(e.frame);
        EXPECT_EQ(f.held, e.held);
        // Looks before it reads, because [] on a map would add a missing axis. An axis that no
        // entry sets counts as 0.
        EXPECT_FLOAT_EQ(f.axes.count("Mouse X") ? f.axes["Mouse X"] : 0, e.mouseX);
    }
    // The highest frame of all entries, from the second one; the last entry ends on frame 7.
    EXPECT_EQ(s->LastFrame(), 20u);
}

TEST(Input, KeysAndPointerMakeTheNamedAxes)
{
    Input input;
    input.Hold(Key::D);
    input.Hold(Key::S);
    // Pointer coordinates grow downwards, so -4 is a move up and gives a positive "Mouse Y".
    input.AddPointerDelta({10, -4});
    input.AddWheel(1);
    input.NewFrame(0);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -1);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 10 * input.Bindings().mouseSensitivity);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 4 * input.Bindings().mouseSensitivity)
        << "moving the pointer up is positive";
    // One step of the wheel is 0.1 on the axis.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.1f);
    // Nothing is added before this frame: pointer and wheel go back to 0, while a key stays held
    // until Release.
    input.NewFrame(1);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0) << "pointer motion counts for one frame";
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0);
    EXPECT_FALSE(input.GetKeyDown(Key::D));
    EXPECT_TRUE(input.GetKey(Key::D));
    input.Release(Key::D);
    input.Hold(Key::Space);
    input.NewFrame(2);
    EXPECT_TRUE(input.GetKeyUp(Key::D));
    EXPECT_TRUE(input.GetButton("Jump"));
    EXPECT_TRUE(input.GetButtonDown("Jump"));
}

TEST(Input, TouchControlsFeedTheSameNames)
{
    Input input;
    input.SetVirtualKey(Key::E, true);
    input.SetVirtualAxis("Horizontal", -0.5f);
    input.AddVirtualLook({2, 0});
    input.NewFrame(0);
    EXPECT_TRUE(input.GetKeyDown(Key::E));
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.5f);
    // The touch look reaches the axis as it is. The mouse sensitivity, 0.15 by default, would have
    // made 0.3 of it.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 2);
}

TEST(Input, ARecordingPlaysBackTheSameFrames)
{
    Input live;
    InputRecorder recorder;
    live.SetRecorder(&recorder);
    // What the live run showed on each frame, held keys and "Mouse X", to compare with the replay.
    std::vector<std::pair<std::vector<Key>, float>> seen;
    for (std::uint64_t f = 0; f < 12; ++f) {
        // W is held on frames 2 to 7 and LeftShift from 5 to the end, so the recording has holds
        // that overlap and one that is still open when it stops.
        if (f == 2)
            live.Hold(Key::W);
        if (f == 5)
            live.Hold(Key::LeftShift);
        if (f == 8)
            live.Release(Key::W);
        // Motion on every third frame makes the recording switch between frames with and without
        // an axis value.
        if (f % 3 == 0)
            live.AddPointerDelta({3, 0});
        live.NewFrame(f);
        seen.push_back({live.HeldKeys(), live.GetAxis("Mouse X")});
    }
    std::string error;
    auto script = std::make_shared<InputScript>();
    ASSERT_TRUE(script->Parse(recorder.ToJson(), &error)) << error;
    // A second Input with no events of its own, so everything it reports comes from the script.
    Input replay;
    replay.SetScript(script);
    for (std::uint64_t f = 0; f < 12; ++f) {
        replay.NewFrame(f);
        EXPECT_EQ(replay.HeldKeys(), seen[f].first) << "frame " << f;
        EXPECT_FLOAT_EQ(replay.GetAxis("Mouse X"), seen[f].second) << "frame " << f;
    }
}

TEST(Input, BindingsFileOverridesDefaults)
{
    // Parse changes the object it is called on, so what the file leaves out keeps its default.
    // Here that is everything but "Vertical" and the mouse.
    InputBindings b = InputBindings::Defaults();
    std::string error;
    ASSERT_TRUE(b.Parse(Json::parse(R"({"axes": {"Vertical": {"positive": ["Z"], "negative": ["S"]}},
                                         "mouse": {"sensitivity": 0.5, "invertY": true}})"),
                        &error))
        << error;
    Input input;
    input.SetBindings(b);
    input.Hold(Key::Z);
    input.AddPointerDelta({0, -2});
    input.NewFrame(0);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
    // Up by 2 pixels at 0.5 is 1, and invertY turns it into -1.
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1);
    EXPECT_FALSE(b.Parse(Json::parse(R"({"buttons": {"Jump": ["Nope"]}})"), &error));
}

TEST(Input, TheShippedBindingsFileIsTheBuiltInDefaults)
{
    // A control named in one place and not the other would behave differently with and without
    // the content folder.
    std::ifstream file(std::string(FLATSHOT_SOURCE_DIR) + "/content/config/input.json");
    ASSERT_TRUE(file);
    // Emptied first, since Parse keeps what a file does not mention: with the defaults in place,
    // an entry missing from the file would go unnoticed.
    InputBindings none;
    none.axes.clear();
    none.buttons.clear();
    std::string error;
    ASSERT_TRUE(none.Parse(Json::parse(file), &error)) << error;
    const InputBindings defaults = InputBindings::Defaults();
    EXPECT_EQ(none.buttons, defaults.buttons);
    // Stops the test on a different count, so an extra axis in the file is caught too; the loop
    // below goes through the defaults alone.
    ASSERT_EQ(none.axes.size(), defaults.axes.size());
    for (auto& [name, axis] : defaults.axes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(none.axes[name].positive, axis.positive);
        EXPECT_EQ(none.axes[name].negative, axis.negative);
    }
}

TEST(Input, GamepadControlsHaveNamesForBindingsAndScripts)
{
    // Walks the enum by number, so the pad controls must stay next to each other, from PadA to
    // PadRightTrigger. A control added outside that range would not be tested.
    for (int i = int(Key::PadA); i <= int(Key::PadRightTrigger); ++i) {
        const Key key = static_cast<Key>(i);
        SCOPED_TRACE(KeyName(key));
        EXPECT_TRUE(IsPadKey(key));
        EXPECT_EQ(KeyFromName(KeyName(key)), key);
    }
    EXPECT_FALSE(IsPadKey(Key::MouseMiddle));
    // A script can press a pad's buttons; the shoulders turn the weapons once per press.
    Input input;
    input.SetScript(
        Script(R"({"frames": [{"from": 0, "to": 2, "hold": ["PadRightTrigger", "PadRightShoulder"]},
                                          {"at": 3, "press": ["PadLeftShoulder"]}]})"));
    // The right shoulder is held for frames 0 to 2 but gives one notch, on frame 0. The left one
    // gives a notch the other way on frame 3.
    const float wheel[] = {Input::kButtonNotch, 0, 0, -Input::kButtonNotch, 0};
    for (std::uint64_t f = 0; f < 5; ++f) {
        input.NewFrame(f, 0.02f);
        // The trigger is a plain held button: "Fire1" is on for all three frames of the hold.
        EXPECT_EQ(input.GetButton("Fire1"), f < 3) << "frame " << f;
        EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), wheel[f]) << "frame " << f;
    }
}

TEST(Input, RumbleReachesThePlatformOnlyWhileItIsOn)
{
    Input input;
    std::vector<std::array<float, 3>> asked;
    input.Rumble(1, 1, 1); // no one listening yet: nothing to do, no crash
    input.onRumble = [&](float low, float high, float seconds) { asked.push_back({low, high, seconds}); };
    input.Rumble(0.5f, 0.25f, 0.2f);
    // Arrives as 1, 0 and 10.
    input.Rumble(7, -1, 100);                // strengths to 0..1, at most 10 seconds
    input.Rumble(std::nanf(""), 0.5f, 0.1f); // a NaN motor stays still
    input.Rumble(1, 1, 0);                   // no time: no request
    input.Rumble(1, 1, std::numeric_limits<float>::infinity());
    // Of the five requests made since the callback was set, the one with no time and the one with
    // endless time are dropped; an infinite length is not cut to 10 seconds.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], (std::array<float, 3>{0.5f, 0.25f, 0.2f}));
    EXPECT_EQ(asked[1], (std::array<float, 3>{1, 0, 10}));
    EXPECT_EQ(asked[2], (std::array<float, 3>{0, 0.5f, 0.1f}));

    GamepadOptions off;
    off.rumble = false;
    input.SetGamepadOptions(off);
    input.Rumble(1, 1, 1);
    EXPECT_EQ(asked.size(), 3u);
}

TEST(Input, SticksOfSeveralPadsAddUpAndTheLookTurnsByTime)
{
    Input input;
    // The first stick moves and the second looks. With the default dead zone of 0.2, a push of 0.6
    // counts as (0.6 - 0.2) / 0.8 = 0.5, so the first two pads together make 1.
    input.SetPadSticks(1, {0.6f, 0}, {0, 0});
    input.SetPadSticks(2, {0.6f, 0}, {1, 0});
    input.SetPadSticks(3, {0, 0.15f}, {0.1f, 0}); // a third pad drifting inside the dead zone
    input.NewFrame(0, 0.05f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1) << "half and half, within -1..1";
    EXPECT_EQ(input.GetAxis("Vertical"), 0);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), input.Gamepad().lookSpeed * 0.05f);
    input.Hold(Key::A);
    // Pad 1 was set once and still counts as pushed. Its 0.5 and the -1 of the A key make -0.5,
    // and the look stops because pad 2 was the one turning it.
    input.RemovePad(2);
    input.NewFrame(1, 0.05f);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.5f) << "the key and the remaining pad";
    EXPECT_EQ(input.GetAxis("Mouse X"), 0);
    // Lets go of the stick of pad 1 as well as the A key, otherwise 0.5 would remain.
    input.ReleaseAll();
    input.NewFrame(2, 0.05f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0);
}

TEST(Input, ListeningHearsTheNextControlThatGoesDownAndHidesItUntilLetGo)
{
    Input input;
    InputBindings b = InputBindings::Defaults();
    b.buttons["Fire1"] = {Key::F};
    input.SetBindings(b);
    // The order matters: Enter has to be down in a frame before Listen is called, or it would be
    // the first control to go down afterwards.
    input.Hold(Key::Enter); // the key that chose the row is held already: not heard
    input.NewFrame(0);
    input.Listen();
    input.NewFrame(1);
    EXPECT_FALSE(input.TakeHeard());
    EXPECT_TRUE(input.Listening());

    input.Hold(Key::F);
    input.NewFrame(2);
    EXPECT_EQ(input.TakeHeard(), Key::F);
    EXPECT_FALSE(input.TakeHeard()) << "heard once";
    EXPECT_FALSE(input.Listening());
    EXPECT_TRUE(input.GetKey(Key::Enter));
    // The checks come before NewFrame, so the first round still looks at frame 2, the one on which
    // F was heard, and the second at frame 3.
    for (std::uint64_t frame = 3; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_FALSE(input.GetKey(Key::F));
        EXPECT_FALSE(input.GetButton("Fire1")) << "the key just bound does not fire while held";
        input.NewFrame(frame);
    }
    input.Release(Key::F);
    // The release gets a frame of its own, so the Hold after it is a new press.
    input.NewFrame(5);
    input.Hold(Key::F);
    input.NewFrame(6);
    EXPECT_TRUE(input.GetButtonDown("Fire1")) << "pressed again, it is the game's";
}

TEST(Input, ListeningForSomeControlsLeavesTheOthersToTheGame)
{
    Input input;
    // The function picks the controls that may be heard. W is refused by it, so it goes to the
    // game and listening goes on.
    input.Listen([](Key k) { return k == Key::Escape || k == Key::MouseRight; });
    input.Hold(Key::W);
    input.NewFrame(0);
    EXPECT_FALSE(input.TakeHeard());
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1) << "W is not taken: the game still walks";
    input.Hold(Key::Escape);
    input.NewFrame(1);
    EXPECT_EQ(input.TakeHeard(), Key::Escape);
    // A control that is heard is hidden from the game on that same frame.
    EXPECT_FALSE(input.GetKeyDown(Key::Escape)) << "the Escape that cancels closes no menu";
}

TEST(Input, AControlHeardUnderAScriptIsRecordedSoTheRecordingRebindsAgain)
{
    Input input;
    InputRecorder recorder;
    input.SetScript(Script(R"({"frames": [{"at": 2, "press": ["G"]}]})"));
    input.SetRecorder(&recorder);
    input.Listen();
    for (std::uint64_t f = 0; f < 4; ++f) {
        input.NewFrame(f);
        // True on frame 2 as well, where the script presses G: the listener has it and the game
        // does not.
        EXPECT_FALSE(input.GetKey(Key::G)) << "frame " << f;
    }
    // Heard on frame 2 and asked for after frame 3: the result waits until it is taken.
    EXPECT_EQ(input.TakeHeard(), Key::G);
    const Json frames = recorder.ToJson()["frames"];
    // The recording holds what was pressed, not what the game was shown. Without G in it, a replay
    // would have nothing to hear and the binding would not change.
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]["from"], 2);
    EXPECT_EQ(frames[0]["hold"], Json::array({"G"}));
}

TEST(Input, MouseSensitivityAndInversionScaleTheLook)
{
    struct Case
    {
        const char* name;
        float sensitivity;
        bool invert, fileInvert;
        float mouseX, mouseY; // degrees for 10 pixels right and 4 pixels up, at 0.15 degrees a pixel
    };
    // At 0.15 degrees a pixel, 10 pixels make 1.5 and 4 pixels make 0.6, each times the
    // sensitivity. A sensitivity of 50 gives 15 degrees, ten times the default, so it is cut to
    // 10.
    const Case cases[] = {
        {"the defaults", 1, false, false, 1.5f, 0.6f},
        {"twice as fast", 2, false, false, 3, 1.2f},
        {"the slowest", 0.1f, false, false, 0.15f, 0.06f},
        {"inverted", 1, true, false, 1.5f, -0.6f},
        {"inverted in the file too: back to normal", 1, true, true, 1.5f, 0.6f},
        {"beyond the slider: the fastest", 50, false, false, 15, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input input;
        InputBindings b = InputBindings::Defaults();
        // The file and the player's option each turn the axis round, so both together cancel out.
        b.invertY = c.fileInvert;
        input.SetBindings(b);
        MouseLook look;
        look.sensitivity = c.sensitivity;
        look.invertY = c.invert;
        input.SetMouseLook(look);
        input.AddPointerDelta({10, -4});
        input.NewFrame(0);
        EXPECT_NEAR(input.GetAxis("Mouse X"), c.mouseX, 1e-5f);
        EXPECT_NEAR(input.GetAxis("Mouse Y"), c.mouseY, 1e-5f);
    }
}

TEST(Input, SmoothingAveragesEachFrameWithTheOneBefore)
{
    Input input;
    MouseLook look;
    look.smoothing = true;
    input.SetMouseLook(look);
    const float perPixel = InputBindings::Defaults().mouseSensitivity;
    // Frame 0 averages 20 with the nothing before it and gives 10, frame 1 averages 0 with 20 and
    // gives 10 again, and frame 2 gives 0. The motion is spread over two frames, but its sum stays
    // 20 pixels.
    const float moved[] = {20, 0, 0};
    const float seen[] = {10, 10, 0};
    for (int f = 0; f < 3; ++f) {
        input.AddPointerDelta({moved[f], 0});
        input.NewFrame(f);
        EXPECT_NEAR(input.GetAxis("Mouse X"), seen[f] * perPixel, 1e-5f) << "frame " << f;
    }
}

// A gamepad's Back and Start together take a screenshot and do nothing else; alone they are
// the automap and the pause, counted when let go or once held kChordWait. Frames are 1/64 s,
// so the wait is exactly 16 frames.
TEST(Input, BackAndStartTogetherTakeAScreenshotOnlyAndAloneTheyKeepTheirOwnButtons)
{
    // A power of two, so that adding up frames is exact in a float: sixteen of them make 0.25 s
    // with no rounding that could move the result by a frame.
    constexpr float kFrame = 1.0f / 64;
    struct Hold
    {
        Key key;
        int from, to; ///< frames, inclusive
    };
    struct Case
    {
        const char* name;
        // The same key may appear more than once, for a control that is let go and pressed again.
        std::vector<Hold> holds;
        std::vector<int> automap, pause, screenshot; ///< the frames each goes down on
    };
    // A tap counts on the first frame the control is up: held 1 to 4, it pauses on 5. A long hold
    // counts 16 frames after it went down: 1 + 16 = 17. The screenshot comes with the later of the
    // two, and a control used for it is spent: Back held until frame 30 shows no map, though that
    // is well past the wait.
    const Case cases[] = {
        {"Start tapped alone pauses on the frame it is let go", {{Key::PadStart, 1, 4}}, {}, {5}, {}},
        {"Start held alone pauses once it has waited", {{Key::PadStart, 1, 40}}, {}, {17}, {}},
        {"Back tapped alone shows the map", {{Key::PadBack, 3, 3}}, {4}, {}, {}},
        {"Start, then Back", {{Key::PadStart, 1, 20}, {Key::PadBack, 5, 20}}, {}, {}, {5}},
        {"Back, then Start", {{Key::PadBack, 1, 20}, {Key::PadStart, 3, 20}}, {}, {}, {3}},
        {"both on one frame, Start let go first and pressed again",
         {{Key::PadBack, 1, 30}, {Key::PadStart, 1, 10}, {Key::PadStart, 20, 25}},
         {},
         {},
         {1, 20}},
        {"Back held past the wait shows the map; Start then adds only a screenshot",
         {{Key::PadBack, 1, 40}, {Key::PadStart, 25, 30}},
         {17},
         {},
         {25}},
        {"the keyboard's Escape, Tab and F12 count on their frame",
         {{Key::Escape, 3, 3}, {Key::Tab, 5, 8}, {Key::F12, 7, 7}},
         {5},
         {3},
         {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input input;
        std::vector<int> automap, pause, screenshot;
        // Fifty frames run past the longest hold, which ends on 40, so a button that wrongly fires
        // on release would still be seen.
        for (int f = 0; f < 50; ++f) {
            for (Key k : {Key::PadBack, Key::PadStart, Key::Escape, Key::Tab, Key::F12}) {
                bool held = false;
                for (const Hold& h : c.holds)
                    held = held || (h.key == k && f >= h.from && f <= h.to);
                // Hold is called again on every frame of a hold. That is not a new press: Tab,
                // held from 5 to 8, shows the map on frame 5 alone.
                held ? input.Hold(k) : input.Release(k);
            }
            input.NewFrame(static_cast<std::uint64_t>(f), kFrame);
            if (input.GetButtonDown("Automap"))
                automap.push_back(f);
            if (input.GetButtonDown("Pause"))
                pause.push_back(f);
            if (input.GetButtonDown("Screenshot"))
                screenshot.push_back(f);
        }
        EXPECT_EQ(automap, c.automap);
        EXPECT_EQ(pause, c.pause);
        EXPECT_EQ(screenshot, c.screenshot);
    }
}

TEST(Input, AStartWaitingForBackIsDroppedWhenTheWindowLetsGoOfEverything)
{
    Input input;
    input.Hold(Key::PadStart);
    input.NewFrame(0, 0.01f);
    input.ReleaseAll(); // the window lost the focus
    // 39 frames of 0.01 s are 0.39 s, longer than the wait of 0.25 s, so neither the release nor
    // the end of the wait may bring up the pause.
    for (std::uint64_t f = 1; f < 40; ++f) {
        input.NewFrame(f, 0.01f);
        EXPECT_FALSE(input.GetButtonDown("Pause")) << "frame " << f;
    }
}

TEST(Input, ListeningHearsBackAndStartOnTheFrameTheyGoDown)
{
    // Binding a pad button must not wait for the chord.
    Input input;
    // Limits listening to the pad, as a row for pad bindings needs.
    input.Listen(IsPadKey);
    input.Hold(Key::PadStart);
    input.NewFrame(0, 0.01f);
    EXPECT_EQ(input.TakeHeard(), Key::PadStart);
    input.Release(Key::PadStart);
    input.NewFrame(1, 0.01f);
    // On this frame the button is up again, which for a Start pressed alone would count as a tap
    // and pause.
    EXPECT_FALSE(input.GetButtonDown("Pause")) << "the press heard is not also the pause";
}

TEST(InputBindings, WrittenBindingsReadBackWholeAndOtherVersionsAreRefused)
{
    InputBindings b = InputBindings::Defaults();
    b.buttons["Fire1"] = {Key::F};
    // An empty list has to be written out: `read` starts from the defaults, so a "Jump" left out
    // of the file would come back with its default keys.
    b.buttons["Jump"] = {}; // unbound stays unbound
    b.axes["Vertical"].positive = {Key::I};
    b.mouseSensitivity = 0.25f;
    const Json written = b.ToJson();
    EXPECT_EQ(written["version"], InputBindings::kFileVersion);

    InputBindings read = InputBindings::Defaults();
    std::string error;
    ASSERT_TRUE(read.Parse(written, &error)) << error;
    EXPECT_EQ(read.buttons, b.buttons);
    EXPECT_EQ(read.axes.at("Vertical").positive, std::vector<Key>{Key::I});
    // The side of the axis that was not changed has to survive the trip too.
    EXPECT_EQ(read.axes.at("Vertical").negative, b.axes.at("Vertical").negative);
    EXPECT_FLOAT_EQ(read.mouseSensitivity, 0.25f);

    // A lower number, a higher one, and a number written as text. Each file also holds a valid
    // binding for "Fire1", so the last check can tell whether the version is judged before
    // anything is taken over.
    for (const char* version : {"1", "3", "\"2\""}) {
        SCOPED_TRACE(version);
        InputBindings other = InputBindings::Defaults();
        EXPECT_FALSE(other.Parse(
            Json::parse(std::string(R"({"version": )") + version + R"(, "buttons": {"Fire1": ["F"]}})"),
            &error));
        EXPECT_NE(error.find("is not one this game reads"), std::string::npos) << error;
        EXPECT_EQ(other.buttons.at("Fire1"), InputBindings::Defaults().buttons.at("Fire1"))
            << "nothing taken from it";
    }
}

} // namespace
