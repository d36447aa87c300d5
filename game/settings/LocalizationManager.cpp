/*
 * Decides which language the game shows and keeps that choice in the save store. Loading takes the
 * stored number when there is one; otherwise it walks through the system's locales and picks the
 * first language the asset offers. RestoreOnce guards the load, so it can be called before every
 * lookup and still acts only once, after the save store is ready. The result is held in
 * selectedLang, which the settings menu also reads and writes.
 */
#include "game/settings/LocalizationManager.h"

#include "engine/platform/Locale.h"
#include "game/save/TinySaveSystem.h"

#include <algorithm>
#include <utility>

using namespace fs;

std::shared_ptr<LocalizationManager> LocalizationManager::_instance;

namespace {

// SettingsManager.cpp has its own constant for this key; the two strings must stay equal, or a
// language chosen there would not be found here.
const char* const kSelectedKey = "SelectedLocalization";

} // namespace

void LocalizationManager::Describe(TypeInfo<LocalizationManager>& t)
{
    t.Field("lang", &LocalizationManager::lang).Field("selectedLang", &LocalizationManager::selectedLang);
}

void LocalizationManager::SaveLocalization(Language language)
{
    selectedLang = language;
    TinySaveSystem::SetInt(kSelectedKey, static_cast<int>(language));
}

void LocalizationManager::LoadLocalization()
{
    // A missing key would read as 0, Afrikaans: a first start greets the player in the
    // system's language instead, or in English.
    if (TinySaveSystem::HasKey(kSelectedKey))
        selectedLang = static_cast<Language>(TinySaveSystem::GetInt(kSelectedKey));
    else
        selectedLang = FirstOffered(PreferredLocales());
    // Set here rather than in RestoreOnce, so that a direct call, such as the one from the
    // settings menu, also makes the later restore unnecessary.
    restored_ = true;
}

void LocalizationManager::RestoreOnce()
{
    // Before the store is loaded, a returning player could look like a first start. The flag then
    // stays false and the next call tries again.
    if (!restored_ && TinySaveSystem::IsLoaded())
        LoadLocalization();
}

bool LocalizationManager::Offers(Language language) const
{
    // English is tested by itself because `lang` does not list it; with an empty list it is the
    // one language offered.
    return language == Language::English || std::find(lang.begin(), lang.end(), language) != lang.end();
}

Language LocalizationManager::FirstOffered(const std::vector<std::string>& locales) const
{
    for (const std::string& locale : locales) {
        Language l = LanguageOfLocale(locale);
        // A plain "zh" is offered in whichever Chinese script the table has.
        if (l == Language::ChineseSimplified && !Offers(l) && Offers(Language::Chinese))
            l = Language::Chinese;
        // For "de_AT" then "fr_FR" and a game that lists French but not German, the first locale
        // is passed over and French is returned.
        if (l != Language::Unknown && Offers(l))
            return l;
    }
    // Reached for an empty list as well as for one without a match.
    return Language::English;
}

std::string LocalizationManager::LocalizationLocalizationName(Language language)
{
    // Written as the language menu has always shown them, odd letters included (the Latin
    // first letters of the Russian, Serbo-Croatian and Ukrainian names are meant).
    static const std::pair<Language, const char*> names[] = {
        {Language::Afrikaans, "Afrikane"},
        {Language::Arabic, "\u0639\u0631\u0628\u0649"},
        {Language::Basque, "Euskara"},
        {Language::Belarusian, "Беларуская"},
        {Language::Bulgarian, "български"},
        {Language::Catalan, "Català"},
        {Language::Chinese, "中国语"},
        {Language::Czech, "Český jazyk"},
        {Language::Danish, "Dansk"},
        {Language::Dutch, "Nederlands"},
        {Language::English, "English"},
        {Language::Estonian, "Eestlane"},
        {Language::Faroese, "Føroyskt"},
        {Language::Finnish, "Suomi"},
        {Language::French, "Français"},
        {Language::German, "Deutsch"},
        {Language::Greek, "Ελληνικά"},
        {Language::Hebrew, "עברית"},
        {Language::Hungarian, "Magyar nyelv"},
        {Language::Icelandic, "íslenska"},
        {Language::Indonesian, "Bahasa Indonesia"},
        {Language::Italian, "Italiano"},
        {Language::Japanese, "日本語"},
        {Language::Korean, "조선말"},
        {Language::Latvian, "Latviešu"},
        {Language::Lithuanian, "lietuvių kalba"},
        {Language::Norwegian, "Norsk"},
        {Language::Polish, "Polski"},
        {Language::Portuguese, "Português"},
        {Language::Romanian, "Limba română"},
        {Language::Russian, "P\u0443\u0441\u0441\u043a\u0438\u0439 \u044f\u0437\u044b\u043a"},
        {Language::SerboCroatian,
         "C\u0440\u043f\u0441\u043a\u043e\u0445\u0440\u0432\u0430\u0442\u0441\u043a\u0438"},
        {Language::Slovak, "Slovenčina"},
        {Language::Slovenian, "Slovenščina"},
        {Language::Spanish, "Español"},
        {Language::Swedish, "Svenska"},
        {Language::Thai, "ภาษาไทย"},
        {Language::Turkish, "Türkçe"},
        {Language::Ukrainian,
         "Y\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430 \u043c\u043e\u0432\u0430"},
        {Language::Vietnamese, "Tiếng Việt"},
        {Language::ChineseSimplified, "中国语 简体字"},
        {Language::ChineseTraditional, "中国语 繁體字"},
    };
    for (const auto& [l, name] : names)
        if (l == language)
            return name;
    // A language without a row above, such as Unknown, is shown by its enum name.
    return EnumName(language);
}
