#pragma once
// The player's view and comfort choices: field of view, head bob, camera shake, screen-flash
// strength, crosshair, UI scale, frame-rate counter and captions. One set for the whole run,
// read from the preferences store at start and written there by the settings screen's View page.
// The defaults give the game's own look: nothing a level authored changes until the player
// chooses otherwise.
//
// Preferences keys: "view_fov" (horizontal degrees at 16:9), "view_bob" (0/1),
// "view_bobStrength", "view_shake" (0/1), "view_flash", "view_crosshair" (0/1),
// "view_crosshairColor" (index into CrosshairColors), "view_uiScale", "view_fps" (0/1),
// "view_captions" (0/1).

#include "engine/core/Color.h"

#include <span>
#include <string>

namespace fs {
class Engine;
}

struct ViewOptions
{
    /// Horizontal field of view at 16:9, degrees, kMinFieldOfView..kMaxFieldOfView. The default
    /// is the view the levels were made for (a 65 degree vertical camera).
    float fieldOfView = kDefaultFieldOfView;
    bool headBob = true;
    /// Multiplies the bob's height, kMinBobStrength..kMaxBobStrength.
    float headBobStrength = 1;
    bool cameraShake = true;
    /// Opacity of screen flashes (damage, pickups, the weapon's muzzle flash), 0..1. 0 shows none.
    float flashStrength = 1;
    bool crosshair = true;
    /// Index into CrosshairColors(); 0 keeps the crosshair's own colour.
    int crosshairColor = 0;
    /// Multiplies the canvas scale of every menu and the HUD, kMinUiScale..kMaxUiScale.
    float uiScale = 1;
    bool showFrameRate = false;
    bool captions = false;

    static constexpr float kDefaultVerticalFieldOfView = 65;
    static constexpr float kDefaultFieldOfView = 97.1143f; // 65 degrees vertical at 16:9
    static constexpr float kMinFieldOfView = 60;
    static constexpr float kMaxFieldOfView = 120;
    static constexpr float kMinBobStrength = 0.25f;
    static constexpr float kMaxBobStrength = 2;
    static constexpr float kMinUiScale = 0.5f;
    static constexpr float kMaxUiScale = 1.5f;

    /// The options of the run.
    static ViewOptions& Current();

    /// Reads every option from the preferences store (missing or out-of-range values take their
    /// defaults or nearest limits) and applies the ones that act on the engine (UI scale).
    static void Load(fs::Engine& engine);
    /// Writes every option to the preferences store and applies them.
    static void Store(fs::Engine& engine);
    /// Puts the current options into effect where the engine holds them (the UI scale); the
    /// game's components read the rest each frame.
    static void Apply(fs::Engine& engine);

    /// Vertical field of view in degrees of a horizontal one at 16:9.
    static float VerticalFromHorizontal(float horizontalDegrees);
    static float HorizontalFromVertical(float verticalDegrees);
    /// What the weapons multiply their authored fields of view by (rest and aim alike, so aiming
    /// narrows by the same ratio): exactly 1 at the default.
    float FieldOfViewScale() const;
    /// What the head bob's height is multiplied by: 0 with the bob off.
    float BobScale() const { return headBob ? headBobStrength : 0.0f; }
    /// Whether the weapon is drawn with its muzzle flash: it is part of the weapon's picture and
    /// cannot be dimmed, so it shows from half strength up.
    bool MuzzleFlash() const { return flashStrength >= 0.5f; }

    struct CrosshairColor
    {
        const char* key; ///< translation key of its name
        fs::Color color;
    };
    /// The crosshair colours offered; entry 0 ("as drawn") leaves the crosshair's own colour.
    static std::span<const CrosshairColor> CrosshairColors();
};
