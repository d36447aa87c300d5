#pragma once
// Data asset: the translation table, one row per text key with its English text and one
// translation per language its manager offers.
//
// In a content file a row gives its translations by language name, which is how translators
// edit it:
//     {"key": "menu.play", "englishText": "Play", "stringList": {"German": "Spielen", ...}}
// (a plain list in the manager's order is read too). Loading refuses a table with a duplicate
// key, a row that lacks a translation for an offered language, or one for a language that is
// not offered.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "game/settings/LocalizationManager.h"

#include <memory>
#include <string>
#include <vector>

struct StringLocalizationList
{
    std::string key;
    std::string englishText;
    /// One per entry of the manager's `lang`, in the same order.
    std::vector<std::string> stringList;

    static void Describe(fs::TypeInfo<StringLocalizationList>& t);
};

class StringLocalization : public fs::Asset
{
public:
    std::shared_ptr<LocalizationManager> _manager;
    std::vector<StringLocalizationList> wordList;

    /// What a key that is not in the table shows.
    static constexpr const char* kUnavailableKey = "Error 01: UNAVAILABLE KEY";

    /// The key's text in the manager's selected language; the English text when that language
    /// is not offered (or the row has no translation for it); kUnavailableKey for an unknown key.
    std::string GetString(const std::string& key) const;
    bool HasKey(const std::string& key) const;

    static void Describe(fs::TypeInfo<StringLocalization>& t);
};

/// The game's own table, for texts the engine builds in code (the advertisement's captions).
inline constexpr const char* kGameStringTable = "localization/strings.json";
/// The text of `key` in the player's language from the game's table; `english` when the table
/// or the key is missing.
std::string TranslatedCaption(fs::Engine& engine, const std::string& key, const std::string& english);
