/*
 * Checks how texts are looked up by key and language, how the language is chosen at start, and how
 * translation tables are loaded from JSON. A table's rows hold their translations in the order of
 * its manager's language list, and the manager's selected language decides which entry a lookup
 * returns, with the row's English text as the fallback. The first group of tests builds tables in
 * memory and follows a language change through to labels on screen. The second writes JSON files,
 * or opens the game's own, and loads them through the asset library, where rows may name their
 * languages and mistakes are collected as errors.
 */
#include "SettingsFixture.h"

#include "engine/core/Assets.h"
#include "engine/ui/UI.h"
#include "game/ui/BetterButton.h"
#include "game/ui/LabelStringLocalization.h"

#include <fstream>

using namespace fs;
using namespace fs::test;

namespace {

// Table() builds a table whose manager offers the given languages. Their order matters: with
// {German, French}, a row's first translation is the German one and its second the French one.
class Localization : public SettingsFixture
{
protected:
    std::shared_ptr<StringLocalization> Table(std::vector<Language> lang)
    {
        auto t = std::make_shared<StringLocalization>();
        t->_manager = Languages(std::move(lang));
        return t;
    }
};

TEST_F(Localization, GetStringTakesTheSelectedLanguagesEntryAndFallsBackToEnglish)
{
    auto table = Table({Language::German, Language::French});
    table->wordList = {{"play", "Play", {"Spielen", "Jouer"}},
                       {"play", "Second row", {"x", "y"}},
                       {"Quit", "Quit", {"Beenden", "Quitter"}},
                       {"short", "Only English", {"Nur eins"}}};
    // For "short", French is the second language but the row has one translation, so the English
    // text is used; German, the first, still finds "Nur eins". An unknown key gives the error
    // text, not an empty string.
    struct Case
    {
        Language selected;
        const char* key;
        const char* expected;
    } cases[] = {
        {Language::French, "play", "Jouer"}, // the first of two rows with one key wins
        {Language::German, "play", "Spielen"},
        {Language::English, "play", "Play"},  // English is not listed: the row's English text
        {Language::Japanese, "play", "Play"}, // nor is Japanese
        {Language::French, "quit", StringLocalization::kUnavailableKey}, // keys are case-sensitive
        {Language::French, "Quit", "Quitter"},
        {Language::French, "nothing", "Error 01: UNAVAILABLE KEY"},
        {Language::French, "short", "Only English"}, // a row short of translations
        {Language::German, "short", "Nur eins"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(EnumName(c.selected)) + " " + c.key);
        // The same table is used throughout and only its manager's selection changes, so GetString
        // has to read the selection on each call.
        table->_manager->selectedLang = c.selected;
        EXPECT_EQ(table->GetString(c.key), c.expected);
    }
}

TEST_F(Localization, EnglishListedAmongTheLanguagesTakesItsOwnEntry)
{
    // English is second in this list, so "PLAY!" comes from the row's second translation. The
    // row's English text is used only when there is no entry to take.
    auto table = Table({Language::German, Language::English});
    table->wordList = {{"play", "Play", {"Spielen", "PLAY!"}}};
    table->_manager->selectedLang = Language::English;
    EXPECT_EQ(table->GetString("play"), "PLAY!");
}

TEST_F(Localization, DisplayNamesAreTheMenusOwnIncludingTheirOddLetters)
{
    // A number that has no name comes back as its own digits, as 99 does here, while 42 has the
    // name "Unknown".
    EXPECT_EQ(LocalizationManager::LocalizationLocalizationName(static_cast<Language>(42)), "Unknown");
    EXPECT_EQ(LocalizationManager::LocalizationLocalizationName(static_cast<Language>(18)), "Magyar nyelv");
    EXPECT_EQ(LocalizationManager::LocalizationLocalizationName(static_cast<Language>(99)), "99");
    EXPECT_EQ(LocalizationManager::LocalizationLocalizationName(Language::English), "English");
    // Latin capitals P, C and Y in front of Cyrillic; an ASCII space between the Chinese words;
    // the Arabic name ends in U+0649.
    for (Language l : {Language::Russian, Language::SerboCroatian, Language::Ukrainian}) {
        std::string name = LocalizationManager::LocalizationLocalizationName(l);
        SCOPED_TRACE(name);
        // A Latin capital is a single byte in UTF-8, so the next letter starts at name[1]. If the
        // first letter were Cyrillic too, name[0] would be 0xD0 or 0xD1 and name[1] a continuation
        // byte.
        EXPECT_TRUE(name[0] == 'P' || name[0] == 'C' || name[0] == 'Y');
        // char may be signed, and then 0xD0 would be negative and never equal 0xD0u; the cast
        // prevents that.
        const unsigned lead = static_cast<unsigned char>(name[1]);
        EXPECT_TRUE(lead == 0xD0u || lead == 0xD1u) << "Cyrillic follows";
    }
    EXPECT_EQ(LocalizationManager::LocalizationLocalizationName(Language::ChineseSimplified),
              "中国语 简体字");
    // U+0649 takes two bytes in UTF-8, so the last letter is the last two bytes of the string.
    std::string arabic = LocalizationManager::LocalizationLocalizationName(Language::Arabic);
    EXPECT_EQ(arabic.substr(arabic.size() - 2), "\u0649");
}

TEST_F(Localization, AFirstStartTakesTheSystemsLanguageWhenOfferedAndAStoredChoiceIsKept)
{
    auto m = Languages({Language::German, Language::Japanese, Language::ChineseTraditional,
                        Language::Portuguese, Language::Afrikaans});
    // Locales are tried in order of preference. French is not offered, so {"fr_CA", "de"} moves on
    // to German. English is not in the list either, yet {"en_GB", "de"} stops at English: it needs
    // no translation and so counts as available.
    struct Case
    {
        std::vector<std::string> locales;
        Language expected;
    } cases[] = {
        {{"ja_JP"}, Language::Japanese},
        {{"fr_CA", "de"}, Language::German}, // French is not offered: the next preference
        {{"zh-Hant"}, Language::ChineseTraditional},
        {{"zh_TW"}, Language::ChineseTraditional},
        {{"zh_CN"}, Language::English}, // Simplified is not offered
        {{"pt_BR"}, Language::Portuguese},
        {{"en_GB", "de"}, Language::English},
        {{"C"}, Language::English},
        {{}, Language::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locales.empty() ? "none" : c.locales.front());
        EXPECT_EQ(m->FirstOffered(c.locales), c.expected);
    }

    // Nothing stored: not Afrikaans (what a missing key reads as), whatever the system says.
    m->LoadLocalization();
    EXPECT_NE(m->selectedLang, Language::Afrikaans);
    EXPECT_TRUE(m->Offers(m->selectedLang));
    // A stored choice is kept, even Afrikaans.
    m->SaveLocalization(Language::Afrikaans);
    // Afrikaans is stored as 0, the same number a missing key reads as. Loading must therefore
    // tell a stored 0 from no entry at all, or this choice would be lost.
    EXPECT_EQ(TinySaveSystem::GetInt("SelectedLocalization"), 0);
    // Moved away from Afrikaans, so that the load has something to restore.
    m->selectedLang = Language::English;
    m->LoadLocalization();
    EXPECT_EQ(m->selectedLang, Language::Afrikaans);
}

TEST_F(Localization, LabelsShowTheNewLanguageOnTheNextFrame)
{
    auto table = Table({Language::German});
    table->wordList = {{"menu.play", "Play", {"Spielen"}}};
    // Stored before Create(), because the label takes the language from the save as soon as it is
    // enabled.
    TinySaveSystem::SetInt("SelectedLocalization", static_cast<int>(Language::German));

    GameObject* a = Make("Play");
    Text* aText = Add<Text>(a);
    auto* label = Add<LabelStringLocalization>(a);
    label->localization = table;
    label->keyLocalization = "menu.play";
    GameObject* b = Make("Button");
    Text* bText = Add<Text>(b);
    auto* button = Add<BetterButton>(b);
    button->localization = table;
    button->keyLocalization = "missing";
    // The button is told which text to fill, while the label above is given none and writes to the
    // Text on its own object.
    button->textLabel = bText;
    Create();
    // The label fills in as soon as it is enabled, with the stored language.
    EXPECT_EQ(aText->text, "Spielen");
    Step();
    EXPECT_EQ(bText->text, "Error 01: UNAVAILABLE KEY");

    // The selection is changed directly and no label is told, so the labels have to notice it
    // themselves on their next frame.
    table->_manager->selectedLang = Language::English;
    Step();
    EXPECT_EQ(aText->text, "Play");
}

// Tables as translators write them: each row gives its translations by language name.
class LocalizationFile : public SettingsFixture
{
protected:
    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(dir + "/content/localization");
        std::ofstream(dir + "/content/localization/" + name) << text;
    }
    std::shared_ptr<StringLocalization> Load(LoadErrors& errors)
    {
        // The library lives only for this call. The table is handed out as a shared pointer and
        // stays usable after the library is gone.
        AssetLibrary library(dir + "/content", nullptr);
        return library.Load<StringLocalization>("localization/strings.json", &errors);
    }
};

TEST_F(LocalizationFile, RowsGiveTranslationsByLanguageNameInAnyOrder)
{
    // German comes first in the list, but the first row below names Japanese first, so
    // translations have to be placed by name. The second row is a plain array and is read in the
    // order of this list.
    Write("languages.json", R"({"type": "LocalizationManager", "lang": ["German", "Japanese"]})");
    Write("strings.json", R"({"type": "StringLocalization", "_manager": "localization/languages.json",
        "wordList": [
          {"key": "menu.play", "englishText": "Play", "stringList": {"Japanese": "プレイ", "German": "Spielen"}},
          {"key": "menu.quit", "englishText": "Quit", "stringList": ["Beenden", "終了"]}]})");
    LoadErrors errors;
    auto table = Load(errors);
    // The table is read below, so a failed load must end the test here, with the first error as
    // the message if there is one.
    ASSERT_TRUE(table) << (errors.empty() ? "" : errors.front().ToString());
    table->_manager->selectedLang = Language::Japanese;
    EXPECT_EQ(table->GetString("menu.play"), "プレイ");
    EXPECT_EQ(table->GetString("menu.quit"), "終了");
}

TEST_F(LocalizationFile, ABadTableIsRefusedWithEveryProblemNamed)
{
    Write("languages.json", R"({"lang": ["German", "French"]})");
    // Each fault must be found in the same load: the first "a" and "b" lack French, "a" appears
    // twice, and "c" misspells a language. A loader that stopped at the first would fail the
    // checks below.
    Write("strings.json", R"({"_manager": "localization/languages.json", "wordList": [
          {"key": "a", "englishText": "A", "stringList": {"German": "A"}},
          {"key": "b", "englishText": "B", "stringList": ["B"]},
          {"key": "a", "englishText": "A2", "stringList": {"German": "A", "French": "A"}},
          {"key": "c", "englishText": "C", "stringList": {"German": "C", "Frnech": "C", "French": "C"}}]})");
    LoadErrors errors;
    EXPECT_FALSE(Load(errors));
    // Joined into one text, so the checks depend neither on the order of the errors nor on how
    // many there are.
    std::string all;
    for (const LoadError& e : errors)
        all += e.ToString() + "\n";
    EXPECT_NE(all.find("\"a\": no French translation"), std::string::npos) << all;
    EXPECT_NE(all.find("\"b\": no French translation"), std::string::npos) << all;
    EXPECT_NE(all.find("the key \"a\" is already in the table"), std::string::npos) << all;
    EXPECT_NE(all.find("\"Frnech\" is not a language the table's manager offers (did you mean \"French\"?)"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("strings.json:"), std::string::npos) << "problems name the file and line: " << all;
}

TEST_F(LocalizationFile, TheGamesTableTranslatesEveryRowIntoEveryOfferedLanguage)
{
    // Opens the game's own content in the source tree and not the test's temporary folder.
    AssetLibrary library(std::string(FLATSHOT_SOURCE_DIR) + "/content", nullptr);
    LoadErrors errors;
    auto table = library.Load<StringLocalization>("localization/strings.json", &errors);
    ASSERT_TRUE(table) << (errors.empty() ? "" : errors.front().ToString());
    const std::vector<Language>& lang = table->_manager->lang;
    // A lower bound, so languages can be added without touching this test, while dropping one of
    // those named below fails it.
    EXPECT_GE(lang.size(), 12u);
    for (Language l : {Language::German, Language::French, Language::Spanish, Language::Italian,
                       Language::Portuguese, Language::Polish, Language::Russian, Language::Ukrainian,
                       Language::Turkish, Language::Arabic, Language::Japanese, Language::ChineseSimplified})
        EXPECT_TRUE(table->_manager->Offers(l)) << EnumName(l);
    // A row short of a translation is already refused by the loader, so what is left to check is
    // that no text is present but empty.
    for (const StringLocalizationList& row : table->wordList) {
        SCOPED_TRACE(row.key);
        EXPECT_FALSE(row.englishText.empty());
        for (const std::string& t : row.stringList)
            EXPECT_FALSE(t.empty());
    }
}

} // namespace
