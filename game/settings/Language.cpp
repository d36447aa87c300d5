/*
 * Connects Language values with their names and numbers, with the locale strings a system reports
 * and with short language tags. The functions share no state. LanguageOfLocale first evens out
 * case and separators, then compares only the part before the first underscore; Chinese goes its
 * own way because its result also depends on script or region. Several codes can lead to one
 * language, and LanguageTag answers for just a few languages, so the two are not inverses of each
 * other.
 */
#include "game/settings/Language.h"

#include <algorithm>
#include <cctype>
#include <utility>

// The numbers belong to the save format: LocalizationManager stores a Language as its integer, so
// renumbering the enum and this table would turn a player's saved choice into another language. A
// new language needs a number of its own rather than a place that shifts the others. The table is
// built on the first call and shared by later ones.
const fs::EnumTable& DescribeEnum(Language)
{
    static const fs::EnumTable t{{"Afrikaans", 0},
                                 {"Arabic", 1},
                                 {"Basque", 2},
                                 {"Belarusian", 3},
                                 {"Bulgarian", 4},
                                 {"Catalan", 5},
                                 {"Chinese", 6},
                                 {"Czech", 7},
                                 {"Danish", 8},
                                 {"Dutch", 9},
                                 {"English", 10},
                                 {"Estonian", 11},
                                 {"Faroese", 12},
                                 {"Finnish", 13},
                                 {"French", 14},
                                 {"German", 15},
                                 {"Greek", 16},
                                 {"Hebrew", 17},
                                 {"Hungarian", 18},
                                 {"Icelandic", 19},
                                 {"Indonesian", 20},
                                 {"Italian", 21},
                                 {"Japanese", 22},
                                 {"Korean", 23},
                                 {"Latvian", 24},
                                 {"Lithuanian", 25},
                                 {"Norwegian", 26},
                                 {"Polish", 27},
                                 {"Portuguese", 28},
                                 {"Romanian", 29},
                                 {"Russian", 30},
                                 {"SerboCroatian", 31},
                                 {"Slovak", 32},
                                 {"Slovenian", 33},
                                 {"Spanish", 34},
                                 {"Swedish", 35},
                                 {"Thai", 36},
                                 {"Turkish", 37},
                                 {"Ukrainian", 38},
                                 {"Vietnamese", 39},
                                 {"ChineseSimplified", 40},
                                 {"ChineseTraditional", 41},
                                 {"Unknown", 42}};
    return t;
}

namespace {

// Brings both common spellings to one form, so that a single comparison serves them: "zh-TW" and
// "zh_TW" both become "zh_tw".
std::string Lower(std::string_view s)
{
    std::string out(s);
    // The step through unsigned char is needed because std::tolower is undefined for negative
    // values other than EOF, and char may be signed.
    for (char& c : out)
        c = c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

Language LanguageOfLocale(std::string_view locale)
{
    const std::string l = Lower(locale);
    // With no underscore, find gives npos and substr takes the whole string: "de_at" yields "de"
    // and "ja" stays "ja". An empty locale yields an empty code, which matches no row and ends as
    // Unknown.
    const std::string code = l.substr(0, l.find('_'));
    if (code == "zh") {
        // Traditional characters in Taiwan, Hong Kong and Macau, or when the script says so.
        for (const char* traditional : {"hant", "_tw", "_hk", "_mo"})
            if (l.find(traditional) != std::string::npos)
                return Language::ChineseTraditional;
        // Plain "zh" and "zh_cn" end here. FirstOffered may still exchange this for
        // Language::Chinese when the game lists only that one.
        return Language::ChineseSimplified;
    }
    // The codes must be lower case, since the locale has been lowered by now. "iw" and "in" are
    // the older codes of Hebrew and Indonesian, which some systems still report; "no", "nb" and
    // "nn" all mean Norwegian here.
    static const std::pair<const char*, Language> codes[] = {
        {"af", Language::Afrikaans},     {"ar", Language::Arabic},        {"eu", Language::Basque},
        {"be", Language::Belarusian},    {"bg", Language::Bulgarian},     {"ca", Language::Catalan},
        {"cs", Language::Czech},         {"da", Language::Danish},        {"nl", Language::Dutch},
        {"en", Language::English},       {"et", Language::Estonian},      {"fo", Language::Faroese},
        {"fi", Language::Finnish},       {"fr", Language::French},        {"de", Language::German},
        {"el", Language::Greek},         {"he", Language::Hebrew},        {"iw", Language::Hebrew},
        {"hu", Language::Hungarian},     {"is", Language::Icelandic},     {"id", Language::Indonesian},
        {"in", Language::Indonesian},    {"it", Language::Italian},       {"ja", Language::Japanese},
        {"ko", Language::Korean},        {"lv", Language::Latvian},       {"lt", Language::Lithuanian},
        {"no", Language::Norwegian},     {"nb", Language::Norwegian},     {"nn", Language::Norwegian},
        {"pl", Language::Polish},        {"pt", Language::Portuguese},    {"ro", Language::Romanian},
        {"ru", Language::Russian},       {"sr", Language::SerboCroatian}, {"hr", Language::SerboCroatian},
        {"bs", Language::SerboCroatian}, {"sh", Language::SerboCroatian}, {"sk", Language::Slovak},
        {"sl", Language::Slovenian},     {"es", Language::Spanish},       {"sv", Language::Swedish},
        {"th", Language::Thai},          {"tr", Language::Turkish},       {"uk", Language::Ukrainian},
        {"vi", Language::Vietnamese},
    };
    for (const auto& [c, language] : codes)
        if (code == c)
            return language;
    // Unknown lets FirstOffered pass over this locale and try the player's next one.
    return Language::Unknown;
}

std::string LanguageTag(Language language)
{
    switch (language) {
    case Language::Arabic:
        return "ar";
    case Language::Hebrew:
        return "he";
    case Language::Japanese:
        return "ja";
    case Language::Korean:
        return "ko";
    // Chinese without a stated script shares the tag of the simplified one.
    case Language::Chinese:
    case Language::ChineseSimplified:
        return "zh-Hans";
    case Language::ChineseTraditional:
        return "zh-Hant";
    case Language::Thai:
        return "th";
    // An empty tag is the normal answer for the remaining languages, English among them, so
    // callers must be ready for it.
    default:
        return "";
    }
}
