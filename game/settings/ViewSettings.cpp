/*
 * Connects the selectors of the View page to the run's ViewOptions. Start fills each selector,
 * sets its start index from the option in force and adds a listener that writes a new choice into
 * the option and calls ViewOptions::Store. Listeners ignore a call that brings no change, so
 * showing the page's first values stores nothing. The field of view has a second listener, which
 * rescales the main camera at once.
 */
#include "game/settings/ViewSettings.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"
#include "game/settings/ViewOptions.h"
#include "game/ui/HorizontalSelector.h"

#include <cmath>
#include <functional>
#include <string>

using namespace fs;

namespace {

// Rounds to whole degrees, so the default of 97.1143 is shown as 97. The two bytes at the end are
// the degree sign in UTF-8.
std::string Degrees(float value)
{
    return std::to_string(static_cast<int>(std::lround(value))) + "\xC2\xB0";
}

std::string Percent(float value)
{
    return std::to_string(static_cast<int>(std::lround(value * 100))) + "%";
}

// A numeric selector: its entries are the steps as text; it starts at the step nearest the
// option; choosing another step sets the option and stores the lot.
void Numeric(Engine& engine, HorizontalSelector* s, const std::vector<float>& steps, float& option,
             std::string (*text)(float))
{
    if (!s)
        return;
    // The entries are finished text with numbers, not translation keys.
    s->tryLocalizedText = false;
    s->KeyList.clear();
    for (float step : steps)
        s->KeyList.push_back(text(step));
    s->startIndex = ViewSettings::NearestStep(steps, option);
    // The listener outlives this call and keeps references to `steps` and `option`, so both must
    // live as long as the selector can report a change. Start passes the static step lists and
    // fields of the static ViewOptions; a local vector here would leave a dangling reference.
    s->OnChange.AddListener([&engine, s, &steps, &option](const MessageArg&) {
        // The selector's first call shows the option in force: a value between two steps (set in
        // the preferences file by hand) stays as it is until the player picks another.
        if (s->index < 0 || s->index >= static_cast<int>(steps.size()) ||
            s->index == ViewSettings::NearestStep(steps, option))
            return;
        // Reached only for a real change. With an option of 92 the nearest step is 90, at index 6:
        // a call with index 6 leaves 92 alone, while index 7 sets 95.
        option = steps[static_cast<std::size_t>(s->index)];
        ViewOptions::Store(engine);
    });
}

// An on/off selector ("option.on", "option.off": entry 0 is on).
void Switch(Engine& engine, HorizontalSelector* s, bool& option)
{
    if (!s)
        return;
    s->tryLocalizedText = true;
    s->KeyList = {"option.on", "option.off"};
    s->startIndex = option ? 0 : 1;
    s->OnChange.AddListener([&engine, s, &option](const MessageArg&) {
        const bool on = s->index == 0;
        // Skips the store when the selector merely reports the state already in force.
        if (on == option)
            return;
        option = on;
        ViewOptions::Store(engine);
    });
}

} // namespace

void ViewSettings::Describe(TypeInfo<ViewSettings>& t)
{
    t.Field("fieldOfViewSelector", &ViewSettings::fieldOfViewSelector)
        .Field("headBobSelector", &ViewSettings::headBobSelector)
        .Field("headBobStrengthSelector", &ViewSettings::headBobStrengthSelector)
        .Field("cameraShakeSelector", &ViewSettings::cameraShakeSelector)
        .Field("flashSelector", &ViewSettings::flashSelector)
        .Field("crosshairSelector", &ViewSettings::crosshairSelector)
        .Field("crosshairColorSelector", &ViewSettings::crosshairColorSelector)
        .Field("uiScaleSelector", &ViewSettings::uiScaleSelector)
        .Field("frameRateSelector", &ViewSettings::frameRateSelector)
        .Field("captionsSelector", &ViewSettings::captionsSelector)
        .Validate([](const ViewSettings& v, ValidateContext& ctx) {
            // Pairs each field's name with its reference so that every missing selector is
            // reported under its own name. A new selector needs a line here as well as a Field
            // above.
            const std::pair<const char*, const Ref<HorizontalSelector>*> selectors[] = {
                {"fieldOfViewSelector", &v.fieldOfViewSelector},
                {"headBobSelector", &v.headBobSelector},
                {"headBobStrengthSelector", &v.headBobStrengthSelector},
                {"cameraShakeSelector", &v.cameraShakeSelector},
                {"flashSelector", &v.flashSelector},
                {"crosshairSelector", &v.crosshairSelector},
                {"crosshairColorSelector", &v.crosshairColorSelector},
                {"uiScaleSelector", &v.uiScaleSelector},
                {"frameRateSelector", &v.frameRateSelector},
                {"captionsSelector", &v.captionsSelector}};
            for (const auto& [name, ref] : selectors)
                if (!ref->Get())
                    ctx.Error(name, "the View page needs this selector");
        });
}

// Runs before the selectors' own start (the page is their parent), so they start at the options.
void ViewSettings::Start()
{
    Engine& engine = Context();
    ViewOptions& o = ViewOptions::Current();
    Numeric(engine, fieldOfViewSelector.Get(), FieldOfViewSteps(), o.fieldOfView, Degrees);
    // The starting point for FollowFieldOfView, which changes the camera by the ratio of the new
    // scale to this one.
    fieldOfViewScale_ = o.FieldOfViewScale();
    // Added after Numeric's listener, because FollowFieldOfView reads the option which that
    // listener sets; run the other way round, it would still see the old scale.
    if (HorizontalSelector* s = fieldOfViewSelector.Get())
        s->OnChange.AddListener([this](const MessageArg&) { FollowFieldOfView(); });
    Switch(engine, headBobSelector.Get(), o.headBob);
    Numeric(engine, headBobStrengthSelector.Get(), BobStrengthSteps(), o.headBobStrength, Percent);
    Switch(engine, cameraShakeSelector.Get(), o.cameraShake);
    Numeric(engine, flashSelector.Get(), FlashSteps(), o.flashStrength, Percent);
    Switch(engine, crosshairSelector.Get(), o.crosshair);
    // Set up by hand because the option is an index into the colour table, not a float to match to
    // a step. Entries are added in table order, so the selector's index is the option's value.
    if (HorizontalSelector* s = crosshairColorSelector.Get()) {
        s->tryLocalizedText = true;
        s->KeyList.clear();
        for (const ViewOptions::CrosshairColor& c : ViewOptions::CrosshairColors())
            s->KeyList.push_back(c.key);
        s->startIndex = o.crosshairColor;
        s->OnChange.AddListener([&engine, s, &o](const MessageArg&) {
            if (s->index == o.crosshairColor || s->index < 0 ||
                s->index >= static_cast<int>(ViewOptions::CrosshairColors().size()))
                return;
            o.crosshairColor = s->index;
            ViewOptions::Store(engine);
        });
    }
    Numeric(engine, uiScaleSelector.Get(), UiScaleSteps(), o.uiScale, Percent);
    Switch(engine, frameRateSelector.Get(), o.showFrameRate);
    Switch(engine, captionsSelector.Get(), o.captions);
}

// Multiplies the camera's present angle instead of setting it, so a view narrowed at that moment
// keeps its proportion. Going from the default to 120 degrees takes a camera at 65 to about 88.5;
// going back divides by the same 1.36 and returns it to about 65.
void ViewSettings::FollowFieldOfView()
{
    const float scale = ViewOptions::Current().FieldOfViewScale();
    if (scale == fieldOfViewScale_)
        return;
    if (GameObject* eyes = GetScene().FindWithTag("MainCamera"))
        if (Camera* camera = eyes->GetComponent<Camera>())
            camera->fieldOfView *= scale / fieldOfViewScale_;
    // Must follow the camera's change, which divides by the old scale. Left out, the next choice
    // would be multiplied on top of this one.
    fieldOfViewScale_ = scale;
}

// The default is listed as the constant itself, because FieldOfViewScale compares for equality: a
// rounded 97 would not bring back a scale of exactly 1.
const std::vector<float>& ViewSettings::FieldOfViewSteps()
{
    // Every five degrees, and the levels' own view in its place among them.
    static const std::vector<float> steps = {
        60, 65, 70, 75, 80, 85, 90, 95, ViewOptions::kDefaultFieldOfView, 100, 105, 110, 115, 120};
    return steps;
}

const std::vector<float>& ViewSettings::BobStrengthSteps()
{
    static const std::vector<float> steps = {0.25f, 0.5f, 0.75f, 1, 1.25f, 1.5f, 2};
    return steps;
}

// The step 0.5 is the lowest at which ViewOptions::MuzzleFlash still returns true.
const std::vector<float>& ViewSettings::FlashSteps()
{
    static const std::vector<float> steps = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
    return steps;
}

// The ends equal kMinUiScale and kMaxUiScale, so Load's clamping leaves each of these choices as
// it was stored. A step beyond them would be cut back at the next load.
const std::vector<float>& ViewSettings::UiScaleSteps()
{
    static const std::vector<float> steps = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f};
    return steps;
}

// The strict comparison gives a tie to the earlier step: 62.5 lies as far from 60 as from 65 and
// yields index 0. An empty list also yields 0, so callers must check the index before using it.
int ViewSettings::NearestStep(const std::vector<float>& steps, float value)
{
    int best = 0;
    for (std::size_t i = 1; i < steps.size(); ++i)
        if (std::abs(steps[i] - value) < std::abs(steps[static_cast<std::size_t>(best)] - value))
            best = static_cast<int>(i);
    return best;
}
