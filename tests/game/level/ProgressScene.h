#pragma once
// A small level for the progress tests: a game manager with its end screen, a level manager, a
// player standing on a floor with movement, health and a flash overlay, and pickups and secret
// areas made on demand as trigger boxes beside the player.

#include "GameFixture.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Physics.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/level/BonusScript.h"
#include "game/level/LevelManager.h"
#include "game/level/SecretScript.h"
#include "game/player/FlashScreen.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerMovement.h"

#include <filesystem>

namespace fs::test {

class ProgressScene : public GameFixture
{
protected:
    void SetUp() override
    {
        GameManager::_instance.Reset();
        LevelManager::_instance.Reset();
        engine.AddSubsystem(std::make_unique<PhysicsService>(engine));
        audio = engine.AddSubsystem(std::make_unique<AudioService>(engine, false));

        GameObject* gmObject = Make("GameManager");
        GameObject* canvas = Make("Canvas", gmObject);
        Make("DeathScreen", canvas);
        Make("PauseScreen", canvas);
        endScreen = Make("EndScreen", canvas);
        nameTxt = Label("Level Name Txt", endScreen);
        GameObject* buttons = Make("Button_Container", endScreen);
        trophyTxt = Label("Trophy_txt", Make("Trophy", buttons));
        timeTxt = Label("Time_txt", Make("Time", buttons));
        itemsTxt = Label("Items_txt", Make("Items", buttons));
        secretsTxt = Label("Secrets_txt", Make("Secrets", buttons));
        gm = Add<GameManager>(gmObject);
        gm->Shell = 40;
        gm->ShellMax = 50;
        level = Add<LevelManager>(gmObject);

        GameObject* floor = Make("Floor");
        auto* box = Add<BoxCollider>(floor);
        box->SetCenter({0, -0.5f, 0});
        box->SetSize({60, 1, 60});

        player = Make("Player");
        player->SetTag("Player");
        player->SetPosition({0, 0.02f, 0});
        Add<CharacterMotor>(player);
        source = Add<AudioSource>(player);
        move = Add<PlayerMovement>(player);
        health = Add<PlayerHealth>(player);
        health->maxHealth = 100;
        health->godHealth = 200;
        health->maxArmor = 100;
        health->godArmor = 200;
        camera = Make("Main Camera", player);
        camera->SetTag("MainCamera");
        camera->SetLocalPosition({0, 1.6f, 0});
        playerCanvas = Make("Canvas", player);
        GameObject* flashObject = Make("Flash");
        flash = Add<FlashScreen>(flashObject);
        move->flash = flash;
        // The audio service reads clips from the content folder, relative to where we run.
        home = std::filesystem::current_path();
        std::filesystem::current_path(FLATSHOT_SOURCE_DIR);
        move->pickupSound = std::make_shared<AudioClip>();
        move->pickupSound->path = "sound/pickup_health.wav";
    }
    void TearDown() override
    {
        std::filesystem::current_path(home);
        GameManager::_instance.Reset();
        LevelManager::_instance.Reset();
    }

    Text* Label(const std::string& name, GameObject* parent)
    {
        GameObject* o = Make(name, parent);
        return Add<Text>(o);
    }

    /// A trigger box 1 m across, `x` metres to the player's right, with `tag`; its BonusScript is
    /// made before the scene starts, so fields can be set first.
    BonusScript* Pickup(const std::string& tag, float x, GameObject** objectOut = nullptr)
    {
        GameObject* o = Make(tag + " " + std::to_string(static_cast<int>(x)));
        o->SetTag(tag);
        o->SetPosition({x, 0.5f, 0});
        auto* box = Add<BoxCollider>(o);
        box->SetTrigger(true);
        if (objectOut)
            *objectOut = o;
        return Add<BonusScript>(o);
    }
    SecretScript* Secret(const std::string& name, float x)
    {
        GameObject* o = Make(name);
        o->SetPosition({x, 1, 0});
        auto* box = Add<BoxCollider>(o);
        box->SetTrigger(true);
        box->SetSize({1, 2, 1});
        return Add<SecretScript>(o);
    }

    /// Puts the player into whatever stands `x` metres to the right, and lets a few ticks pass.
    void WalkInto(float x)
    {
        player->SetPosition({x, 0.02f, 0});
        Step(3);
    }

    std::filesystem::path home;
    AudioService* audio = nullptr;
    GameManager* gm = nullptr;
    LevelManager* level = nullptr;
    GameObject* endScreen = nullptr;
    Text *nameTxt = nullptr, *trophyTxt = nullptr, *timeTxt = nullptr, *itemsTxt = nullptr,
         *secretsTxt = nullptr;
    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    GameObject* playerCanvas = nullptr;
    AudioSource* source = nullptr;
    PlayerMovement* move = nullptr;
    PlayerHealth* health = nullptr;
    FlashScreen* flash = nullptr;
};

} // namespace fs::test
