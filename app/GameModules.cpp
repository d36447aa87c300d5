#include "GameModules.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/platform/Ads.h"
#include "engine/platform/Preferences.h"
#include "game/GameTypes.h"

namespace fs::app {

void RegisterTypes()
{
    // Core types (Brush, MapGrid, Material) register with the engine itself.
    RegisterAudioTypes();
    RegisterGameTypes();
}

void AddServices(Engine& engine, const ModuleOptions& options)
{
    // Advertisements: players can turn them off for good ("AdsDisabled" = 1 in the preferences)
    // or for one run (--no-ads); then nothing is requested or shown.
    Preferences prefs(Storage::DataPath(Preferences::kFileName));
    prefs.Load();
    bool adsOff = options.noAds || prefs.GetInt("AdsDisabled", 0) != 0;
    if (adsOff) {
        engine.AddSubsystem<AdsService>(std::make_unique<DisabledAdsService>());
    } else {
        Engine* e = &engine;
        engine.AddSubsystem<AdsService>(
            std::make_unique<LocalAdsService>([e] { return e->GetTime().realtimeSinceStartup; }));
    }
    // Headless runs keep time for sounds but never open a device.
    engine.AddSubsystem(std::make_unique<AudioService>(engine, !options.headless));
    AddGameSceneChecks(engine);
}

} // namespace fs::app
