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
#include "game/weapons/Explosion.h"
#include "game/weapons/ExplosionBarrel.h"
#include "game/weapons/HitscanWeapon.h"
#include "game/weapons/ProjectileWeapon.h"
#include "game/weapons/Rocket.h"
#include "game/weapons/WeaponSceneChecks.h"
#include "game/weapons/WeaponSwitch.h"
#include "game/weapons/WeaponView.h"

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
    r.Register<HitscanWeapon>("HitscanWeapon");
    r.Register<ProjectileWeapon>("ProjectileWeapon");
    r.Register<Rocket>("Rocket");
    r.Register<Explosion>("Explosion");
    r.Register<ExplosionBarrel>("ExplosionBarrel");
    r.Register<WeaponSwitch>("WeaponSwitch");
    r.Register<WeaponView>("WeaponView");
    r.Register<MyAdsSettings>("MyAdsSettings");
    r.Register<TinySaveManager>("TinySaveManager");
    r.Register<SceneErrorLabel>("SceneErrorLabel");
}

void AddGameSceneChecks(Engine& engine)
{
    AddWeaponSceneChecks(engine);
}
