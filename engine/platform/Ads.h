#pragma once
/// The advertising service the game paces its interstitials over.
///
/// The game asks whether an interstitial (or a rewarded video) can be shown at once and asks for
/// it to be shown, with a callback when the player closes it (or finishes the video). Initialise
/// may be called again and again: it (re)starts loading. Callbacks arrive on the main thread,
/// during a frame.
///
/// Two services ship: the local one, which needs no network and shows the game's own posters
/// after a short "load", and the disabled one, for players who turned advertisements off: it
/// never has anything ready and never requests anything.

#include "engine/core/Subsystem.h"

#include <functional>
#include <string>

namespace fs {

class AdsService : public Subsystem
{
public:
    virtual void Initialize() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial(std::function<void()> onClosed) = 0;
    virtual bool IsRewardedVideoReady() const = 0;
    virtual void ShowRewardedVideo(std::function<void(bool watchedToEnd)> onComplete) = 0;
    /// True while an advertisement covers the screen.
    virtual bool Showing() const = 0;
};

/// Advertisements turned off: nothing is loaded, requested or shown.
class DisabledAdsService : public AdsService
{
public:
    void Initialize() override {}
    bool IsInterstitialReady() const override { return false; }
    void ShowInterstitial(std::function<void()>) override {}
    bool IsRewardedVideoReady() const override { return false; }
    void ShowRewardedVideo(std::function<void(bool)>) override {}
    bool Showing() const override { return false; }
};

/// Shows the game's own posters. An advertisement is "loaded" `loadSeconds` of real time after
/// Initialize; showing one uses it up. How it is drawn is up to the presenter the UI installs;
/// without one (headless runs) it closes by itself after `headlessShowSeconds`.
class LocalAdsService : public AdsService
{
public:
    /// The real-time clock, seconds since start (the engine's).
    explicit LocalAdsService(std::function<double()> clock) : clock_(std::move(clock)) {}

    void Initialize() override;
    bool IsInterstitialReady() const override;
    void ShowInterstitial(std::function<void()> onClosed) override;
    bool IsRewardedVideoReady() const override;
    void ShowRewardedVideo(std::function<void(bool)> onComplete) override;
    bool Showing() const override { return showing_; }

    /// Checks the clock: loads finish, self-closing advertisements close.
    void AfterUpdates(float deltaTime) override;

    /// Puts an advertisement on screen; calls `close(watchedToEnd)` when the player closes it.
    /// `rewarded` is true for a rewarded video.
    using Presenter = std::function<void(bool rewarded, std::function<void(bool watchedToEnd)> close)>;
    void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

    double loadSeconds = 1.0;
    double headlessShowSeconds = 2.0;
    int interstitialsShown = 0;
    int rewardedShown = 0;

private:
    void Close(bool watchedToEnd);

    std::function<double()> clock_;
    Presenter presenter_;
    double loadStarted_ = -1;
    bool loaded_ = false;
    bool showing_ = false;
    double shownAt_ = 0;
    std::function<void()> onClosed_;
    std::function<void(bool)> onComplete_;
};

} // namespace fs
