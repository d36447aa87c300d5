/*
 * Keeps the run's single set of view options and moves it between memory and the preferences
 * store. Load resets the set, reads each value and forces it into range; Store writes the set
 * back. Both end in Apply, which passes the UI scale to the UI system. The conversions between
 * horizontal and vertical angles serve FieldOfViewScale, which turns the chosen field of view into
 * a factor for cameras.
 */
#include "game/settings/ViewOptions.h"

#include "engine/core/Engine.h"
#include "engine/platform/PreferencesService.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>

using namespace fs;

namespace {

// Load and Store share these names; changing one makes Load miss the value players have already
// saved.
const char* const kFovKey = "view_fov";
const char* const kBobKey = "view_bob";
const char* const kBobStrengthKey = "view_bobStrength";
const char* const kShakeKey = "view_shake";
const char* const kFlashKey = "view_flash";
const char* const kCrosshairKey = "view_crosshair";
const char* const kCrosshairColorKey = "view_crosshairColor";
const char* const kUiScaleKey = "view_uiScale";
const char* const kFpsKey = "view_fps";
const char* const kCaptionsKey = "view_captions";

constexpr float kAspect = 16.0f / 9.0f;
// Multiplying by this turns degrees into radians, dividing turns radians back into degrees.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A stored value that is not a number, or lies outside its range, takes the nearest sound one.
float Clamped(float value, float low, float high, float fallback)
{
    // The finite test comes first because std::clamp would let a NaN through. A stored field of
    // view of 150 becomes 120, while an infinite one becomes the fallback, not the limit.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

} // namespace

ViewOptions& ViewOptions::Current()
{
    static ViewOptions options;
    return options;
}

void ViewOptions::Load(Engine& engine)
{
    ViewOptions& o = Current();
    // Assigned in place, so references to the fields stay valid, and the defaults hold when there
    // is no preferences service.
    o = ViewOptions{};
    if (PreferencesService* prefs = engine.Get<PreferencesService>()) {
        o.fieldOfView = Clamped(prefs->GetFloat(kFovKey, kDefaultFieldOfView), kMinFieldOfView,
                                kMaxFieldOfView, kDefaultFieldOfView);
        o.headBob = prefs->GetInt(kBobKey, 1) != 0;
        o.headBobStrength = Clamped(prefs->GetFloat(kBobStrengthKey, 1), kMinBobStrength, kMaxBobStrength, 1);
        o.cameraShake = prefs->GetInt(kShakeKey, 1) != 0;
        o.flashStrength = Clamped(prefs->GetFloat(kFlashKey, 1), 0, 1, 1);
        o.crosshair = prefs->GetInt(kCrosshairKey, 1) != 0;
        const int colors = static_cast<int>(CrosshairColors().size());
        o.crosshairColor = prefs->GetInt(kCrosshairColorKey, 0);
        // A bad index goes to 0 rather than to the nearest end, since a neighbouring index is
        // simply another colour.
        if (o.crosshairColor < 0 || o.crosshairColor >= colors)
            o.crosshairColor = 0;
        o.uiScale = Clamped(prefs->GetFloat(kUiScaleKey, 1), kMinUiScale, kMaxUiScale, 1);
        o.showFrameRate = prefs->GetInt(kFpsKey, 0) != 0;
        o.captions = prefs->GetInt(kCaptionsKey, 0) != 0;
    }
    Apply(engine);
}

void ViewOptions::Store(Engine& engine)
{
    const ViewOptions& o = Current();
    if (PreferencesService* prefs = engine.Get<PreferencesService>()) {
        prefs->SetFloat(kFovKey, o.fieldOfView);
        prefs->SetInt(kBobKey, o.headBob ? 1 : 0);
        prefs->SetFloat(kBobStrengthKey, o.headBobStrength);
        prefs->SetInt(kShakeKey, o.cameraShake ? 1 : 0);
        prefs->SetFloat(kFlashKey, o.flashStrength);
        prefs->SetInt(kCrosshairKey, o.crosshair ? 1 : 0);
        prefs->SetInt(kCrosshairColorKey, o.crosshairColor);
        prefs->SetFloat(kUiScaleKey, o.uiScale);
        prefs->SetInt(kFpsKey, o.showFrameRate ? 1 : 0);
        prefs->SetInt(kCaptionsKey, o.captions ? 1 : 0);
    }
    Apply(engine);
}

void ViewOptions::Apply(Engine& engine)
{
    if (UISystem* ui = engine.Get<UISystem>())
        ui->SetUiScale(Current().uiScale);
}

float ViewOptions::VerticalFromHorizontal(float horizontalDegrees)
{
    // The aspect ratio relates the tangents of the half angles, not the angles themselves. For 90
    // degrees: tan 45 is 1, divided by 16/9 is 0.5625, whose arctangent is about 29.4, giving
    // about 58.7 degrees vertical.
    return 2 * std::atan(std::tan(horizontalDegrees * kDegrees / 2) / kAspect) / kDegrees;
}

float ViewOptions::HorizontalFromVertical(float verticalDegrees)
{
    return 2 * std::atan(std::tan(verticalDegrees * kDegrees / 2) * kAspect) / kDegrees;
}

float ViewOptions::FieldOfViewScale() const
{
    // Exactly 1 at the default, so the levels' own view is kept to the last bit.
    if (fieldOfView == kDefaultFieldOfView)
        return 1;
    // A ratio of vertical angles: 120 horizontal is about 88.5 vertical, and 88.5 / 65 is about
    // 1.36.
    return VerticalFromHorizontal(fieldOfView) / kDefaultVerticalFieldOfView;
}

std::span<const ViewOptions::CrosshairColor> ViewOptions::CrosshairColors()
{
    // Static, so the returned span stays valid. The index is what gets stored, so inserting or
    // reordering entries would change the colour of players who have already chosen one.
    static const CrosshairColor colors[] = {
        {"view.color.default", Color::White()},
        {"view.color.green", Color{0.25f, 1.0f, 0.3f, 1}},
        {"view.color.red", Color{1.0f, 0.25f, 0.2f, 1}},
        {"view.color.yellow", Color{1.0f, 0.9f, 0.2f, 1}},
        {"view.color.cyan", Color{0.2f, 0.95f, 1.0f, 1}},
        {"view.color.magenta", Color{1.0f, 0.3f, 0.95f, 1}},
        {"view.color.white", Color::White()},
    };
    return colors;
}
