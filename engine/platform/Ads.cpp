/*
 * Simulates advertisements by the clock: Initialize starts a load, either Show method uses it up,
 * and Close ends the showing and runs the callback. AfterUpdates must be called regularly to close
 * one that has no presenter. A new load needs another Initialize.
 */
#include "engine/platform/Ads.h"

namespace fs {

void LocalAdsService::Initialize()
{
    if (loaded_ || showing_)
        return;
    // A negative start means no load is running; repeated calls leave a running one alone.
    if (loadStarted_ < 0)
        loadStarted_ = clock_();
}

bool LocalAdsService::IsInterstitialReady() const
{
    // Compares the clock itself, so readiness does not wait for AfterUpdates.
    return !showing_ && (loaded_ || (loadStarted_ >= 0 && clock_() - loadStarted_ >= loadSeconds));
}

bool LocalAdsService::IsRewardedVideoReady() const
{
    return IsInterstitialReady();
}

void LocalAdsService::ShowInterstitial(std::function<void()> onClosed)
{
    if (!IsInterstitialReady())
        return;
    loaded_ = false;
    loadStarted_ = -1;
    showing_ = true;
    shownAt_ = clock_();
    ++interstitialsShown;
    onClosed_ = std::move(onClosed);
    onComplete_ = nullptr;
    if (presenter_)
        presenter_(false, [this](bool watched) { Close(watched); });
}

void LocalAdsService::ShowRewardedVideo(std::function<void(bool)> onComplete)
{
    if (!IsRewardedVideoReady())
        return;
    loaded_ = false;
    loadStarted_ = -1;
    showing_ = true;
    shownAt_ = clock_();
    ++rewardedShown;
    onClosed_ = nullptr;
    onComplete_ = std::move(onComplete);
    if (presenter_)
        presenter_(true, [this](bool watched) { Close(watched); });
}

void LocalAdsService::Close(bool watchedToEnd)
{
    if (!showing_)
        return;
    showing_ = false;
    // State and callbacks are cleared before the call, so a callback may show another
    // advertisement without its own callback being wiped.
    auto closed = std::move(onClosed_);
    auto complete = std::move(onComplete_);
    onClosed_ = nullptr;
    onComplete_ = nullptr;
    if (closed)
        closed();
    if (complete)
        complete(watchedToEnd);
}

void LocalAdsService::AfterUpdates(float)
{
    double now = clock_();
    if (!loaded_ && loadStarted_ >= 0 && now - loadStarted_ >= loadSeconds)
        loaded_ = true;
    if (showing_ && !presenter_ && now - shownAt_ >= headlessShowSeconds)
        Close(true);
}

} // namespace fs
