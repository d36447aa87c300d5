#include "game/GameTypes.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"
#include "game/ads/MyAdsSettings.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenu.h"
#include "game/player/CameraShake.h"
#include "game/player/FlashScreen.h"
#include "game/player/HeadBobbing.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerMovement.h"
#include "game/save/TinySaveManager.h"
#include "game/ui/SceneErrorLabel.h"
#include "game/weapons/DynamicCrosshair.h"

using namespace fs;

void RegisterGameTypes()
{
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<GameManager>("GameManager");
    r.Register<MainMenu>("MainMenu");
    r.Register<PlayerHealth>("PlayerHealth");
    r.Register<PlayerMovement>("PlayerMovement");
    r.Register<FlashScreen>("FlashScreen");
    r.Register<CameraShake>("CameraShake");
    r.Register<HeadBobbing>("HeadBobbing");
    r.Register<DynamicCrosshair>("DynamicCrosshair");
    r.Register<MyAdsSettings>("MyAdsSettings");
    r.Register<TinySaveManager>("TinySaveManager");
    r.Register<SceneErrorLabel>("SceneErrorLabel");
}

void AddGameSceneChecks(Engine& engine)
{
}
