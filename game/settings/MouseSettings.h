#pragma once
// The mouse rows of the Controls page: sensitivity (0.1 to 10, shown with one decimal; a slider
// in tenths), invert vertical look, raw mouse motion and smoothing (off by default). They are
// kept in the preferences store and applied to the input layer at once; every run applies the
// stored ones at start (ApplyStored), whether or not the page is ever opened.

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Ref.h"

namespace fs {
class PreferencesService;
class Slider;
class Text;
} // namespace fs
class HorizontalSelector;

namespace mouse_prefs {
inline constexpr const char* kSensitivityKey = "MouseSensitivity";
inline constexpr const char* kInvertKey = "MouseInvertY";
inline constexpr const char* kRawKey = "MouseRaw";
inline constexpr const char* kSmoothingKey = "MouseSmoothing";
} // namespace mouse_prefs

class MouseSettings : public fs::Component
{
public:
    /// minValue 1, maxValue 100, whole numbers: tenths of the sensitivity.
    fs::Ref<fs::Slider> sensitivity;
    fs::Ref<fs::Text> sensitivityText;
    /// Off / On selectors (entry 1 is on).
    fs::Ref<HorizontalSelector> invert;
    fs::Ref<HorizontalSelector> raw;
    fs::Ref<HorizontalSelector> smoothing;

    void Start() override;
    void Update() override;

    /// The stored choices (defaults where none are stored), in range.
    static fs::MouseLook Stored(const fs::PreferencesService& prefs);
    static void Store(fs::PreferencesService& prefs, const fs::MouseLook& look);
    /// Applies the stored choices to the input layer (at the start of a run).
    static void ApplyStored(fs::Engine& engine);

    static void Describe(fs::TypeInfo<MouseSettings>& t);

private:
    /// What the rows show now.
    fs::MouseLook Shown() const;
};
