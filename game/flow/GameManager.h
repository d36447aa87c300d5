#pragma once
// The level's game flow: the ammunition pools every weapon draws on, pause and resume, the death
// sequence, and the commands of the death and pause screens (restart, main menu, exit).

#include "engine/core/Component.h"
#include "game/flow/AmmoType.h"

class GameManager : public fs::Component
{
public:
    static fs::Ref<GameManager> _instance;
    static GameManager* Instance() { return _instance.Get(); }

    int BulletMax = 0;
    int ShellMax = 0;
    int ClipMax = 0;
    int GrenadeMax = 0;
    int RocketMax = 0;
    int EnergyCellMax = 0;
    int Bullet = 0;
    int Shell = 0;
    int Clip = 0;
    int Grenade = 0;
    int Rocket = 0;
    int EnergyCell = 0;
    fs::Ref<fs::GameObject> deathScreen;
    fs::Ref<fs::GameObject> pauseScreen;
    bool paused = false;
    fs::Ref<fs::GameObject> touchPanel;

    void Awake() override;
    void Update() override;

    int AmmoLeft(AmmoType type) const;
    void SetNewAmmoAmount(AmmoType type, int amount);
    void AddAmmo(AmmoType type, int amount);
    void PlayerDeath();
    void InitGame();
    void CheckPauseGame();
    void UnPause();
    void RestartLevel();
    void ReturnToMainMenu();
    void ExitTheGame();

    /// The time scale while paused: almost, but not quite, stopped.
    static constexpr float kPausedTimeScale = 0.0000001f;

    static void Describe(fs::TypeInfo<GameManager>& t);

private:
    int* Pool(AmmoType type);
    void FindScreens();
};
