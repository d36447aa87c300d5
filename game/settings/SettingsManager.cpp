/*
 * Runs the settings menu: resolution, full screen, quality, frame-rate limit and language. Start
 * gets the resolution list, loads the saved options, fills the selectors and subscribes to their
 * changes. From then on a change sets one option and calls GraphicSettings, which applies the
 * whole graphics set and saves it. Resolution, quality and limit are held as selector indexes, so
 * the order of the entries gives the saved numbers their meaning. The language takes a separate
 * path through the LocalizationManager asset.
 */
#include "game/settings/SettingsManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "game/save/TinySaveSystem.h"
#include "game/ui/HorizontalSelector.h"

#include <algorithm>

using namespace fs;

namespace {

// Must equal the key in LocalizationManager.cpp, which reads the value back. It holds the number
// of a Language, not a selector index.
const char* const kLanguageKey = "SelectedLocalization";
const char* const kResolutionKey = "settings_resolution";
const char* const kFullscreenKey = "settings_fullscreen";
const char* const kQualityKey = "settings_quality";
const char* const kLimitFpsKey = "settings_limitFPS";

void SetStart(const Ref<HorizontalSelector>& selector, int startIndex)
{
    if (HorizontalSelector* s = selector.Get())
        s->startIndex = startIndex;
}

} // namespace

void SettingsManager::Describe(TypeInfo<SettingsManager>& t)
{
    t.Field("resolutionOption", &SettingsManager::resolutionOption)
        .Field("fullscreenOption", &SettingsManager::fullscreenOption)
        .Field("qualityOption", &SettingsManager::qualityOption)
        .Field("limitFpsOption", &SettingsManager::limitFpsOption)
        .Field("languageSelector", &SettingsManager::languageSelector)
        .Field("resolutionSelector", &SettingsManager::resolutionSelector)
        .Field("fullscreenSelector", &SettingsManager::fullscreenSelector)
        .Field("qualitySelector", &SettingsManager::qualitySelector)
        .Field("limitFpsSelector", &SettingsManager::limitFpsSelector)
        .Field("_lm", &SettingsManager::_lm)
        .Field("resolutions", &SettingsManager::resolutions)
        .Operation("LoadSaveSettings", &SettingsManager::LoadSaveSettings)
        .Operation("GraphicSettings", &SettingsManager::GraphicSettings)
        .Operation("ChangeLanguage", &SettingsManager::ChangeLanguage)
        .Operation("ChangeResolution", &SettingsManager::ChangeResolution)
        .Validate([](const SettingsManager& m, ValidateContext& ctx) {
            if (!m._lm)
                ctx.Error("_lm", "the settings menu needs the language list (a LocalizationManager)");
            // Pairing each selector with its field name lets the loop report every missing one
            // under its own field.
            const std::pair<const char*, const Ref<HorizontalSelector>*> selectors[] = {
                {"languageSelector", &m.languageSelector},
                {"resolutionSelector", &m.resolutionSelector},
                {"fullscreenSelector", &m.fullscreenSelector},
                {"qualitySelector", &m.qualitySelector},
                {"limitFpsSelector", &m.limitFpsSelector}};
            for (const auto& [name, ref] : selectors)
                if (!ref->Get())
                    ctx.Error(name, "the settings menu needs this selector");
        });
}

void SettingsManager::Start()
{
    // The list has to be in place before LoadSaveSettings, which takes the first-start resolution
    // from its size. Without a display service the common modes stand in.
    if (DisplayService* display = Context().Get<DisplayService>())
        resolutions = display->SupportedResolutions();
    else
        resolutions = DisplayService::CommonResolutions();
    LoadSaveSettings();
    if (HorizontalSelector* s = languageSelector.Get()) {
        s->KeyList.clear();
        // English takes entry 0, so the language at lang[i] sits at entry i + 1. LoadSaveSettings
        // adds the same 1 when it picks the starting entry.
        s->KeyList.push_back("English");
        if (_lm)
            for (Language l : _lm->lang)
                s->KeyList.push_back(LocalizationManager::LocalizationLocalizationName(l));
    }
    if (HorizontalSelector* s = resolutionSelector.Get()) {
        s->KeyList.clear();
        for (const Resolution& r : resolutions)
            s->KeyList.push_back(ResolutionToString(r));
    }
    // The handlers hold plain pointers to this component and to the selector, so both must still
    // exist whenever a change is announced.
    if (HorizontalSelector* s = resolutionSelector.Get())
        s->OnChange.AddListener([this, s](const MessageArg&) {
            resolutionOption = s->index;
            GraphicSettings();
        });
    if (HorizontalSelector* s = fullscreenSelector.Get())
        s->OnChange.AddListener([this, s](const MessageArg&) {
            // Entry 0 is full screen and entry 1 windowed, the opposite of the Off / On rows on
            // the mouse and gamepad pages. LoadSaveSettings uses the same order.
            fullscreenOption = s->index == 0;
            GraphicSettings();
        });
    if (HorizontalSelector* s = limitFpsSelector.Get())
        s->OnChange.AddListener([this, s](const MessageArg&) {
            limitFpsOption = s->index;
            GraphicSettings();
        });
    if (HorizontalSelector* s = qualitySelector.Get())
        s->OnChange.AddListener([this, s](const MessageArg&) {
            qualityOption = s->index;
            GraphicSettings();
        });
    // Loading only fills the options and the starting entries; this call puts them into effect
    // before the player changes anything.
    GraphicSettings();
}

void SettingsManager::LoadSaveSettings()
{
    if (_lm)
        _lm->LoadLocalization();
    // A missing key would read as 0, the first entry, so the defaults are written before anything
    // is read. With 12 modes the default index is 11, the last.
    if (!TinySaveSystem::HasKey(kResolutionKey))
        TinySaveSystem::SetInt(kResolutionKey, static_cast<int>(resolutions.size()) - 1);
    if (!TinySaveSystem::HasKey(kFullscreenKey))
        TinySaveSystem::SetBool(kFullscreenKey, true);
    // GraphicSettings limits this to the levels that exist, so a shorter list gets its highest
    // one.
    if (!TinySaveSystem::HasKey(kQualityKey))
        TinySaveSystem::SetInt(kQualityKey, 4);
    // Index 1 is 60 frames a second in GetLimitFPS.
    if (!TinySaveSystem::HasKey(kLimitFpsKey))
        TinySaveSystem::SetInt(kLimitFpsKey, 1);

    resolutionOption = TinySaveSystem::GetInt(kResolutionKey);
    SetStart(resolutionSelector, resolutionOption);
    fullscreenOption = TinySaveSystem::GetBool(kFullscreenKey);
    SetStart(fullscreenSelector, fullscreenOption ? 0 : 1);
    qualityOption = TinySaveSystem::GetInt(kQualityKey);
    SetStart(qualitySelector, qualityOption);
    limitFpsOption = TinySaveSystem::GetInt(kLimitFpsKey);
    SetStart(limitFpsSelector, limitFpsOption);

    // English is set first and stays when the selected language is not in the list.
    SetStart(languageSelector, 0);
    if (_lm)
        for (std::size_t i = 0; i < _lm->lang.size(); ++i)
            if (_lm->lang[i] == _lm->selectedLang)
                SetStart(languageSelector, static_cast<int>(i) + 1);
}

Resolution SettingsManager::ChosenResolution() const
{
    // With no modes known there is nothing to index, so the caller gets a default Resolution.
    if (resolutions.empty())
        return {};
    // A stored index past the list (another display) takes its largest mode.
    int i = resolutionOption;
    if (i < 0 || i >= static_cast<int>(resolutions.size()))
        i = static_cast<int>(resolutions.size()) - 1;
    return resolutions[static_cast<std::size_t>(i)];
}

void SettingsManager::GraphicSettings()
{
    const Resolution resolution = ChosenResolution();
    const int fps = GetLimitFPS(limitFpsOption);
    const int levels = static_cast<int>(render::QualityLevels().size());
    // std::clamp requires its lower bound not to exceed the upper one, so the renderer must define
    // at least one quality level.
    const int quality = std::clamp(qualityOption, 0, levels - 1);
    if (DisplayService* display = Context().Get<DisplayService>()) {
        display->SetResolution(resolution, fullscreenOption);
        display->SetTargetFrameRate(fps);
        // Vertical sync would tie the pace to the display's refresh; with it off, the chosen limit
        // sets the frame rate.
        display->SetVSync(false);
    }
    if (RenderService* render = Context().Get<RenderService>())
        render->SetQualityLevel(quality);

    // The options are saved as chosen, not as limited above. Index 12 on a display with 8 modes
    // applies mode 7 but stays stored as 12, so it counts again on a display with a longer list.
    TinySaveSystem::SetInt(kResolutionKey, resolutionOption);
    TinySaveSystem::SetBool(kFullscreenKey, fullscreenOption);
    TinySaveSystem::SetInt(kQualityKey, qualityOption);
    TinySaveSystem::SetInt(kLimitFpsKey, limitFpsOption);

    std::string report = "settings: " + ResolutionToString(resolution) +
                         (fullscreenOption ? " full screen" : " windowed") + ", quality " +
                         std::to_string(quality) + " (" + render::QualityLevels()[quality].name +
                         "), frame-rate limit " + (fps >= 999 ? std::string("none") : std::to_string(fps));
    // Several changes may lead to the same result, and one line in the log is enough for it.
    if (report != lastReport_)
        Log::Info(report);
    lastReport_ = report;
}

void SettingsManager::ChangeLanguage(int index)
{
    if (!_lm)
        return;
    // The index counts positions in `lang`, not entries of the language selector: 0 is the first
    // listed language, and a number outside the list, such as -1, selects English.
    if (index < 0 || index >= static_cast<int>(_lm->lang.size()))
        _lm->selectedLang = Language::English;
    else
        _lm->selectedLang = _lm->lang[static_cast<std::size_t>(index)];
    TinySaveSystem::SetInt(kLanguageKey, static_cast<int>(_lm->selectedLang));
}

void SettingsManager::ChangeResolution(int index)
{
    if (index < 0 || index >= static_cast<int>(resolutions.size()))
        return;
    // Switches the display to a window of this size but leaves resolutionOption and the save store
    // alone, so the next GraphicSettings returns to the chosen mode.
    if (DisplayService* display = Context().Get<DisplayService>())
        display->SetResolution(resolutions[static_cast<std::size_t>(index)], false);
}

std::string SettingsManager::ResolutionToString(const Resolution& resolution)
{
    return std::to_string(resolution.width) + " x " + std::to_string(resolution.height);
}

int SettingsManager::GetLimitFPS(int index)
{
    static const int table[] = {30, 60, 90, 120, 240, 360};
    // The literal 6 is the table's length and has to change with it. An index outside the table
    // gives 999, which GraphicSettings reports as no limit.
    return index >= 0 && index < 6 ? table[index] : 999;
}
