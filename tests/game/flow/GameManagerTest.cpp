/*
 * Runs a GameManager in a small hand-built scene and checks what it does to time, screens,
 * ammunition and the player. The fixture builds the objects first and each test then calls
 * Create(), so a test can still add a player or change the time scale before the manager starts.
 * From there input, Step() and direct calls drive it, and the tests read the results from its
 * public fields, the active state of the screens, the engine's time scale and the captured log
 * lines.
 */
#include "GameFixture.h"

#include "engine/platform/Ads.h"
#include "game/ads/MyAdsSettings.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerHealth.h"
#include "game/player/PlayerMovement.h"

using namespace fs;
using namespace fs::test;

namespace {

// An interstitial is ready at any time and is only counted. The callback is dropped, so nothing
// that waits for an ad to close will run in these tests.
class CountingAds : public AdsService
{
public:
    int shown = 0;
    void Initialize() override {}
    bool IsInterstitialReady() const override { return true; }
    void ShowInterstitial(std::function<void()>) override { ++shown; }
    bool IsRewardedVideoReady() const override { return false; }
    void ShowRewardedVideo(std::function<void(bool)>) override {}
    bool Showing() const override { return false; }
};

// The manager's instance and the ad pacing are static and outlive a test, so both are reset before
// and after each one.
class Flow : public GameFixture
{
protected:
    void SetUp() override
    {
        GameManager::_instance.Reset();
        MyAdsSettings::ResetPacing();
        // The engine takes ownership, so `ads` is a borrowed pointer for reading the count.
        ads = static_cast<CountingAds*>(engine.AddSubsystem<AdsService>(std::make_unique<CountingAds>()));
        root = Make("GameManager");
        canvas = Make("Canvas", root);
        death = Make("DeathScreen", canvas);
        pause = Make("PauseScreen", canvas);
        touch = Make("TouchPanel");
        gm = Add<GameManager>(root);
        // The touch panel is assigned by hand. The death screen is not, yet the first test finds
        // it in the manager's field after Create(), so its name and place under Canvas matter.
        gm->touchPanel = touch;
        gm->Shell = 100;
        gm->ShellMax = 100;
        Add<MyAdsSettings>(Make("Ads"));
    }
    void TearDown() override
    {
        GameManager::_instance.Reset();
        MyAdsSettings::ResetPacing();
    }
    // The frame after the release lets the next call count as a new key press. Without it, two
    // calls in a row could look like one long hold.
    void PressEscape()
    {
        In().Hold(Key::Escape);
        Step(1, 0.02);
        In().Release(Key::Escape);
        Step(1, 0.02);
    }

    CountingAds* ads = nullptr;
    GameObject *root = nullptr, *canvas = nullptr, *death = nullptr, *pause = nullptr, *touch = nullptr;
    GameManager* gm = nullptr;
};

TEST_F(Flow, CreationHidesTheScreensAndStartsRunning)
{
    // Starts away from 1, so the later check proves that creation itself sets the scale.
    engine.GetTime().timeScale = 0.5f;
    Create();
    EXPECT_EQ(GameManager::Instance(), gm);
    EXPECT_FALSE(death->ActiveSelf());
    EXPECT_FALSE(pause->ActiveSelf());
    EXPECT_EQ(gm->deathScreen.Get(), death);
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1);
    EXPECT_FALSE(gm->paused);
}

TEST_F(Flow, PoolOperationsFollowTheirAmmoType)
{
    Create();
    EXPECT_EQ(gm->AmmoLeft(AmmoType::InfinityAmmo), 10121993);
    // A value that names no pool reads as 0.
    EXPECT_EQ(gm->AmmoLeft(static_cast<AmmoType>(42)), 0);
    // 100 + 50 gives 150 although ShellMax is 100, and 150 - 200 then gives -50.
    gm->AddAmmo(AmmoType::Shell, 50);
    EXPECT_EQ(gm->Shell, 150) << "no cap at the maximum";
    gm->AddAmmo(AmmoType::Shell, -200);
    EXPECT_EQ(gm->Shell, -50) << "no floor at 0 either";
    gm->SetNewAmmoAmount(AmmoType::Rocket, 7);
    EXPECT_EQ(gm->AmmoLeft(AmmoType::Rocket), 7);
    // The total of the six pools must stay the same through three writes that belong to none of
    // them.
    int before = gm->Bullet + gm->Shell + gm->Clip + gm->Grenade + gm->Rocket + gm->EnergyCell;
    gm->AddAmmo(AmmoType::InfinityAmmo, 5);
    gm->SetNewAmmoAmount(AmmoType::InfinityAmmo, 5);
    gm->AddAmmo(static_cast<AmmoType>(9), 5);
    EXPECT_EQ(gm->Bullet + gm->Shell + gm->Clip + gm->Grenade + gm->Rocket + gm->EnergyCell, before);
}

TEST_F(Flow, EscapeTogglesPauseTimeScaleScreenAndTouchPanel)
{
    Create();
    Step();
    PressEscape();
    EXPECT_TRUE(gm->paused);
    // Paused time is tiny but not zero, and a scale of 0 would fail this comparison.
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1e-7f);
    EXPECT_TRUE(pause->ActiveSelf());
    EXPECT_FALSE(touch->ActiveSelf());
    EXPECT_TRUE(logLines.empty());
    PressEscape();
    EXPECT_FALSE(gm->paused);
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1);
    EXPECT_FALSE(pause->ActiveSelf());
    EXPECT_TRUE(touch->ActiveSelf());
    // The whole log is compared, so resuming writes exactly one line and pausing none.
    EXPECT_EQ(logLines, (std::vector<std::string>{"Here"}));
}

TEST_F(Flow, UnPauseResumesButLeavesThePauseScreenShown)
{
    Create();
    Step();
    PressEscape();
    gm->UnPause();
    EXPECT_FALSE(gm->paused);
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1);
    EXPECT_TRUE(touch->ActiveSelf());
    EXPECT_TRUE(pause->ActiveSelf()) << "hiding it is the resume button's own wiring";
}

TEST_F(Flow, TheDeathSequenceHidesThePlayersChildrenButTheCamera)
{
    GameObject* player = Make("Player");
    player->SetTag("Player");
    auto* movement = Add<PlayerMovement>(player);
    auto* health = Add<PlayerHealth>(player);
    health->maxHealth = 100;
    health->godHealth = 100;
    GameObject* camera = Make("Main Camera", player);
    camera->SetTag("MainCamera");
    GameObject* body = Make("Body", player);
    // Carries the camera's tag on purpose, to show that the name Canvas outweighs it.
    GameObject* cameraCanvas = Make("Canvas", player);
    cameraCanvas->SetTag("MainCamera");
    Create();
    Step();
    // An unusual scale tells "left alone" apart from "set back to 1".
    engine.GetTime().timeScale = 0.75f;
    gm->PlayerDeath();
    EXPECT_FALSE(movement->Enabled());
    EXPECT_FALSE(health->Enabled());
    EXPECT_TRUE(camera->ActiveSelf());
    EXPECT_FALSE(body->ActiveSelf());
    EXPECT_FALSE(cameraCanvas->ActiveSelf()) << "a child named Canvas goes whatever its tag";
    EXPECT_TRUE(death->ActiveSelf());
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 0.75f) << "the world keeps running behind the death screen";
    // Twenty frames make 0.4 s, time enough for the request to come, and for a second one to show
    // up if there were any.
    Step(20, 0.02);
    EXPECT_EQ(ads->shown, 1) << "an interstitial was requested";
}

TEST_F(Flow, ASecondGameManagerGivesWayAndRestartsTheFirst)
{
    Create();
    Step();
    // Pausing and showing the death screen first gives the restart something to undo.
    PressEscape();
    death->SetActive(true);
    GameObject* second = Make("GameManager");
    // A Ref turns false when its object is destroyed, where a plain pointer would dangle.
    Ref<GameObject> ref(second);
    Add<GameManager>(second);
    Create();
    EXPECT_EQ(GameManager::Instance(), gm);
    EXPECT_FALSE(gm->paused);
    EXPECT_FALSE(death->ActiveSelf());
    EXPECT_FALSE(pause->ActiveSelf());
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1);
    Step();
    EXPECT_FALSE(ref) << "the second one's object is gone";
}

TEST_F(Flow, ReturningToTheMenuResetsTimeAndSaysSo)
{
    Create();
    Step();
    PressEscape();
    gm->ReturnToMainMenu();
    EXPECT_FLOAT_EQ(engine.GetTime().timeScale, 1);
    EXPECT_FALSE(pause->ActiveSelf());
    EXPECT_EQ(logLines.back(), "Get to Main Menu");
}

} // namespace
