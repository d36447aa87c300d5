#pragma once
// The settings menu: fills the five option selectors (language, resolution, full screen,
// quality, frame-rate limit), starts them at the stored choices, and applies and stores the
// graphics choices whenever one changes. The language choice goes to the localization tables.
//
// Save-store keys: "SelectedLocalization" (language number), "settings_resolution" (index into
// the display's modes), "settings_fullscreen" (boolean), "settings_quality" (quality level),
// "settings_limitFPS" (index into the frame-rate table of GetLimitFPS).

#include "engine/core/Component.h"
#include "engine/platform/Window.h"
#include "game/settings/LocalizationManager.h"

#include <memory>
#include <string>
#include <vector>

class HorizontalSelector;

class SettingsManager : public fs::Component
{
public:
    int resolutionOption = 0;
    bool fullscreenOption = false;
    int qualityOption = 0;
    int limitFpsOption = 0;
    fs::Ref<HorizontalSelector> languageSelector;
    fs::Ref<HorizontalSelector> resolutionSelector;
    fs::Ref<HorizontalSelector> fullscreenSelector;
    fs::Ref<HorizontalSelector> qualitySelector;
    fs::Ref<HorizontalSelector> limitFpsSelector;
    std::shared_ptr<LocalizationManager> _lm;
    /// Run-time: the display's modes, read when the menu starts (smallest first).
    std::vector<fs::Resolution> resolutions;

    void Start() override;

    void LoadSaveSettings();
    /// Applies the chosen resolution, full screen, quality level and frame-rate limit (vertical
    /// sync off) and stores the four choices.
    void GraphicSettings();
    /// A position in `_lm`'s languages; negative: English.
    void ChangeLanguage(int index);
    /// Entry `index` of `resolutions`, in a window.
    void ChangeResolution(int index);

    static std::string ResolutionToString(const fs::Resolution& resolution);
    /// Frames per second of a frame-rate option: 30, 60, 90, 120, 240, 360; 999 (no limit)
    /// for any other index.
    static int GetLimitFPS(int index);

    static void Describe(fs::TypeInfo<SettingsManager>& t);

private:
    fs::Resolution ChosenResolution() const;
    std::string lastReport_;
};
