#pragma once
// A left/right option selector: a list of entries, the current one shown in a label, stepped
// by the buttons bound to Previous and Next (wrapping round). OnChange runs on every step and
// once when the selector starts.

#include "engine/core/Component.h"
#include "engine/core/EventList.h"

#include <memory>
#include <string>
#include <vector>

namespace fs {
class Text;
}
class SettingsManager;
class StringLocalization;

class HorizontalSelector : public fs::Component
{
public:
    /// Show the entries through the translation table (they are keys) instead of as they are.
    bool tryLocalizedText = false;
    std::shared_ptr<StringLocalization> localization;
    std::vector<std::string> KeyList;
    fs::Ref<fs::Text> Text;
    /// The entry selected when the selector starts (the settings menu sets it first).
    int startIndex = 0;
    fs::EventList OnChange;
    /// Run-time: the current entry.
    int index = 0;

    void Start() override;
    void Update() override;

    void Previous();
    void Next();
    /// For the language selector's OnChange: entry 0 is English, entry i the (i-1)th language.
    void ChangeLanguage(SettingsManager* manager);

    /// The text the label shows for the current entry ("" when there are no entries).
    std::string CurrentText() const;

    static void Describe(fs::TypeInfo<HorizontalSelector>& t);
};
