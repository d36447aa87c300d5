// The Gamepad page of the settings screen and the stored gamepad choices.

#include "GameFixture.h"

#include "engine/platform/PreferencesService.h"
#include "game/settings/GamepadSettings.h"
#include "game/ui/HorizontalSelector.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace fs;
using namespace fs::test;

namespace {

// Each test has a temporary folder of its own. The preferences file in it does not exist until a
// test writes a text or the store saves, so a test starts with nothing stored.
class GamepadPage : public GameFixture
{
protected:
    GamepadPage()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array; afterwards
        // it holds the path that was created.
        char pattern[] = "/tmp/flatshot-gamepad-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        file = dir + "/preferences.txt";
    }
    ~GamepadPage() override
    {
        // With an error_code, remove_all reports a failure instead of throwing, which matters in a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    /// The store as a new run reads it, from `text` in the preferences file.
    PreferencesService* Prefs(const std::string& text = "")
    {
        // An empty text creates no file at all. The temporary stream closes at the end of the
        // statement, so the text is on disk before the service is built.
        if (!text.empty())
            std::ofstream(file) << text;
        return engine.AddSubsystem(std::make_unique<PreferencesService>(engine, file));
    }
    /// The page as the template builds it: four selectors, the page's component on its root.
    void MakePage()
    {
        page = Make("Gamepad");
        // The two numeric selectors get no entries here because GamepadSettings supplies them. The
        // on/off ones list "off" first, so index 0 means off.
        auto selector = [&](const char* name, std::vector<std::string> entries) {
            auto* s = Add<HorizontalSelector>(Make(name, page));
            s->KeyList = std::move(entries);
            return s;
        };
        lookSpeed = selector("LookSpeed", {});
        deadZone = selector("DeadZone", {});
        invert = selector("Invert", {"off", "on"});
        rumble = selector("Rumble", {"off", "on"});
        settings = Add<GamepadSettings>(page);
        settings->lookSpeed = lookSpeed;
        settings->deadZone = deadZone;
        settings->invert = invert;
        settings->rumble = rumble;
    }
    std::string Shown(const HorizontalSelector* s) const { return s->CurrentText(); }

    std::string dir, file;
    GameObject* page = nullptr;
    GamepadSettings* settings = nullptr;
    HorizontalSelector *lookSpeed = nullptr, *deadZone = nullptr, *invert = nullptr, *rumble = nullptr;
};

TEST_F(GamepadPage, StoredChoicesAreReadInRangeAndAppliedAtStart)
{
    struct Case
    {
        const char* stored;
        float lookSpeed, deadZone;
        bool invertY, rumble;
    };
    const GamepadOptions d;
    // Values out of range go to the nearest limit: 99999 becomes kMaxLookSpeed and a dead zone of
    // -3 becomes 0. A rumble of 7 counts as on, and a key missing from the text leaves that option
    // at its default.
    const Case cases[] = {
        {"", d.lookSpeed, d.deadZone, false, true},
        {"float GamepadLookSpeed 300\nfloat GamepadDeadZone 0.05\nint GamepadInvertY 1\nint GamepadRumble "
         "0\n",
         300, 0.05f, true, false},
        {"float GamepadLookSpeed 99999\nfloat GamepadDeadZone -3\n", GamepadOptions::kMaxLookSpeed, 0, false,
         true},
        {"float GamepadLookSpeed 1\nfloat GamepadDeadZone 0.9\nint GamepadRumble 7\n",
         GamepadOptions::kMinLookSpeed, GamepadOptions::kMaxDeadZone, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case gets a clean file and a new Engine, so neither stored text nor applied options
        // carry over from the case before.
        std::filesystem::remove(file);
        Engine run;
        if (*c.stored)
            std::ofstream(file) << c.stored;
        run.AddSubsystem(std::make_unique<PreferencesService>(run, file));
        GamepadSettings::ApplyStored(run);
        const GamepadOptions& o = run.GetInput().Gamepad();
        EXPECT_EQ(o.lookSpeed, c.lookSpeed);
        EXPECT_EQ(o.deadZone, c.deadZone);
        EXPECT_EQ(o.invertY, c.invertY);
        EXPECT_EQ(o.rumble, c.rumble);
    }
}

TEST_F(GamepadPage, ThePageShowsWhatIsInForceAndAppliesAndStoresEachStep)
{
    PreferencesService* prefs = Prefs();
    GamepadOptions start;
    // 200 is 20 away from 180 and 40 away from 240, so the page shows 180 while the input keeps
    // 200.
    start.lookSpeed = 200; // set by hand, between two of the page's entries
    In().SetGamepadOptions(start);
    MakePage();
    Create();
    Step(2);
    EXPECT_EQ(Shown(lookSpeed), "180") << "the nearest entry";
    EXPECT_EQ(Shown(deadZone), "20%");
    EXPECT_EQ(Shown(invert), "off");
    EXPECT_EQ(Shown(rumble), "on");
    EXPECT_EQ(In().Gamepad(), start) << "opening the page changes nothing";
    // The -1 is the fallback for a missing key and no valid look speed, so getting it back proves
    // that nothing was written.
    EXPECT_EQ(prefs->GetFloat(gamepad_prefs::kLookSpeedKey, -1), -1) << "and stores nothing";

    // The step starts from the entry shown, not from the value in force: 180 goes to 240 although
    // the input held 200. The dead zone goes from 20% to 15%.
    lookSpeed->Next();
    deadZone->Previous();
    invert->Next();
    Step();
    EXPECT_EQ(In().Gamepad().lookSpeed, 240);
    EXPECT_FLOAT_EQ(In().Gamepad().deadZone, 0.15f);
    EXPECT_TRUE(In().Gamepad().invertY);
    EXPECT_EQ(prefs->GetFloat(gamepad_prefs::kLookSpeedKey, -1), 240);
    EXPECT_FLOAT_EQ(prefs->GetFloat(gamepad_prefs::kDeadZoneKey, -1), 0.15f);
    EXPECT_EQ(prefs->GetInt(gamepad_prefs::kInvertKey, -1), 1);

    // Rumble off: the game's requests no longer reach the pad.
    int requests = 0;
    // Stands in for the pad, counting the requests that get through the rumble option.
    In().onRumble = [&](float, float, float) { ++requests; };
    rumble->Previous();
    Step();
    EXPECT_FALSE(In().Gamepad().rumble);
    EXPECT_EQ(prefs->GetInt(gamepad_prefs::kRumbleKey, -1), 0);
    In().Rumble(1, 1, 0.2f);
    EXPECT_EQ(requests, 0);

    // Changed elsewhere while the page is shut: it shows the new values when it opens again.
    page->SetActive(false);
    // Starts from the options in force, so only the look speed and the rumble differ when the page
    // opens again.
    GamepadOptions other = In().Gamepad();
    other.lookSpeed = 720;
    other.rumble = true;
    In().SetGamepadOptions(other);
    page->SetActive(true);
    Step();
    EXPECT_EQ(Shown(lookSpeed), "720");
    EXPECT_EQ(Shown(rumble), "on");
    // 720 is the last entry, so one more step comes out at the front of LookSpeeds().
    lookSpeed->Next(); // wraps round to the slowest
    Step();
    EXPECT_EQ(In().Gamepad().lookSpeed, GamepadSettings::LookSpeeds().front());
}

} // namespace
