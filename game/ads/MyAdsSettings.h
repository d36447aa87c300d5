#pragma once
// Paces full-screen interstitial advertisements: at least AdsIntervalTime seconds of real time
// since the last one was shown or closed, and one eligible request out of every AdsFrequency.

#include "engine/core/Component.h"

namespace fs {
class AdsService;
}

class MyAdsSettings : public fs::Component
{
public:
    float AdsIntervalTime = 10;
    int AdsFrequency = 1;
    bool enableOnStart = false;

    static fs::Ref<MyAdsSettings> _instance;
    static float TimeWhenLastAdsShown;
    static int Adsincrement; ///< the state dump shows it by this spelling

    static MyAdsSettings* Instance() { return _instance.Get(); }

    void Awake() override;
    void Start() override;

    void ShowInterstitialAds();
    bool IsShowAdsReady();
    void ShowAds(float delay);
    void ShowRewardedVideo();
    void InterstitialClosed();
    void CompleteMethod(bool watchedToEnd);

    /// The class-wide pacing goes back to how a fresh run starts (tests).
    static void ResetPacing();

    static void Describe(fs::TypeInfo<MyAdsSettings>& t);

private:
    fs::Routine DelayedShow(float delay);
    fs::AdsService* Service() const;
    float RealTime() const;
};
