/*
 * Drives the settings screen through its selectors and checks three places at once: the display
 * and render services, the saved values, and the entry a selector stands on. Open builds the
 * manager with its five selectors and runs set-up, so a value a test wants to find stored has to
 * be saved before that call. From then on a step on a selector goes through OnChange to the
 * manager, which applies the choice and saves it. Two plain tests at the end cover the selector's
 * wrapping and the manager's lookup tables without a scene.
 */
#include "SettingsFixture.h"

#include "engine/platform/Display.h"
#include "engine/render/RenderService.h"
#include "engine/ui/UI.h"
#include "game/settings/SettingsManager.h"
#include "game/ui/HorizontalSelector.h"

using namespace fs;
using namespace fs::test;

namespace {

// The settings screen: the manager first (its set-up must run before the selectors'), then the
// five selectors, each with its label. The language selector's OnChange is bound to its
// ChangeLanguage with the manager as argument, as the level does.
class SettingsMenu : public SettingsFixture
{
protected:
    // English is not named here, yet it comes first in the list the menu shows, so German is entry
    // 1 and Japanese entry 2.
    SettingsMenu()
    {
        display = engine.AddSubsystem(std::make_unique<DisplayService>(nullptr, false));
        render = engine.AddSubsystem(std::make_unique<RenderService>(engine));
        lm = Languages({Language::German, Language::Japanese});
    }

    HorizontalSelector* Selector(const std::string& name, std::vector<std::string> entries)
    {
        GameObject* o = Make(name);
        auto* s = Add<HorizontalSelector>(o);
        s->KeyList = std::move(entries);
        s->Text = Add<Text>(o);
        return s;
    }

    // The references and the event call are all in place before Create, because set-up reads them.
    // Calling Open again builds a second set of objects and points the fields at it.
    void Open()
    {
        GameObject* o = Make("Settings");
        manager = Add<SettingsManager>(o);
        manager->_lm = lm;
        // Language and resolution start with empty lists; the manager fills them from the
        // localization and the display during set-up.
        manager->languageSelector = language = Selector("Language", {});
        manager->resolutionSelector = resolution = Selector("Resolution", {});
        manager->fullscreenSelector = fullscreen = Selector("FullScreen", {"On", "Off"});
        manager->qualitySelector = quality =
            Selector("Quality", {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"});
        manager->limitFpsSelector = limitFps =
            Selector("FrameRate", {"30", "60", "90", "120", "240", "360", "None"});
        EventCall call;
        // The call is bound by object and method name, and its argument is the manager's object,
        // not the manager itself.
        call.target = Ref<GameObject>(&language->Object());
        call.method = "ChangeLanguage";
        call.arg = o;
        language->OnChange.calls.push_back(call);
        Create();
        Step();
    }

    // Numbers come back as text too, so expectations on the store are written as strings such as
    // "4".
    std::string Stored(const std::string& key) { return TinySaveSystem::GetString(key); }

    DisplayService* display = nullptr;
    RenderService* render = nullptr;
    std::shared_ptr<LocalizationManager> lm;
    SettingsManager* manager = nullptr;
    HorizontalSelector *language = nullptr, *resolution = nullptr, *fullscreen = nullptr, *quality = nullptr,
                       *limitFps = nullptr;
};

TEST_F(SettingsMenu, AFirstStartWritesTheDefaultsAndAppliesThem)
{
    Open();
    // The stored resolution is a position in the display's list, so the default is the size less
    // one.
    const int last = static_cast<int>(display->SupportedResolutions().size()) - 1;
    EXPECT_EQ(Stored("settings_resolution"), std::to_string(last));
    // The stored flag and the selector run opposite ways: 1 means full screen, which is entry 0,
    // "On".
    EXPECT_EQ(Stored("settings_fullscreen"), "1");
    EXPECT_EQ(Stored("settings_quality"), "4"); // the chosen quality is stored, not 1
    EXPECT_EQ(Stored("settings_limitFPS"), "1");
    // ... and applied: the largest mode in full screen, quality 4, 60 frames per second.
    EXPECT_EQ(display->CurrentResolution(), display->SupportedResolutions().back());
    EXPECT_TRUE(display->FullScreen());
    EXPECT_FALSE(display->VSync());
    EXPECT_EQ(render->QualityLevel(), 4);
    EXPECT_EQ(display->TargetFrameRate(), 60);
    EXPECT_EQ(fullscreen->index, 0);
    EXPECT_EQ(quality->index, 4);
    EXPECT_EQ(limitFps->index, 1);
    // The selectors list the display's modes and the languages in their own names.
    EXPECT_EQ(resolution->KeyList.size(), display->SupportedResolutions().size());
    EXPECT_EQ(language->KeyList, (std::vector<std::string>{"English", "Deutsch", "日本語"}));
    EXPECT_EQ(limitFps->Text->text, "60");
}

TEST_F(SettingsMenu, EachGraphicsChoiceIsAppliedAndStoredAndTheNextRunStartsThere)
{
    Open();
    fullscreen->Next(); // entry 1: windowed
    EXPECT_FALSE(display->FullScreen());
    EXPECT_EQ(Stored("settings_fullscreen"), "0");
    // Two steps back from the default: 4 to 3 to 2.
    quality->Previous();
    quality->Previous();
    EXPECT_EQ(render->QualityLevel(), 2);
    EXPECT_EQ(Stored("settings_quality"), "2");
    limitFps->Previous(); // entry 0: 30 frames per second
    EXPECT_EQ(display->TargetFrameRate(), 30);
    EXPECT_EQ(Stored("settings_limitFPS"), "0");
    limitFps->Previous(); // wraps to the last entry: no limit
    // GetLimitFPS gives 999 for this entry, but the display's target reads 0, meaning no limit.
    EXPECT_EQ(display->TargetFrameRate(), 0);
    EXPECT_EQ(Stored("settings_limitFPS"), "6");
    // Writing index alone moves the selector without running OnChange, so the event is raised by
    // hand.
    resolution->index = 3;
    resolution->OnChange.Invoke();
    EXPECT_EQ(display->CurrentResolution(), display->SupportedResolutions()[3]);
    EXPECT_EQ(Stored("settings_resolution"), "3");

    Restart();
    engine.GetScene().Destroy(&manager->Object());
    Step();
    // Moves the old selector without OnChange, so the store still holds 2. Open then points
    // quality at a new selector, and the 2 expected below can have come from the store alone.
    quality->index = 0;
    Open();
    EXPECT_EQ(quality->index, 2);
    EXPECT_EQ(fullscreen->index, 1);
    EXPECT_EQ(limitFps->index, 6);
    EXPECT_EQ(render->QualityLevel(), 2);
    EXPECT_EQ(display->TargetFrameRate(), 0);
    EXPECT_FALSE(display->FullScreen());
}

TEST_F(SettingsMenu, TheLanguageSelectorStoresEnglishAsTenAndOthersByTheirNumbers)
{
    TinySaveSystem::SetInt("SelectedLocalization", static_cast<int>(Language::Japanese));
    Open();
    // The list is English, German, Japanese, so the stored language has to be turned into position
    // 2.
    EXPECT_EQ(language->index, 2);
    EXPECT_EQ(lm->selectedLang, Language::Japanese);
    language->Next(); // wraps to English
    EXPECT_EQ(language->index, 0);
    EXPECT_EQ(lm->selectedLang, Language::English);
    // What is stored is a number for the language, not its place in the list: entry 0 is saved as
    // 10.
    EXPECT_EQ(Stored("SelectedLocalization"), "10");
    language->Next();
    EXPECT_EQ(Stored("SelectedLocalization"), std::to_string(static_cast<int>(Language::German)));
    // The store is checked right after the step, the label after a frame has run.
    Step();
    EXPECT_EQ(language->Text->text, "Deutsch");
}

TEST_F(SettingsMenu, AStoredLanguageThatIsNotOfferedLeavesTheMenuOnEnglish)
{
    // Afrikaans is not among the three languages offered. The menu falls back to entry 0 and also
    // overwrites the stored number with 10.
    TinySaveSystem::SetInt("SelectedLocalization", static_cast<int>(Language::Afrikaans));
    Open();
    EXPECT_EQ(language->index, 0);
    EXPECT_EQ(lm->selectedLang, Language::English);
    EXPECT_EQ(Stored("SelectedLocalization"), "10");
}

TEST_F(SettingsMenu, AStoredResolutionPastTheDisplaysListTakesItsLargestMode)
{
    // Position 40 is past the end as long as the display lists at most 40 modes.
    TinySaveSystem::SetInt("settings_resolution", 40);
    Open();
    EXPECT_EQ(display->CurrentResolution(), display->SupportedResolutions().back());
}

TEST(HorizontalSelectorSteps, NextAndPreviousWrapAndEachRunsOnChange)
{
    // A bare selector, attached to no object and given no label: stepping works on the list and
    // the event alone.
    HorizontalSelector s;
    s.KeyList = {"a", "b", "c"};
    int changes = 0;
    s.OnChange.AddListener([&](const MessageArg&) { ++changes; });
    // This direct write does not count as a change. The three steps after it go 2 to 0, back to 2,
    // then to 1, which makes the count 3.
    s.index = 2;
    s.Next();
    EXPECT_EQ(s.index, 0);
    s.Previous();
    EXPECT_EQ(s.index, 2);
    s.Previous();
    EXPECT_EQ(s.index, 1);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(s.CurrentText(), "b");
}

TEST(SettingsTables, ResolutionTextAndFrameRateTable)
{
    EXPECT_EQ(SettingsManager::ResolutionToString({1280, 720, 144}), "1280 x 720");
    // The mode's third number is left out of the text, whether it is 144 or 0.
    EXPECT_EQ(SettingsManager::ResolutionToString({1280, 720, 0}), "1280 x 720");
    // Pairs of selector entry and frame rate. Entry 6, "None", and the out-of-range -1 both give
    // 999.
    const std::pair<int, int> fps[] = {{0, 30},  {1, 60},  {2, 90},  {3, 120},
                                       {4, 240}, {5, 360}, {6, 999}, {-1, 999}};
    for (auto [index, expected] : fps)
        EXPECT_EQ(SettingsManager::GetLimitFPS(index), expected) << index;
}

} // namespace
