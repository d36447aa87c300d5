/*
 * Plays through short runs of a two-scene game written to a temporary directory and checks the
 * music player, the volume sliders and the stored volumes together. Moving a slider calls a method
 * on the menu's or the level's manager object, which changes the audio service and the
 * preferences. StartRun ends the previous engine and starts a new one on the same data directory,
 * so what a run stored is what the next one finds. Loading the second scene within a run shows
 * instead what survives a change of scene.
 */
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/platform/PreferencesService.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/ui/AudioManager.h"
#include "game/ui/MyGameManager.h"
#include "game/ui/MyMainMenuManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace fs;

namespace {

// Two scenes, each with its own "Audio Manager" and volume sliders: the menu (music and
// effects) and a level (music). The engine is made afresh for each run of the game.
class MusicPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAudioTypes();
        RegisterUITypes();
        RegisterGameTypes();
        // A setting of the whole process, turned back on in TearDown.
        Log::SetEcho(false);
        char pattern[] = "/tmp/flatshot-music-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        // The stored preferences go in the temporary directory as well, so each test begins with
        // none.
        ASSERT_TRUE(Storage::SetDataDir(dir + "/data"));
        namespace sfs = std::filesystem;
        // Has to exist before the copies and before Write, neither of which creates directories.
        sfs::create_directories(dir + "/content/music");
        const std::string music = std::string(FLATSHOT_SOURCE_DIR) + "/content/music/";
        sfs::copy_file(music + "menu_theme.wav", dir + "/content/music/menu.wav");
        sfs::copy_file(music + "level_theme.wav", dir + "/content/music/level.wav");
        // The order matters: the tests load scenes by position, 0 for the menu and 1 for the
        // level.
        Write("scenes.json", R"({"scenes": [{"name": "Menu", "file": "menu.json"},
                                            {"name": "Level", "file": "level.json"}]})");
        // A format string for both scenes, in which only the clip differs. Its single percent sign
        // is the place for the path, so any other added to the JSON would have to be doubled.
        const char* player = R"({"name": "Audio Manager", "components": [
              {"type": "AudioSource", "music": true, "loop": true, "spatial": false},
              {"type": "AudioManager", "clips": ["%s"], "Source": "Audio Manager"}]})";
        // snprintf cuts off text that does not fit and would leave broken JSON, so a longer player
        // description needs larger buffers.
        char menuPlayer[512], levelPlayer[512];
        std::snprintf(menuPlayer, sizeof menuPlayer, player, "music/menu.wav");
        std::snprintf(levelPlayer, sizeof levelPlayer, player, "music/level.wav");
        // Both sliders are written with the value 1, so a music slider found at 0.5 was moved by
        // the game and not by the file.
        Write("menu.json", std::string(R"({"objects": [)") + menuPlayer + R"(,
              {"name": "Menu", "components": [{"type": "MyMainMenuManager", "musicVolumeslider": "Music",
                                               "effectsVolumeSlider": "Effects"}]},
              {"name": "Music", "components": [{"type": "Slider", "value": 1,
                   "onValueChanged": [{"target": "Menu", "method": "ChangeVolume"}]}]},
              {"name": "Effects", "components": [{"type": "Slider", "value": 1,
                   "onValueChanged": [{"target": "Menu", "method": "ChangeEffectsVolume"}]}]}]})");
        // This slider has no value in the file, and its event goes to the object with
        // MyGameManager instead of the menu's manager.
        Write("level.json", std::string(R"({"objects": [)") + levelPlayer + R"(,
              {"name": "Pause", "components": [{"type": "MyGameManager", "mainAudioSlider": "Music"}]},
              {"name": "Music", "components": [{"type": "Slider",
                   "onValueChanged": [{"target": "Pause", "method": "ChangeMusicVolume"}]}]}]})");
    }
    void TearDown() override
    {
        // Ending the run writes the preferences, so it comes before the directory is removed.
        engine.reset();
        Log::SetEcho(true);
        // With an error code remove_all reports a failure there instead of throwing.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir + "/content/" + name) << text;
    }

    /// A new run of the game, starting in the menu.
    void StartRun()
    {
        // Must come before the new engine is made. Assigning over the old one would end it only
        // after its successor had been built, and the stored volumes are written at that end.
        engine.reset();
        EngineConfig config;
        config.contentDir = dir + "/content";
        engine = std::make_unique<Engine>(config);
        LoadErrors errors;
        ASSERT_TRUE(engine->LoadSceneList("scenes.json", &errors));
        // Both services are added before the scene is loaded, so that the players and sliders find
        // them, and the stored volumes, when they start.
        prefs = engine->AddSubsystem(
            std::make_unique<PreferencesService>(*engine, Storage::DataPath(Preferences::kFileName)));
        audio = engine->AddSubsystem(std::make_unique<AudioService>(*engine, false));
        ASSERT_TRUE(engine->LoadSceneNow(0, &errors)) << (errors.empty() ? "" : errors.front().ToString());
        Step();
    }
    void Step(int frames = 2)
    {
        for (int i = 0; i < frames; ++i)
            engine->Frame(0.02);
    }
    Slider* SliderNamed(const char* name) { return engine->GetScene().Find(name)->GetComponent<Slider>(); }

    std::string dir;
    std::unique_ptr<Engine> engine;
    PreferencesService* prefs = nullptr;
    AudioService* audio = nullptr;
};

TEST_F(MusicPlayer, FirstRunPlaysTheFirstClipAtHalfVolumeAndTheSlidersStartThere)
{
    StartRun();
    ASSERT_NE(AudioManager::Instance(), nullptr);
    EXPECT_EQ(audio->MusicTrack(), "music/menu.wav");
    EXPECT_TRUE(audio->IsMusicPlaying());
    // With nothing stored yet, music starts at a half and effects at full volume.
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(SliderNamed("Music")->value, 0.5f);
    EXPECT_FLOAT_EQ(SliderNamed("Effects")->value, 1.0f);
    EXPECT_FLOAT_EQ(AudioManager::Instance()->mainVolume, 0.5f);
}

TEST_F(MusicPlayer, MovingTheSliderSetsAndStoresTheVolumeAndTheNextRunStartsThere)
{
    StartRun();
    // SetValue also raises the slider's event, as a player's drag would, so no further call is
    // needed to reach the audio service.
    SliderNamed("Music")->SetValue(0.2f);
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.2f);
    // The fallback of -1 is no possible volume, so a missing key cannot pass for a stored one.
    EXPECT_FLOAT_EQ(prefs->GetFloat("MainVolume", -1), 0.2f);

    StartRun(); // the store is written when the run ends
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.2f);
    EXPECT_FLOAT_EQ(SliderNamed("Music")->value, 0.2f);
}

TEST_F(MusicPlayer, TheMusicCarriesOnAcrossSceneLoadsAndTheLevelsCopyRemovesItself)
{
    StartRun();
    // Kept to compare after the load: the same player has to remain, not a new one with the same
    // settings.
    AudioManager* first = AudioManager::Instance();
    SliderNamed("Music")->SetValue(0.3f);
    ASSERT_TRUE(engine->LoadSceneNow(1));
    Step();
    EXPECT_EQ(AudioManager::Instance(), first);
    int players = 0;
    // The level file has an "Audio Manager" too. Counting by name shows that the copy has gone and
    // the first one has not.
    engine->GetScene().ForEachObject([&](GameObject& o) { players += o.Name() == "Audio Manager" ? 1 : 0; });
    EXPECT_EQ(players, 1);
    EXPECT_EQ(audio->MusicTrack(), "music/menu.wav") << "the first player's track, not restarted";
    EXPECT_TRUE(audio->IsMusicPlaying());
    // The level's slider starts at the stored volume and drives the surviving player.
    Slider* music = SliderNamed("Music");
    EXPECT_FLOAT_EQ(music->value, 0.3f);
    // Goes through the level's ChangeMusicVolume, a different path from the menu's, and still has
    // to reach the player that came from the menu.
    music->SetValue(0.7f);
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.7f);
}

TEST_F(MusicPlayer, TheEffectsVolumeScalesSoundsButNotTheMusic)
{
    StartRun();
    SliderNamed("Effects")->SetValue(0.25f);
    EXPECT_FLOAT_EQ(audio->EffectsVolume(), 0.25f);
    EXPECT_FLOAT_EQ(prefs->GetFloat("EffectsVolume", -1), 0.25f);
    // The music stays at its starting half, so the two volumes are kept apart.
    EXPECT_FLOAT_EQ(audio->MusicVolume(), 0.5f);
    // The second run shows that the effects volume is restored both in the service and on its
    // slider.
    StartRun();
    EXPECT_FLOAT_EQ(audio->EffectsVolume(), 0.25f);
    EXPECT_FLOAT_EQ(SliderNamed("Effects")->value, 0.25f);
}

} // namespace
