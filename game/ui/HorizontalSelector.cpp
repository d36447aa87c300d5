/*
 * Keeps the selection in index, which Start, Previous and Next change before they invoke OnChange.
 * Update takes no part in those events: it rewrites the label from index every frame, so a new
 * entry or language shows without a refresh call.
 */
#include "game/ui/HorizontalSelector.h"

#include "engine/ui/UI.h"
#include "game/settings/SettingsManager.h"
#include "game/settings/StringLocalization.h"

using namespace fs;

void HorizontalSelector::Describe(TypeInfo<HorizontalSelector>& t)
{
    t.Field("tryLocalizedText", &HorizontalSelector::tryLocalizedText)
        .Field("localization", &HorizontalSelector::localization)
        .Field("KeyList", &HorizontalSelector::KeyList)
        .Field("Text", &HorizontalSelector::Text)
        .Field("startIndex", &HorizontalSelector::startIndex)
        .Field("OnChange", &HorizontalSelector::OnChange)
        .Field("index", &HorizontalSelector::index)
        .Operation("Previous", &HorizontalSelector::Previous)
        .Operation("Next", &HorizontalSelector::Next)
        .Operation("ChangeLanguage", &HorizontalSelector::ChangeLanguage)
        .Validate([](const HorizontalSelector& s, ValidateContext& ctx) {
            if (!s.tryLocalizedText)
                return;
            // Without a table there is nothing to look the keys up in, so one error is reported
            // and the key check is skipped.
            if (!s.localization) {
                ctx.Error("localization", "a selector that shows translated entries needs its table");
                return;
            }
            for (const std::string& key : s.KeyList)
                if (!s.localization->HasKey(key))
                    ctx.Error("KeyList", "\"" + key + "\" is not a key of " + s.localization->path);
        });
}

void HorizontalSelector::Start()
{
    index = startIndex;
    OnChange.Invoke(index);
}

std::string HorizontalSelector::CurrentText() const
{
    // An empty list, or a startIndex outside the list, shows as an empty label.
    if (index < 0 || index >= static_cast<int>(KeyList.size()))
        return "";
    const std::string& entry = KeyList[static_cast<std::size_t>(index)];
    if (tryLocalizedText && localization) {
        // The restore comes before the lookup, so the text is read after it has run.
        if (localization->_manager)
            localization->_manager->RestoreOnce();
        return localization->GetString(entry);
    }
    return entry;
}

void HorizontalSelector::Update()
{
    if (fs::Text* label = Text.Get())
        label->text = CurrentText();
}

void HorizontalSelector::Previous()
{
    index = index - 1;
    // With four entries, stepping back from 0 gives -1 and wraps to 3. With no entries index stays
    // at -1, which CurrentText turns into an empty string.
    if (index < 0)
        index = static_cast<int>(KeyList.size()) - 1;
    OnChange.Invoke(index);
}

void HorizontalSelector::Next()
{
    index = index + 1;
    if (index > static_cast<int>(KeyList.size()) - 1)
        index = 0;
    OnChange.Invoke(index);
}

void HorizontalSelector::ChangeLanguage(SettingsManager* manager)
{
    // Entry 0 passes -1 and entry 3 passes 2, so KeyList must keep the manager's language order
    // with one extra entry in front.
    if (manager)
        manager->ChangeLanguage(index - 1);
}
