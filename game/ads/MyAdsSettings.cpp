/*
 * Decides when an interstitial may appear and passes the request to the engine's AdsService. A
 * request goes through a real-time interval test, then a counter test, then a short delayed
 * routine that shows the advertisement and restarts the interval. The clock and counter are
 * static, so pacing carries over from one level's component to the next.
 */
#include "game/ads/MyAdsSettings.h"

#include "engine/core/Engine.h"
#include "engine/platform/Ads.h"

using namespace fs;

Ref<MyAdsSettings> MyAdsSettings::_instance;
// Starting at -30 lets a request at time 0 pass the default interval of 10, since 0 - (-30) = 30.
float MyAdsSettings::TimeWhenLastAdsShown = -30;
// Starting at 1 with a frequency of 3, the first two eligible requests only count and the third
// shows.
int MyAdsSettings::Adsincrement = 1;

void MyAdsSettings::Describe(TypeInfo<MyAdsSettings>& t)
{
    t.Field("AdsIntervalTime", &MyAdsSettings::AdsIntervalTime)
        .Field("AdsFrequency", &MyAdsSettings::AdsFrequency)
        .Field("enableOnStart", &MyAdsSettings::enableOnStart)
        .Static("_instance", &MyAdsSettings::_instance)
        .Static("TimeWhenLastAdsShown", &MyAdsSettings::TimeWhenLastAdsShown)
        .Static("Adsincrement", &MyAdsSettings::Adsincrement)
        .Operation("ShowInterstitialAds", &MyAdsSettings::ShowInterstitialAds)
        .Operation("ShowAds", &MyAdsSettings::ShowAds)
        .Operation("ShowRewardedVideo", &MyAdsSettings::ShowRewardedVideo)
        .Validate([](const MyAdsSettings& a, ValidateContext& ctx) {
            if (a.AdsFrequency < 1)
                ctx.Error("MyAdsSettings.AdsFrequency",
                          "must be at least 1 (one advertisement every N deaths)");
        });
}

// These values must match the static initialisers above.
void MyAdsSettings::ResetPacing()
{
    _instance.Reset();
    TimeWhenLastAdsShown = -30;
    Adsincrement = 1;
}

AdsService* MyAdsSettings::Service() const
{
    return Context().Get<AdsService>();
}

float MyAdsSettings::RealTime() const
{
    return static_cast<float>(Context().GetTime().realtimeSinceStartup);
}

// The component that woke last becomes the instance.
void MyAdsSettings::Awake()
{
    _instance = Ref<MyAdsSettings>(this);
}

void MyAdsSettings::Start()
{
    if (AdsService* s = Service())
        s->Initialize();
    if (enableOnStart)
        ShowInterstitialAds();
}

// Not a pure query: when the interval has passed but nothing is loaded, it initialises the service
// again.
bool MyAdsSettings::IsShowAdsReady()
{
    float now = RealTime();
    // The comparison is strict: after a showing at 100 with interval 10, a request at exactly 110
    // is refused.
    if (!(now - TimeWhenLastAdsShown > AdsIntervalTime))
        return false;
    AdsService* s = Service();
    if (s && s->IsInterstitialReady())
        return true;
    if (s)
        s->Initialize();
    return false;
}

void MyAdsSettings::ShowInterstitialAds()
{
    if (!IsShowAdsReady())
        return;
    // A frequency below 1 is refused when the level loads; guard the division anyway.
    if (AdsFrequency >= 1 && Adsincrement % AdsFrequency == 0)
        StartRoutine(DelayedShow(0.2f), "DelayedShow");
    // Counts eligible requests, including those that show nothing; refused ones returned earlier.
    ++Adsincrement;
}

// Skips the interval and frequency tests and leaves the counter alone, but still restarts the
// interval.
void MyAdsSettings::ShowAds(float delay)
{
    StartRoutine(DelayedShow(delay), "DelayedShow");
}

Routine MyAdsSettings::DelayedShow(float delay)
{
    co_await WaitForSecondsRealtime(delay);
    // The pacing is class-wide: a close counts even when the level that asked has gone (it was
    // restarted while the advertisement showed), so the clock is the engine's, not the asker's.
    if (AdsService* s = Service())
        s->ShowInterstitial([self = Ref<MyAdsSettings>(this), engine = &Context()] {
            if (self)
                self->InterstitialClosed();
            else
                TimeWhenLastAdsShown = static_cast<float>(engine->GetTime().realtimeSinceStartup);
        });
    // Stamped at the request and again on closing: shown at 50 and closed at 80, the interval runs
    // from 80.
    TimeWhenLastAdsShown = RealTime();
}

void MyAdsSettings::InterstitialClosed()
{
    TimeWhenLastAdsShown = RealTime();
}

void MyAdsSettings::ShowRewardedVideo()
{
    AdsService* s = Service();
    if (!s)
        return;
    if (s->IsRewardedVideoReady())
        s->ShowRewardedVideo([self = Ref<MyAdsSettings>(this)](bool watched) {
            // The component may be gone when the video ends.
            if (self)
                self->CompleteMethod(watched);
        });
    else
        s->Initialize();
}

void MyAdsSettings::CompleteMethod(bool) {}
