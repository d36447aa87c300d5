#pragma once
// The settings screen's Gamepad page: look speed, stick dead zone, invert look and rumble. The
// choices go to the input layer at once and to the preferences store; every run applies the
// stored ones at start (ApplyStored), whether or not the page is ever opened.
//
// Preferences keys: "GamepadLookSpeed" (degrees a second at full deflection), "GamepadDeadZone"
// (fraction of full deflection), "GamepadInvertY" (0/1), "GamepadRumble" (0/1).

#include "engine/core/Component.h"
#include "engine/core/GamepadLook.h"
#include "engine/core/Ref.h"

#include <span>
#include <string>

namespace fs {
class PreferencesService;
} // namespace fs
class HorizontalSelector;

namespace gamepad_prefs {
inline constexpr const char* kLookSpeedKey = "GamepadLookSpeed";
inline constexpr const char* kDeadZoneKey = "GamepadDeadZone";
inline constexpr const char* kInvertKey = "GamepadInvertY";
inline constexpr const char* kRumbleKey = "GamepadRumble";
} // namespace gamepad_prefs

class GamepadSettings : public fs::Component
{
public:
    /// Steps through LookSpeeds() and DeadZones(); the page fills their entries.
    fs::Ref<HorizontalSelector> lookSpeed;
    fs::Ref<HorizontalSelector> deadZone;
    /// Off / On selectors (entry 1 is on).
    fs::Ref<HorizontalSelector> invert;
    fs::Ref<HorizontalSelector> rumble;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    /// The look speeds offered, degrees a second, slowest first.
    static std::span<const float> LookSpeeds();
    /// The dead zones offered, fractions of full deflection, smallest first.
    static std::span<const float> DeadZones();

    /// The stored choices (defaults where none are stored), in range.
    static fs::GamepadOptions Stored(const fs::PreferencesService& prefs);
    static void Store(fs::PreferencesService& prefs, const fs::GamepadOptions& options);
    /// Applies the stored choices to the input layer (at the start of a run).
    static void ApplyStored(fs::Engine& engine);

    static void Describe(fs::TypeInfo<GamepadSettings>& t);

private:
    /// The choices the rows show now.
    fs::GamepadOptions Shown() const;
    void ShowCurrent();
};
