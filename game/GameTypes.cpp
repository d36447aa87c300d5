#include "game/GameTypes.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/ads/MyAdsSettings.h"
#include "game/flow/MainMenu.h"
#include "game/player/CameraShake.h"
#include "game/player/HeadBobbing.h"
#include "game/save/TinySaveManager.h"
#include "game/weapons/DynamicCrosshair.h"

using namespace fs;

void RegisterGameTypes()
{
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<MainMenu>("MainMenu");
    r.Register<CameraShake>("CameraShake");
    r.Register<HeadBobbing>("HeadBobbing");
    r.Register<DynamicCrosshair>("DynamicCrosshair");
    r.Register<MyAdsSettings>("MyAdsSettings");
    r.Register<TinySaveManager>("TinySaveManager");
}

void AddGameSceneChecks(Engine& engine)
{
    (void)engine;
}
