#pragma once
// The View page of the settings screen: one left/right selector for each of the player's view
// options (field of view, head bob and its strength, camera shake, screen flashes, crosshair and
// its colour, interface size, frame-rate counter, captions). The selectors start at the options
// in force; each change is stored in the preferences store and takes effect at once.

#include "engine/core/Component.h"

#include <vector>

class HorizontalSelector;

class ViewSettings : public fs::Component
{
public:
    fs::Ref<HorizontalSelector> fieldOfViewSelector;
    fs::Ref<HorizontalSelector> headBobSelector;
    fs::Ref<HorizontalSelector> headBobStrengthSelector;
    fs::Ref<HorizontalSelector> cameraShakeSelector;
    fs::Ref<HorizontalSelector> flashSelector;
    fs::Ref<HorizontalSelector> crosshairSelector;
    fs::Ref<HorizontalSelector> crosshairColorSelector;
    fs::Ref<HorizontalSelector> uiScaleSelector;
    fs::Ref<HorizontalSelector> frameRateSelector;
    fs::Ref<HorizontalSelector> captionsSelector;

    void Start() override;

    /// The values the numeric selectors offer, in their order (degrees, or fractions of 1).
    static const std::vector<float>& FieldOfViewSteps();
    static const std::vector<float>& BobStrengthSteps();
    static const std::vector<float>& FlashSteps();
    static const std::vector<float>& UiScaleSteps();
    /// The entry of `steps` nearest to `value`.
    static int NearestStep(const std::vector<float>& steps, float value);

    static void Describe(fs::TypeInfo<ViewSettings>& t);

private:
    /// Gives the main camera the new field of view at once, even while the game is paused (the
    /// weapons ease it only while the game runs).
    void FollowFieldOfView();
    float fieldOfViewScale_ = 1;
};
