/*
 * Ties the game's component classes to the engine: one function enters them in the global type
 * registry under string names, the other hands the engine its scene checks. The check defined here
 * walks the object tree once, gathers managers, tagged players and whether advertising settings
 * exist, and only then judges the totals, so the order of objects in a scene does not affect the
 * result. Problems are reported through the ValidateContext, tied to an object, and the scene
 * itself is left unchanged.
 */
#include "game/GameTypes.h"

#include "engine/core/Engine.h"
#include "engine/core/TypeRegistry.h"

#include "game/ads/MyAdsSettings.h"
#include "game/enemies/AutoMissile.h"
#include "game/enemies/DeleteAfterAnimation.h"
#include "game/enemies/DynamicBillboardChange.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyAnimation.h"
#include "game/enemies/EnemyLevelChecks.h"
#include "game/enemies/EnemyStates.h"
#include "game/enemies/EnemyVoice.h"
#include "game/enemies/FaceCamera.h"
#include "game/enemies/Missile.h"
#include "game/enemies/ProceduralAnimation.h"
#include "game/enemies/StaticBillboardChange.h"
#include "game/enemies/Vision.h"
#include "game/flow/GameManager.h"
#include "game/flow/MainMenu.h"
#include "game/flow/SkillFilter.h"
#include "game/level/BonusScript.h"
#include "game/level/DangerZone.h"
#include "game/level/DoorScript.h"
#include "game/level/ElevatorScript.h"
#include "game/level/HudKeys.h"
#include "game/level/InteractionRelay.h"
#include "game/level/LevelExit.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjectChecks.h"
#include "game/level/LevelProgressChecks.h"
#include "game/level/LightSourceSetup.h"
#include "game/level/SecretScript.h"
#include "game/level/SwitchScript.h"
#include "game/player/CameraShake.h"
#include "game/player/FlashScreen.h"
#include "game/player/HeadBobbing.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerSounds.h"
#include "game/save/TinySaveManager.h"
#include "game/settings/ControlsMenu.h"
#include "game/settings/GamepadSettings.h"
#include "game/settings/MouseSettings.h"
#include "game/settings/RebindRow.h"
#include "game/settings/SettingsManager.h"
#include "game/settings/ViewSettings.h"
#include "game/ui/AudioManager.h"
#include "game/ui/Automap.h"
#include "game/ui/BetterButton.h"
#include "game/ui/CaptionDisplay.h"
#include "game/ui/ClosableScreen.h"
#include "game/ui/CoverScreens.h"
#include "game/ui/FrameRateCounter.h"
#include "game/ui/HorizontalSelector.h"
#include "game/ui/LabelStringLocalization.h"
#include "game/ui/MenuSounds.h"
#include "game/ui/MyGameManager.h"
#include "game/ui/MyMainMenuManager.h"
#include "game/ui/SceneErrorLabel.h"
#include "game/weapons/DynamicCrosshair.h"
#include "game/weapons/Explosion.h"
#include "game/weapons/ExplosionBarrel.h"
#include "game/weapons/HitscanWeapon.h"
#include "game/weapons/ProjectileWeapon.h"
#include "game/weapons/Rocket.h"
#include "game/weapons/WeaponLower.h"
#include "game/weapons/WeaponSceneChecks.h"
#include "game/weapons/WeaponSwitch.h"
#include "game/weapons/WeaponView.h"
#include <functional>

using namespace fs;

namespace {

// Visits each root and everything below it, parents before children and siblings in their stored
// order. An explicit stack replaces recursion, so deep hierarchies do not use up the call stack.
// The pointers are dereferenced without a test, so neither the roots nor the child lists may hold
// null.
void ForEachIn(const std::vector<GameObject*>& roots, const std::function<void(GameObject&)>& visit)
{
    // The last entry is popped first, so roots and children are pushed in reverse. With roots A
    // and B, where A has children C and D, the stack starts as B, A; popping A adds D, C, and the
    // visits run A, C, D, B.
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        visit(*o);
        // The child list is read after the visit, so the visitor must leave the object alive.
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
            stack.push_back(*it);
    }
}

// A level (a scene with a game manager) needs its player, camera and advertising pacing.
void CheckLevel(Scene&, const std::vector<GameObject*>& roots, ValidateContext& ctx)
{
    // Both lists fill in visiting order, so front() is the first match in the hierarchy.
    std::vector<GameObject*> managers, players;
    bool ads = false;
    ForEachIn(roots, [&](GameObject& o) {
        if (o.GetComponent<GameManager>())
            managers.push_back(&o);
        // Inactive or nested objects get no special treatment here: a tag anywhere in the tree
        // counts.
        if (o.CompareTag("Player"))
            players.push_back(&o);
        ads = ads || o.GetComponent<MyAdsSettings>();
    });
    // Leaving before the other tests keeps menu scenes from being reported for lacking a player or
    // advertising settings.
    if (managers.empty())
        return; // the main menu and other scenes without game flow
    if (!ads)
        ctx.ErrorAt(managers.front(), "MyAdsSettings",
                    "every level needs a MyAdsSettings (the advertising pacing)");
    // With none or several there is no single player to blame, so the error is tied to the first
    // manager. The return also protects the front() call below, which is undefined on an empty
    // list.
    if (players.size() != 1) {
        ctx.ErrorAt(managers.front(), "Player",
                    "a level needs exactly one object tagged \"Player\" (found " +
                        std::to_string(players.size()) + ")");
        return;
    }
    // The remaining tests are independent of each other, so one pass can report several missing
    // parts of the same player.
    GameObject* p = players.front();
    if (!p->GetComponent<PlayerMovement>())
        ctx.ErrorAt(p, "PlayerMovement", "the player needs a PlayerMovement");
    if (!p->GetComponent<PlayerHealth>())
        ctx.ErrorAt(p, "PlayerHealth", "the player needs a PlayerHealth");
    // Looked up by its registered name, which spares this file the class's header; the string has
    // to match the registry's spelling.
    if (!p->GetComponentByTypeName("CharacterMotor"))
        ctx.ErrorAt(p, "CharacterMotor", "the player needs a CharacterMotor");
    // Only direct children are counted. A camera under an intermediate child, such as player,
    // head, camera, leaves the count at 0 and is reported just like two cameras side by side would
    // be.
    int cameras = 0;
    for (GameObject* c : p->Children())
        cameras += c->CompareTag("MainCamera") ? 1 : 0;
    if (cameras != 1)
        ctx.ErrorAt(p, "MainCamera", "the player needs exactly one direct child tagged \"MainCamera\"");
}

} // namespace

// The strings are what level files refer to, so renaming a C++ class is harmless to them while its
// string stays the same, whereas changing a string breaks the files that use it. A new component
// needs its own line here.
void RegisterGameTypes()
{
    TypeRegistry& r = TypeRegistry::Global();
    r.Register<GameManager>("GameManager");
    r.Register<MainMenu>("MainMenu");
    r.Register<Automap>("Automap");
    r.Register<SkillFilter>("SkillFilter");
    r.Register<PlayerHealth>("PlayerHealth");
    r.Register<PlayerMovement>("PlayerMovement");
    r.Register<PlayerSounds>("PlayerSounds");
    r.Register<FlashScreen>("FlashScreen");
    r.Register<CaptionDisplay>("CaptionDisplay");
    r.Register<ViewSettings>("ViewSettings");
    r.Register<FrameRateCounter>("FrameRateCounter");
    r.Register<CameraShake>("CameraShake");
    r.Register<HeadBobbing>("HeadBobbing");
    r.Register<DynamicCrosshair>("DynamicCrosshair");
    r.Register<HitscanWeapon>("HitscanWeapon");
    r.Register<ProjectileWeapon>("ProjectileWeapon");
    r.Register<Rocket>("Rocket");
    r.Register<Explosion>("Explosion");
    r.Register<ExplosionBarrel>("ExplosionBarrel");
    r.Register<WeaponSwitch>("WeaponSwitch");
    r.Register<WeaponLower>("WeaponLower");
    r.Register<WeaponView>("WeaponView");
    r.Register<MyAdsSettings>("MyAdsSettings");
    r.Register<TinySaveManager>("TinySaveManager");
    r.Register<SceneErrorLabel>("SceneErrorLabel");
    r.Register<CoverScreens>("CoverScreens");
    r.Register<LabelStringLocalization>("LabelStringLocalization");
    r.Register<BetterButton>("BetterButton");
    r.Register<ClosableScreen>("ClosableScreen");
    r.Register<HorizontalSelector>("HorizontalSelector");
    r.Register<SettingsManager>("SettingsManager");
    r.Register<GamepadSettings>("GamepadSettings");
    r.Register<ControlsMenu>("ControlsMenu");
    r.Register<RebindRow>("RebindRow");
    r.Register<MouseSettings>("MouseSettings");
    r.Register<AudioManager>("AudioManager");
    r.Register<MyGameManager>("MyGameManager");
    r.Register<MyMainMenuManager>("MyMainMenuManager");
    r.Register<MenuSounds>("MenuSounds");
    // The alert, attack and chase states are built around an EnemyStates reference and reached
    // through its fields, so they have no entries of their own in this list.
    r.Register<EnemyStates>("EnemyStates");
    r.Register<Vision>("Vision");
    r.Register<Enemy>("Enemy");
    r.Register<EnemyVoice>("EnemyVoice");
    r.Register<Missile>("Missile");
    r.Register<AutoMissile>("AutoMissile");
    r.Register<FaceCamera>("FaceCamera");
    r.Register<DynamicBillboardChange>("DynamicBillboardChange");
    r.Register<EnemyAnimation>("EnemyAnimation");
    r.Register<StaticBillboardChange>("StaticBillboardChange");
    r.Register<ProceduralAnimation>("ProceduralAnimation");
    r.Register<DeleteAfterAnimation>("DeleteAfterAnimation");
    r.Register<DoorScript>("DoorScript");
    r.Register<ElevatorScript>("ElevatorScript");
    r.Register<SwitchScript>("SwitchScript");
    r.Register<DangerZone>("DangerZone");
    r.Register<LightSourceSetup>("LightSourceSetup");
    r.Register<LevelManager>("LevelManager");
    r.Register<SecretScript>("SecretScript");
    r.Register<BonusScript>("BonusScript");
    r.Register<InteractionRelay>("InteractionRelay");
    r.Register<HudKeys>("HudKeys");
    r.Register<LevelExit>("LevelExit");
}

// CheckLevel is local to this file, so this call is its only way to the engine. The four helpers
// take the same engine and add the checks for their own areas.
void AddGameSceneChecks(Engine& engine)
{
    engine.AddSceneCheck(CheckLevel);
    AddWeaponSceneChecks(engine);
    AddEnemyLevelChecks(engine);
    AddLevelProgressChecks(engine);
    AddLevelObjectChecks(engine);
}
