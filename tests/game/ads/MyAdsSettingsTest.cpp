/*
 * Checks when advertisements are shown, first through the game's MyAdsSettings component and then
 * on the local and disabled services alone. In the Pacing tests a component request passes through
 * the pacing rules and a real-time delay, and ends as a count in a fake service. The request
 * counter and the time of the last show are static, so they outlive a component and are reset
 * around each test. The tests move time themselves, by engine frames or by a clock variable handed
 * to the service.
 */
#include "GameFixture.h"

#include "engine/platform/Ads.h"
#include "game/ads/MyAdsSettings.h"

using namespace fs;
using namespace fs::test;

namespace {

/// A scripted advertising service: ready or not as the test says, and it records what it is asked.
class FakeAds : public AdsService
{
public:
    // Answers for interstitials and rewarded videos alike.
    bool ready = true;
    int initializes = 0;
    int shown = 0;
    // Holds the closing callback of the latest interstitial until a test calls it to play the
    // player closing it. It is empty before the first show.
    std::function<void()> closeLast;
    void Initialize() override { ++initializes; }
    bool IsInterstitialReady() const override { return ready; }
    void ShowInterstitial(std::function<void()> onClosed) override
    {
        ++shown;
        closeLast = std::move(onClosed);
    }
    bool IsRewardedVideoReady() const override { return ready; }
    // Finishes at once, inside the call, with the video counted as watched.
    void ShowRewardedVideo(std::function<void(bool)> done) override
    {
        ++shown;
        done(true);
    }
    bool Showing() const override { return false; }
};

class Pacing : public GameFixture
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left in the static counter and time.
        MyAdsSettings::ResetPacing();
        // The engine owns the fake; the fixture's pointers only borrow it. It is added under the
        // interface type, hence the cast back below.
        ads = engine.AddSubsystem<AdsService>(std::make_unique<FakeAds>());
        fake = static_cast<FakeAds*>(ads);
        // The component is only added here. Each test calls Create() itself, so it can set fields
        // before start-up code runs.
        settings = Add<MyAdsSettings>(Make("Ads"));
    }
    void TearDown() override { MyAdsSettings::ResetPacing(); }

    /// Advances real time only (the game is paused: scaled time all but stops).
    void WaitReal(double seconds)
    {
        engine.GetTime().timeScale = 1e-7f;
        // The small slack absorbs rounding. Nine steps of 0.1 add up to slightly less than 0.9,
        // which would otherwise let WaitReal(0.9) run a tenth frame.
        for (double t = 0; t < seconds - 1e-9; t += 0.1)
            Step(1, 0.1);
        engine.GetTime().timeScale = 1;
    }

    AdsService* ads = nullptr;
    FakeAds* fake = nullptr;
    MyAdsSettings* settings = nullptr;
};

TEST_F(Pacing, TheFirstDeathShowsAnAdvertisementAfterAFifthOfARealSecond)
{
    Create();
    Step();
    EXPECT_EQ(MyAdsSettings::Instance(), settings);
    EXPECT_EQ(fake->initializes, 1) << "the service is initialised before the first tick";
    settings->ShowInterstitialAds();
    // The counter moves from 1 to 2 at the request itself, before anything is shown.
    EXPECT_EQ(MyAdsSettings::Adsincrement, 2);
    EXPECT_EQ(fake->shown, 0);
    WaitReal(0.1);
    EXPECT_EQ(fake->shown, 0);
    WaitReal(0.2);
    EXPECT_EQ(fake->shown, 1) << "the delay is real time, so it passes while paused";
}

TEST_F(Pacing, RequestsInsideTheIntervalAreDroppedWithoutCounting)
{
    // Quarter-second frames keep the real-time clock exact, so the strict test can be seen.
    auto quarters = [&](int n) {
        engine.GetTime().timeScale = 1e-7f;
        Step(n, 0.25);
    };
    Create();
    quarters(1); // 0.25
    settings->ShowInterstitialAds();
    quarters(1); // 0.5: the 0.2 s delay is over
    ASSERT_EQ(fake->shown, 1);
    // The time is taken at the show (0.5), not at the request (0.25), so the ten-second interval
    // runs to 10.5.
    EXPECT_FLOAT_EQ(MyAdsSettings::TimeWhenLastAdsShown, 0.5f);

    quarters(39); // 10.25
    settings->ShowInterstitialAds();
    EXPECT_EQ(MyAdsSettings::Adsincrement, 2) << "too soon: the counter stays";
    quarters(1); // 10.5, exactly the interval after the show
    settings->ShowInterstitialAds();
    EXPECT_EQ(MyAdsSettings::Adsincrement, 2) << "exactly the interval is still too soon";
    // Now 10.25 s have passed since the show, so the request counts.
    quarters(1); // 10.75
    settings->ShowInterstitialAds();
    EXPECT_EQ(MyAdsSettings::Adsincrement, 3);

    // The interval counts again from when the player closes the advertisement.
    quarters(1);
    ASSERT_EQ(fake->shown, 2);
    quarters(8); // 13.0
    fake->closeLast();
    EXPECT_FLOAT_EQ(MyAdsSettings::TimeWhenLastAdsShown, 13.0f);
    // This is 12 s after the second show at 11.0 but exactly 10 s after the close at 13.0. The
    // request is dropped, which proves that the close restarted the interval.
    quarters(40); // 23.0
    settings->ShowInterstitialAds();
    EXPECT_EQ(MyAdsSettings::Adsincrement, 3);
}

TEST_F(Pacing, ClosingAnAdvertisementAfterARestartStillStartsTheInterval)
{
    auto quarters = [&](int n) {
        engine.GetTime().timeScale = 1e-7f;
        Step(n, 0.25);
    };
    Create();
    quarters(1);
    settings->ShowInterstitialAds();
    quarters(1); // 0.5: shown
    ASSERT_EQ(fake->shown, 1);

    // The level restarts while it shows: the asking component goes, the new level has its own.
    engine.GetScene().DestroyImmediate(&settings->Object());
    // From here on settings points to a destroyed component, so only the new one may be used. The
    // callback held by the fake still has to work.
    MyAdsSettings* again = Add<MyAdsSettings>(Make("Ads again"));
    Create();
    quarters(10); // 3.0: the player closes it
    fake->closeLast();
    EXPECT_FLOAT_EQ(MyAdsSettings::TimeWhenLastAdsShown, 3.0f);

    quarters(30); // 10.5: the next death, 7.5 s after the close, is inside the interval
    again->ShowInterstitialAds();
    // A full second is longer than the 0.2 s delay, so a request wrongly let through would have
    // shown by now.
    quarters(4);
    EXPECT_EQ(fake->shown, 1);
    quarters(8); // 13.5: past it
    again->ShowInterstitialAds();
    quarters(1);
    EXPECT_EQ(fake->shown, 2);
}

TEST_F(Pacing, FrequencyShowsOneEligibleRequestInN)
{
    settings->AdsFrequency = 3;
    settings->AdsIntervalTime = 0;
    Create();
    Step();
    std::vector<int> shownAfter;
    for (int k = 1; k <= 9; ++k) {
        // Puts the last show far in the past, so the interval never blocks a request and the
        // counter alone decides.
        MyAdsSettings::TimeWhenLastAdsShown = -30;
        settings->ShowInterstitialAds();
        WaitReal(0.3);
        shownAfter.push_back(fake->shown);
    }
    // The counter starts at 1: the 3rd, 6th and 9th eligible requests show one.
    EXPECT_EQ(shownAfter, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
}

TEST_F(Pacing, NoInterstitialReadyAsksTheServiceToLoadAgain)
{
    Create();
    Step();
    fake->ready = false;
    // Read after start-up, which has already initialised the service once. The readiness check and
    // the request then add two between them, and the request is not counted.
    int before = fake->initializes;
    EXPECT_FALSE(settings->IsShowAdsReady());
    settings->ShowInterstitialAds();
    EXPECT_EQ(fake->initializes, before + 2);
    EXPECT_EQ(MyAdsSettings::Adsincrement, 1);
}

TEST_F(Pacing, ShowAdsBypassesPacingAfterItsDelayEvenWhilePaused)
{
    Create();
    Step();
    // Pretends an advertisement was shown just now, so a paced request would be dropped as too
    // soon.
    MyAdsSettings::TimeWhenLastAdsShown = static_cast<float>(engine.GetTime().realtimeSinceStartup);
    settings->ShowAds(1.0f);
    WaitReal(0.9);
    EXPECT_EQ(fake->shown, 0);
    WaitReal(0.2);
    EXPECT_EQ(fake->shown, 1);
    // The rewarded video needs no frame to pass: it shows within the call.
    settings->ShowRewardedVideo();
    EXPECT_EQ(fake->shown, 2);
}

TEST_F(Pacing, EnableOnStartRequestsOnceBeforeTheFirstTick)
{
    settings->enableOnStart = true;
    Create();
    Step();
    EXPECT_EQ(MyAdsSettings::Adsincrement, 2);
}

TEST(LocalAds, LoadsAfterAShortTimeAndClosesItselfWithoutAPresenter)
{
    double now = 0;
    LocalAdsService ads([&] { return now; });
    EXPECT_FALSE(ads.IsInterstitialReady());
    ads.Initialize();
    now = 0.5;
    // Time comes from the clock variable, so AfterUpdates is passed 0 and only makes the service
    // look at the clock again.
    ads.AfterUpdates(0);
    EXPECT_FALSE(ads.IsInterstitialReady());
    now = 1.0;
    ads.AfterUpdates(0);
    ASSERT_TRUE(ads.IsInterstitialReady());
    bool closed = false;
    ads.ShowInterstitial([&] { closed = true; });
    EXPECT_TRUE(ads.Showing());
    EXPECT_FALSE(ads.IsInterstitialReady()) << "showing one uses it up";
    // 2.5 s after the show, the service closes it and runs the callback during AfterUpdates.
    now = 3.5;
    ads.AfterUpdates(0);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(ads.Showing());
}

TEST(LocalAds, APresenterDecidesWhenItCloses)
{
    double now = 0;
    LocalAdsService ads([&] { return now; });
    std::function<void(bool)> close;
    ads.SetPresenter([&](bool rewarded, std::function<void(bool)> c) {
        EXPECT_TRUE(rewarded);
        close = std::move(c);
    });
    ads.Initialize();
    now = 2;
    bool watched = false;
    ads.ShowRewardedVideo([&](bool w) { watched = w; });
    // Without a presenter 2.5 s was enough to close; here 98 s change nothing until close is
    // called, and its argument reaches the caller as watched.
    now = 100;
    ads.AfterUpdates(0);
    EXPECT_TRUE(ads.Showing());
    close(true);
    EXPECT_TRUE(watched);
    EXPECT_FALSE(ads.Showing());
}

TEST(DisabledAds, NeverOffersAnything)
{
    DisabledAdsService ads;
    ads.Initialize();
    EXPECT_FALSE(ads.IsInterstitialReady());
    EXPECT_FALSE(ads.IsRewardedVideoReady());
}

} // namespace
