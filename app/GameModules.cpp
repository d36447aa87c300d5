#include "GameModules.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Display.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/PreferencesService.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderService.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"
#include "game/GameTypes.h"
#include "game/settings/GamepadSettings.h"
#include "game/settings/MouseSettings.h"
#include "game/settings/StringLocalization.h"
#include "game/settings/ViewOptions.h"
#include "game/ui/AudioManager.h"
#include "game/ui/ViewOverlay.h"

namespace fs::app {

void RegisterTypes()
{
    // Core types (Brush, MapGrid, Material) register with the engine itself.
    RegisterAudioTypes();
    RegisterPhysicsTypes();
    RegisterNavTypes();
    RegisterRenderTypes();
    RegisterUITypes();
    RegisterGameTypes();
}

void AddServices(Engine& engine, const ModuleOptions& options, std::unique_ptr<render::Renderer> renderer)
{
    // Advertisements: players can turn them off for good ("AdsDisabled" = 1 in the preferences)
    // or for one run (--no-ads); then nothing is requested or shown.
    // Checking level files leaves the data folder alone: no preferences are read or written.
    PreferencesService* prefs = nullptr;
    if (!options.validating)
        prefs = engine.AddSubsystem(
            std::make_unique<PreferencesService>(engine, Storage::DataPath(Preferences::kFileName)));
    bool adsOff = options.noAds || !prefs || prefs->GetInt("AdsDisabled", 0) != 0;
    LocalAdsService* localAds = nullptr;
    if (adsOff) {
        engine.AddSubsystem<AdsService>(std::make_unique<DisabledAdsService>());
    } else {
        Engine* e = &engine;
        auto local = std::make_unique<LocalAdsService>([e] { return e->GetTime().realtimeSinceStartup; });
        localAds = local.get();
        engine.AddSubsystem<AdsService>(std::move(local));
    }
    // Physics first: its ticks and its colliders for the level's brushes come before everything
    // that moves or looks at the world; navigation moves its agents after the frame's Updates.
    engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
    engine.AddSubsystem(std::make_unique<NavService>(engine));
    // Headless runs keep time for sounds but never open a device.
    AudioService* audio = engine.AddSubsystem(std::make_unique<AudioService>(engine, !options.headless));
    // The stored effects volume holds from the first sound on, in every scene (the music player
    // applies it again when it starts).
    if (prefs)
        audio->SetEffectsVolume(prefs->GetFloat(volume_prefs::kEffectsKey, volume_prefs::kEffectsDefault));
    // The mouse as the player set it up, in every scene from the first frame.
    MouseSettings::ApplyStored(engine);
    // The UI before the renderer, so the draw list is ready when the frame is drawn. Headless
    // runs leave advertisements to close by themselves, as the ads service does without a
    // presenter, so a headless run plays the same with or without a screenshot.
    UISystemOptions uiOptions;
    uiOptions.font = "fonts/FlatshotPixel.ttf"; // the game's own letters; other scripts fall back
    UISystem* ui = engine.AddSubsystem(std::make_unique<UISystem>(engine, uiOptions));
    if (localAds && !options.headless)
        localAds->SetPresenter(ui->AdPresenter());
    ui->SetTextLookup([&engine](const std::string& key, const std::string& english) {
        return TranslatedCaption(engine, key, english);
    });
    // The player's view options hold from the first frame, in menus and levels; their overlay
    // (frame-rate counter, captions) is put up only while one of them is on.
    ViewOptions::Load(engine);
    GamepadSettings::ApplyStored(engine);
    if (!options.validating)
        engine.AddSubsystem(std::make_unique<ViewOverlayService>(engine));
    engine.AddSubsystem(std::make_unique<RenderService>(engine, std::move(renderer)));
    // Headless runs keep the window the command line asked for (screenshots, benchmarks).
    engine.AddSubsystem(std::make_unique<DisplayService>(options.window, options.headless));
    AddGameSceneChecks(engine);
}

} // namespace fs::app
