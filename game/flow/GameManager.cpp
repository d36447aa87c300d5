#include "game/flow/GameManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/ads/MyAdsSettings.h"
#include "game/player/PlayerDown.h"
#include "game/save/TinySaveSystem.h"
#include "game/ui/ClosableScreen.h"

using namespace fs;

Ref<GameManager> GameManager::_instance;

void GameManager::Describe(TypeInfo<GameManager>& t)
{
    t.Field("BulletMax", &GameManager::BulletMax)
        .Field("ShellMax", &GameManager::ShellMax)
        .Field("ClipMax", &GameManager::ClipMax)
        .Field("GrenadeMax", &GameManager::GrenadeMax)
        .Field("RocketMax", &GameManager::RocketMax)
        .Field("EnergyCellMax", &GameManager::EnergyCellMax)
        .Field("Bullet", &GameManager::Bullet)
        .Field("Shell", &GameManager::Shell)
        .Field("Clip", &GameManager::Clip)
        .Field("Grenade", &GameManager::Grenade)
        .Field("Rocket", &GameManager::Rocket)
        .Field("EnergyCell", &GameManager::EnergyCell)
        .Field("deathScreen", &GameManager::deathScreen)
        .Field("pauseScreen", &GameManager::pauseScreen)
        .Field("paused", &GameManager::paused)
        .Field("touchPanel", &GameManager::touchPanel)
        .Static("_instance", &GameManager::_instance)
        .Operation("UnPause", &GameManager::UnPause)
        .Operation("RestartLevel", &GameManager::RestartLevel)
        .Operation("ReturnToMainMenu", &GameManager::ReturnToMainMenu)
        .Operation("ExitTheGame", &GameManager::ExitTheGame)
        .Operation("PlayerDeath", &GameManager::PlayerDeath)
        .Operation("CheckPauseGame", &GameManager::CheckPauseGame)
        .Validate([](const GameManager& gm, ValidateContext& ctx) {
            const GameObject& o = gm.Object();
            if (o.Name() != "GameManager")
                ctx.Error("GameManager", "the game manager's object must be named \"GameManager\"");
            GameObject* canvas = o.FindChild("Canvas");
            if (!canvas) {
                ctx.Error("GameManager", "needs a direct child \"Canvas\"");
                return;
            }
            for (const char* screen : {"DeathScreen", "PauseScreen", "EndScreen"})
                if (!canvas->FindChild(screen))
                    ctx.Error("GameManager",
                              std::string("\"GameManager/Canvas\" needs a child \"") + screen + "\"");
        });
}

int* GameManager::Pool(AmmoType type)
{
    switch (type) {
    case AmmoType::Bullet:
        return &Bullet;
    case AmmoType::Shell:
        return &Shell;
    case AmmoType::Clip:
        return &Clip;
    case AmmoType::Grenade:
        return &Grenade;
    case AmmoType::Rocket:
        return &Rocket;
    case AmmoType::EnergyCell:
        return &EnergyCell;
    default:
        return nullptr;
    }
}

int GameManager::AmmoLeft(AmmoType type) const
{
    if (type == AmmoType::InfinityAmmo)
        return 10121993;
    const int* pool = const_cast<GameManager*>(this)->Pool(type);
    return pool ? *pool : 0;
}

// No clamping at 0 or at the maximum: the pools hold what they are given.
void GameManager::SetNewAmmoAmount(AmmoType type, int amount)
{
    if (int* pool = Pool(type))
        *pool = amount;
}

void GameManager::AddAmmo(AmmoType type, int amount)
{
    if (int* pool = Pool(type))
        *pool += amount;
}

void GameManager::Awake()
{
    GameManager* existing = _instance.Get();
    if (existing && existing != this) {
        // A second game manager gives way: the first one starts over, this one's object goes.
        existing->InitGame();
        GetScene().Destroy(&Object());
        return;
    }
    _instance = Ref<GameManager>(this);
    InitGame();
}

void GameManager::FindScreens()
{
    GameObject* canvas = Object().FindChild("Canvas");
    deathScreen = canvas ? canvas->FindChild("DeathScreen") : nullptr;
    pauseScreen = canvas ? canvas->FindChild("PauseScreen") : nullptr;
    if (GameObject* d = deathScreen.Get())
        d->SetActive(false);
    if (GameObject* p = pauseScreen.Get())
        p->SetActive(false);
}

void GameManager::InitGame()
{
    FindScreens();
    Context().GetTime().timeScale = 1;
    paused = false;
}

// Runs while paused, dead and on the end screen too.
void GameManager::Update()
{
    if (Context().GetInput().GetButtonDown("Restart")) {
        Log::Info("level: starting " + Context().ActiveSceneName() + " over");
        RestartLevel();
        return;
    }
    Input& input = Context().GetInput();
    // Escape always pauses and resumes, whatever "Pause" is bound to, so no binding locks a
    // player out of the menu. On the pause screen "Cancel" (a pad's B) goes back to the game.
    if (input.GetButtonDown("Pause") || input.GetKeyDown(Key::Escape) ||
        (paused && input.GetButtonDown("Cancel"))) {
        // A screen open over the pause screen (the settings) closes first, by itself.
        GameObject* p = pauseScreen.Get();
        if (paused && p && p->GetComponentInChildren<ClosableScreen>())
            return;
        paused = !paused;
        if (p)
            p->SetActive(paused);
        CheckPauseGame();
        // The press that left the menu is not also the player's (B is "Interact" in play too).
        if (!paused)
            input.Consume("Cancel");
    }
}

void GameManager::CheckPauseGame()
{
    if (paused) {
        Context().GetTime().timeScale = kPausedTimeScale;
        if (GameObject* t = touchPanel.Get())
            t->SetActive(false);
    } else {
        Context().GetTime().timeScale = 1;
        if (GameObject* t = touchPanel.Get())
            t->SetActive(true);
        Log::Info("Here");
    }
}

// The pause screen stays as it is: hiding it belongs to the resume control's own wiring.
void GameManager::UnPause()
{
    Context().GetTime().timeScale = 1;
    paused = false;
    if (GameObject* t = touchPanel.Get())
        t->SetActive(true);
}

void GameManager::PlayerDeath()
{
    PutPlayerDown(GetScene());
    if (GameObject* d = deathScreen.Get())
        d->SetActive(true);
    if (MyAdsSettings* ads = MyAdsSettings::Instance())
        ads->ShowInterstitialAds();
}

void GameManager::RestartLevel()
{
    Context().LoadScene(Context().ActiveSceneName());
}

void GameManager::ReturnToMainMenu()
{
    Context().GetTime().timeScale = 1;
    FindScreens();
    Context().LoadScene(0);
    Log::Info("Get to Main Menu");
}

void GameManager::ExitTheGame()
{
    TinySaveSystem::SaveToDisk();
    Context().Quit();
}
