#pragma once
// Data asset: the languages offered besides English (in menu order) and the language shown now.
// English is never listed: it is the fallback of every lookup and the first entry of the menu.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "game/settings/Language.h"

#include <memory>
#include <string>
#include <vector>

class LocalizationManager : public fs::Asset
{
public:
    std::vector<Language> lang;
    Language selectedLang = Language::English;

    /// Nothing sets it; kept for editor-bound actions that look for it.
    static std::shared_ptr<LocalizationManager> _instance;
    static std::shared_ptr<LocalizationManager> Instance() { return _instance; }

    /// Shows `language` and keeps it in the save store under "SelectedLocalization".
    void SaveLocalization(Language language);
    /// Shows the stored language; on a first start (nothing stored) the system's preferred
    /// language when it is offered, English otherwise.
    void LoadLocalization();
    /// The language's name in its own script, as the language menu shows it.
    static std::string LocalizationLocalizationName(Language language);

    /// Whether `language` can be shown: English, or one of `lang`.
    bool Offers(Language language) const;
    /// The first of `locales` (most preferred first, "de_AT", "ja") that is offered, else English.
    Language FirstOffered(const std::vector<std::string>& locales) const;
    /// Once per run, before the first lookup: LoadLocalization when the save store is ready.
    /// (Scenes opened without the settings menu still show the player's language.)
    void RestoreOnce();

    static void Describe(fs::TypeInfo<LocalizationManager>& t);

private:
    bool restored_ = false;
};
