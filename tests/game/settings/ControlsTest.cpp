// The Controls page: binding an action to the next control pressed, taking it from the action
// that had it, Escape cancelling, Reset to defaults, the player's input.json written each time
// and the change applied at once; and the mouse choices kept in the preferences.

#include "SettingsFixture.h"

#include "engine/core/BindingsFile.h"
#include "engine/core/JsonDocument.h"
#include "engine/platform/PreferencesService.h"
#include "engine/ui/UI.h"
#include "game/settings/ControlBindings.h"
#include "game/settings/ControlsMenu.h"
#include "game/settings/MouseSettings.h"
#include "game/settings/RebindRow.h"
#include "game/ui/ClosableScreen.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <set>

using namespace fs;
using namespace fs::test;

namespace {

// The device defaults to the keyboard and mouse column, so a bare Keys(b, "Jump") leaves the pad
// button out. Checks on the pad column have to ask for it by name.
std::vector<Key> Keys(const InputBindings& b, const std::string& action,
                      ControlDevice device = ControlDevice::KeyboardMouse)
{
    return BoundControls(b, action, device);
}

TEST(ControlBindings, BindingAControlTakesItFromTheActionThatHadIt)
{
    // The outcome of one BindControl call on default bindings. An empty clash means nobody held
    // the key. The loser is looked at even then, so the free-key row also proves that Jump keeps
    // Space.
    struct Case
    {
        const char* name;
        const char* action;
        Key key;
        std::optional<ControlClash> clash;
        const char* loser;
        std::vector<Key> loserKeeps;
    };
    // "Vertical+" starts with W and Up. Giving Up to Fire1 leaves it W, so the clash is reported
    // with unbound false. Jump has Space alone, so losing it leaves an empty list and unbound is
    // true.
    const Case cases[] = {
        {"a free key", "Fire1", Key::F, std::nullopt, "Jump", {Key::Space}},
        {"the only key of another action", "Fire1", Key::Space, ControlClash{"Jump", true}, "Jump", {}},
        {"one of two keys of another action",
         "Fire1",
         Key::Up,
         ControlClash{"Vertical+", false},
         "Vertical+",
         {Key::W}},
        {"an axis side takes from a button",
         "Horizontal-",
         Key::E,
         ControlClash{"Interact", true},
         "Interact",
         {}},
        {"a weapon slot's key", "Reload", Key::Num3, ControlClash{"Weapon3", true}, "Weapon3", {}},
    };
    // The gamepad column: a pad button replaces the action's pad binding only, and takes the
    // button from another action's pad binding (its keys stay).
    {
        // By default Reload has R and PadX. Giving PadX to Jump empties Reload's pad list while R
        // stays, and unbound is still true: it is judged per device, not over both columns
        // together.
        InputBindings b = InputBindings::Defaults();
        std::optional<ControlClash> clash = BindControl(b, "Jump", Key::PadX);
        ASSERT_TRUE(clash);
        EXPECT_EQ(clash->action, "Reload");
        EXPECT_TRUE(clash->unbound) << "no pad button left for it";
        EXPECT_EQ(Keys(b, "Jump", ControlDevice::Gamepad), std::vector<Key>{Key::PadX});
        EXPECT_EQ(Keys(b, "Jump"), std::vector<Key>{Key::Space});
        EXPECT_EQ(Keys(b, "Reload"), std::vector<Key>{Key::R});
        EXPECT_TRUE(Keys(b, "Reload", ControlDevice::Gamepad).empty());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh defaults, since BindControl changes the bindings it is
        // given. Otherwise Space, taken by the second case, would be missing from Jump in whatever
        // ran after it.
        InputBindings b = InputBindings::Defaults();
        std::optional<ControlClash> clash = BindControl(b, c.action, c.key);
        // This has to be an ASSERT: the lines below read c.clash whenever clash is set, which is
        // valid only if both are set or both are empty.
        ASSERT_EQ(clash.has_value(), c.clash.has_value());
        if (clash) {
            EXPECT_EQ(clash->action, c.clash->action);
            EXPECT_EQ(clash->unbound, c.clash->unbound);
        }
        // Binding replaces the action's controls in that column instead of adding to them, so the
        // list must hold exactly one key.
        EXPECT_EQ(Keys(b, c.action), std::vector<Key>{c.key}) << "the new control alone";
        EXPECT_EQ(Keys(b, c.loser), c.loserKeeps);
    }

    // Menu keys are not actions of the page: Enter still submits when bound to Fire.
    InputBindings b = InputBindings::Defaults();
    // An empty optional converts to false, so this says that no clash was reported, not that the
    // binding failed.
    EXPECT_FALSE(BindControl(b, "Fire1", Key::Enter));
    EXPECT_EQ(b.buttons.at("Submit"), InputBindings::Defaults().buttons.at("Submit"));
}

TEST(ControlBindings, EveryActionOfThePageIsBoundByDefaultExceptKeyboardTurning)
{
    const InputBindings b = InputBindings::Defaults();
    // Filled across all the actions checked. insert() returns false in its second member when the
    // key is already there, which is how a key shared by two actions shows up.
    std::set<Key> seen;
    for (const ControlAction& a : ControlActions()) {
        SCOPED_TRACE(a.id);
        const std::vector<Key> keys = Keys(b, a.id);
        // The actions skipped here miss both checks: they may have no key, and a key they do have
        // is not entered in seen.
        if (a.id == "Turn-" || a.id == "Turn+" || a.id == "Automap" || a.id == "NextWeapon" ||
            a.id == "PreviousWeapon") {
            continue; // keyboard turning is chosen by the player; the map and the wheel come elsewhere
        }
        EXPECT_FALSE(keys.empty());
        for (Key k : keys)
            EXPECT_TRUE(seen.insert(k).second) << KeyName(k) << " is bound twice";
    }
}

TEST(ControlBindings, ControlsReadAsPrintedOnTheKeyboard)
{
    // An empty translationKey goes with names that are plain key legends. The mouse button is
    // described in words, so it carries a key into the translation table besides its English text.
    struct Case
    {
        Key key;
        const char* text;
        const char* translationKey;
    };
    const Case cases[] = {{Key::LeftShift, "Left Shift", ""},
                          {Key::F12, "F12", ""},
                          {Key::Num7, "7", ""},
                          {Key::MouseRight, "Right mouse button", "controls.mouse_right"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(KeyName(c.key));
        EXPECT_EQ(ControlDisplayName(c.key).text, c.text);
        EXPECT_EQ(ControlDisplayName(c.key).translationKey, c.translationKey);
    }
}

// The page: its menu, a row for Fire and one for Jump, and a closable screen as in the game.
class ControlsPage : public SettingsFixture
{
protected:
    // The message and the rows' texts are connected before Create(), and one frame is run after
    // it, so each test starts from a page that already shows the current bindings.
    ControlsPage()
    {
        page = Make("Controls");
        Add<ClosableScreen>(page);
        menu = Add<ControlsMenu>(page);
        GameObject* m = Make("Message", page);
        message = m->AddComponent<Text>();
        menu->message = Ref<Text>(message);
        fire = Row("Fire1");
        jump = Row("Jump");
        Create();
        Step();
    }
    // Only the keyboard text is connected. What happens to pad bindings is therefore checked
    // through the input, the file or the menu, not through a row's text.
    RebindRow* Row(const std::string& action)
    {
        GameObject* o = Make(action, page);
        auto* row = o->AddComponent<RebindRow>();
        row->action = action;
        row->keyboardText = Ref<Text>(Make("Keyboard", o)->AddComponent<Text>());
        return row;
    }
    // Press and release each get a frame of their own. The key is up again when this returns, so a
    // second Tap of the same key counts as a new press, as the Escape test needs.
    void Tap(Key key)
    {
        In().Hold(key);
        Step();
        In().Release(key);
        Step();
    }
    // Reads the file back into bindings that start as the built-in defaults. It expects the file
    // to exist and be readable, so call it only after something has been saved; a test of "nothing
    // written" checks for the file itself.
    InputBindings Stored() const
    {
        InputBindings b = InputBindings::Defaults();
        EXPECT_EQ(BindingsFile::Read(dir + "/input.json", "input.json", b, false),
                  BindingsFile::ReadResult::Read);
        return b;
    }

    GameObject* page = nullptr;
    ControlsMenu* menu = nullptr;
    Text* message = nullptr;
    RebindRow* fire = nullptr;
    RebindRow* jump = nullptr;
};

TEST_F(ControlsPage, ARebindingIsShownWrittenAndAppliedAtOnce)
{
    EXPECT_EQ(fire->keyboardText.Get()->text, "Left mouse button");
    fire->ListenKeyboard();
    Step();
    EXPECT_EQ(fire->keyboardText.Get()->text, "...");
    // Only the action's name is looked for, so the prompt can be reworded without breaking the
    // test.
    EXPECT_NE(message->text.find("Fire"), std::string::npos) << message->text;
    Tap(Key::F);
    EXPECT_EQ(fire->keyboardText.Get()->text, "F");
    EXPECT_EQ(message->text, "Fire: F");
    EXPECT_EQ(Keys(In().Bindings(), "Fire1"), std::vector<Key>{Key::F});
    EXPECT_EQ(Keys(Stored(), "Fire1"), std::vector<Key>{Key::F});
    EXPECT_EQ(Keys(Stored(), "Fire1", ControlDevice::Gamepad), std::vector<Key>{Key::PadRightTrigger})
        << "the gamepad binding stays";
    // Tap has already released F, so this is a new press. GetButtonDown is asked in the frame of
    // that press, right after the step.
    In().Hold(Key::F);
    Step();
    EXPECT_TRUE(In().GetButtonDown("Fire1")) << "F fires now";
    In().Release(Key::F);
    // F is let go in the same step as the mouse button goes down, so if Fire1 were still held
    // here, only the mouse button could be the cause.
    In().Hold(Key::MouseLeft);
    Step();
    EXPECT_FALSE(In().GetButton("Fire1")) << "the mouse button no longer does";
}

TEST_F(ControlsPage, AClashUnbindsTheOtherActionAndSaysSo)
{
    fire->ListenKeyboard();
    Step();
    // Space is Jump's only keyboard control by default, so taking it leaves the row with nothing
    // to show but "(none)".
    Tap(Key::Space);
    EXPECT_EQ(message->text, "Space was taken from Jump, which is now unbound.");
    EXPECT_EQ(jump->keyboardText.Get()->text, "(none)");
    EXPECT_TRUE(Keys(Stored(), "Jump").empty()) << "unbound in the file too, not back to its default";
}

TEST_F(ControlsPage, EscapeCancelsAndClosesNothing)
{
    fire->ListenKeyboard();
    Step();
    // Two frames pass in this Tap, and the page must stay open through both: the Escape that ends
    // the listening must not reach the closable screen as well.
    Tap(Key::Escape);
    EXPECT_EQ(message->text, "Nothing changed.");
    EXPECT_TRUE(page->ActiveSelf()) << "the page stays open";
    EXPECT_EQ(In().Bindings().buttons.at("Fire1"), InputBindings::Defaults().buttons.at("Fire1"));
    // The data folder is new for each test, so a file found here could only have come from the
    // cancelled rebinding.
    EXPECT_FALSE(std::filesystem::exists(dir + "/input.json"));
    Tap(Key::Escape);
    EXPECT_FALSE(page->ActiveSelf()) << "the next Escape closes it";
}

TEST_F(ControlsPage, WaitingTooLongCancelsForPlayersWithoutEscape)
{
    fire->ListenGamepad();
    // Frames are counted at 0.02 s each. With a listenSeconds of 5 this would run 250 - 5 = 245
    // frames, just short of the limit, and the ten below would reach 255, just past it. The margin
    // absorbs rounding in the division and in the summed frame times.
    Step(static_cast<int>(menu->listenSeconds / 0.02f) - 5);
    EXPECT_TRUE(menu->ListeningFor("Fire1", ControlDevice::Gamepad));
    Step(10);
    EXPECT_FALSE(menu->ListeningFor("Fire1", ControlDevice::Gamepad));
    EXPECT_EQ(message->text, "Nothing changed.");
    // A button pressed after the wait has ended must be ordinary input again and not a late
    // answer.
    Tap(Key::PadY);
    EXPECT_EQ(In().Bindings().buttons.at("Fire1"), InputBindings::Defaults().buttons.at("Fire1"));
}

TEST_F(ControlsPage, ResetBringsBackTheGamesOwnBindings)
{
    // Jump differs here from the built-in defaults, so the test can tell a reset to the game's
    // shipped bindings from a reset to InputBindings::Defaults().
    InputBindings shipped = InputBindings::Defaults();
    shipped.buttons["Jump"] = {Key::J}; // as the game's config file may have it
    In().SetDefaultBindings(shipped);
    fire->ListenKeyboard();
    Step();
    // Gives the reset something to undo, both in the live bindings and in a file already written.
    Tap(Key::G);
    menu->ResetToDefaults();
    Step();
    EXPECT_EQ(In().Bindings().buttons, shipped.buttons);
    // Stored() starts with Space on Jump, so the J compared here must have been read from the
    // file.
    EXPECT_EQ(Stored().buttons, shipped.buttons);
    EXPECT_EQ(message->text, "All controls are back to their defaults.");
    EXPECT_EQ(jump->keyboardText.Get()->text, "J");
}

TEST_F(ControlsPage, AFailedSaveSaysSoAndLeavesTheOldFile)
{
    fire->ListenKeyboard();
    Step();
    Tap(Key::F);
    // Taken after one good save, with F on Fire1, so the later comparison is with a real earlier
    // file and not with the defaults.
    const InputBindings before = Stored();
    jump->ListenKeyboard();
    Step();
    Storage::SimulateWriteFailure(10); // a full disk
    Tap(Key::J);
    // Ends the simulated failure, so that it does not carry over into later saves.
    Storage::SimulateWriteFailure(-1);
    EXPECT_EQ(message->text, "The controls could not be saved: they last until the game closes.");
    EXPECT_EQ(Keys(In().Bindings(), "Jump"), std::vector<Key>{Key::J}) << "still applied for this run";
    EXPECT_EQ(Stored().buttons, before.buttons) << "the file keeps the last good bindings";
    bool logged = false;
    for (const std::string& line : logLines)
        logged = logged || line.find("input: cannot write") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(ControlsPage, LeavingThePageWhileItWaitsGivesTheKeysBackToTheGame)
{
    fire->ListenKeyboard();
    Step();
    // The page goes away while it is still listening. A listener left behind would either keep F
    // from the game or bind it to Fire1; the checks below cover both.
    page->SetActive(false);
    Step();
    In().Hold(Key::F);
    Step();
    EXPECT_TRUE(In().GetKey(Key::F));
    EXPECT_FALSE(In().Listening());
    EXPECT_EQ(In().Bindings().buttons.at("Fire1"), InputBindings::Defaults().buttons.at("Fire1"));
}

TEST_F(ControlsPage, MouseChoicesAreStoredInRangeAndTheNextRunStartsWithThem)
{
    PreferencesService prefs(engine, dir + "/preferences.txt");
    MouseLook look;
    look.sensitivity = 2.5f;
    look.invertY = true;
    look.smoothing = true;
    MouseSettings::Store(prefs, look);
    // The second service reads the same path, so the values have to be on disk before it is built.
    prefs.Flush();

    PreferencesService next(engine, dir + "/preferences.txt");
    const MouseLook read = MouseSettings::Stored(next);
    EXPECT_FLOAT_EQ(read.sensitivity, 2.5f);
    EXPECT_TRUE(read.invertY);
    EXPECT_TRUE(read.smoothing);
    EXPECT_TRUE(read.raw) << "raw motion is on unless turned off";

    PreferencesService fresh(engine, dir + "/none.txt");
    EXPECT_FALSE(MouseSettings::Stored(fresh).smoothing) << "smoothing is off by default";
    EXPECT_FLOAT_EQ(MouseSettings::Stored(fresh).sensitivity, 1);

    // These go in by the raw key, past MouseSettings::Store, so the range has to be enforced when
    // reading. NaN is the awkward one: both comparisons below are false for it, so a value let
    // through unchanged fails the check.
    for (float stored : {0.0f, 1e30f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(stored);
        fresh.SetFloat(mouse_prefs::kSensitivityKey, stored);
        const float s = MouseSettings::Stored(fresh).sensitivity;
        EXPECT_TRUE(s >= MouseLook::kMinSensitivity && s <= MouseLook::kMaxSensitivity) << s;
    }
}

TEST(ControlBindings, EveryTranslationOfThePagesMessagesKeepsTheirPlaceholders)
{
    // A translation without "{1}" would never name the key the player pressed.
    std::ifstream file(std::string(FLATSHOT_SOURCE_DIR) + "/content/localization/strings.json");
    const Json table = Json::parse(file);
    // Collects which of "{0}", "{1}" and "{2}" occur in a text. "{1} was taken from {0}" and "{0}:
    // {1}" give the same set, so a translation may change the word order but may not drop or add a
    // placeholder.
    auto marks = [](const std::string& text) {
        std::set<std::string> out;
        for (int i = 0; i < 3; ++i)
            if (const std::string mark = "{" + std::to_string(i) + "}"; text.find(mark) != std::string::npos)
                out.insert(mark);
        return out;
    };
    int rows = 0;
    for (const Json& row : table["wordList"]) {
        const std::string key = row["key"];
        // rfind with position 0 can match only at the start, so this keeps the keys that begin
        // with "controls.".
        if (key.rfind("controls.", 0) != 0)
            continue;
        ++rows;
        for (const auto& [language, text] : row["stringList"].items()) {
            SCOPED_TRACE(key + " in " + language);
            EXPECT_EQ(marks(text.get<std::string>()), marks(row["englishText"].get<std::string>()));
        }
    }
    // Without this the test would pass with nothing checked if the prefix were ever renamed.
    EXPECT_GT(rows, 0);
    for (const ControlAction& a : ControlActions()) {
        bool found = false;
        for (const Json& row : table["wordList"])
            found = found || row["key"] == a.captionKey;
        EXPECT_TRUE(found) << a.captionKey;
    }
}

} // namespace
