/*
 * Holds the translation table's load, save and lookup code. While an asset is read, Describe hands
 * the "wordList" field to ReadWordList, which needs the already loaded _manager to know which
 * languages a row must cover and in what order. Each row ends up with its translations in a vector
 * whose positions match the manager's `lang`. GetString later relies on that match: it finds the
 * selected language's position in `lang` and takes the same position from the row.
 * TranslatedCaption wraps the whole path for callers that have just a key and an English text.
 */
#include "game/settings/StringLocalization.h"

#include "engine/core/Assets.h"
#include "engine/core/Contexts.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonDocument.h"

#include <algorithm>
#include <set>

using namespace fs;

namespace {

// Reads the rows of the table, each row's translations by language name or in the manager's
// order, and checks them against the languages offered. The manager is read first: field names
// are read in sorted order, and "_manager" sorts before "wordList".
bool ReadWordList(const Json& j, StringLocalization& table, ReadContext& ctx)
{
    if (!j.is_array())
        return ctx.Error(
            "expected a list of rows [ {\"key\": ..., \"englishText\": ..., \"stringList\": ...} ]");
    // The offered languages fix the length and order of every row's stringList, so no row can be
    // checked without the manager.
    if (!table._manager)
        return ctx.Error("the table needs its \"_manager\" (the languages it translates into)");
    const std::vector<Language>& lang = table._manager->lang;
    bool ok = true;
    std::set<std::string> keys;
    // All rows are created up front, so the reference `out` below stays valid and a row with an
    // error keeps its position. An error in a row does not end the loop: the later rows are still
    // checked, and `ok` carries the failure to the end.
    table.wordList.assign(j.size(), {});
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Step atRow(ctx, i);
        const Json& row = j[i];
        StringLocalizationList& out = table.wordList[i];
        if (!row.is_object()) {
            ok = ctx.Error("a row is an object {\"key\": ..., \"englishText\": ..., \"stringList\": ...}");
            continue;
        }
        for (auto& [name, value] : row.items()) {
            ReadContext::Step atField(ctx, name);
            if (name == "key" || name == "englishText") {
                if (!value.is_string()) {
                    ok = ctx.Error("\"" + name + "\" must be a text");
                    continue;
                }
                (name == "key" ? out.key : out.englishText) = value.get<std::string>();
            } else if (name != "stringList") {
                ok = ctx.Error("unknown field \"" + name + "\" (a row has key, englishText, stringList)");
            }
        }
        if (out.key.empty()) {
            ok = ctx.Error("a row needs a \"key\"");
            continue;
        }
        // GetString takes the first row that matches, so the text of a second row with the same
        // key could not be reached. The row's translations are still checked after this error.
        if (!keys.insert(out.key).second)
            ok = ctx.Error("the key \"" + out.key + "\" is already in the table (the first row would win)");

        // A row without "stringList" is treated as an empty object, so the check at the end of the
        // loop names each offered language as missing. `empty` is a named variable because `list`
        // is a reference to it.
        const Json empty = Json::object();
        const Json& list = row.contains("stringList") ? row["stringList"] : empty;
        ReadContext::Step atList(ctx, "stringList");
        // The plain list form has no language names; position alone says which language a text
        // belongs to.
        if (list.is_array()) {
            for (std::size_t t = 0; t < list.size(); ++t) {
                ReadContext::Step atEntry(ctx, t);
                if (!list[t].is_string())
                    ok = ctx.Error("a translation must be a text");
                else
                    out.stringList.push_back(list[t].get<std::string>());
            }
            // Names each language past the end of the list. With 3 languages offered and 2 texts
            // given, the loop runs once, for t = 2, and reports lang[2].
            for (std::size_t t = list.size(); t < lang.size(); ++t)
                ok = ctx.Error("\"" + out.key + "\": no " + EnumName(lang[t]) + " translation (" +
                               std::to_string(list.size()) + " given, " + std::to_string(lang.size()) +
                               " languages offered)");
            continue;
        }
        if (!list.is_object()) {
            ok = ctx.Error("expected the translations by language {\"German\": ..., ...}");
            continue;
        }
        // Sized to the offered languages before any text is stored, so the order of names in the
        // file does not matter: a text for the second language offered goes to stringList[1] even
        // when it comes first.
        out.stringList.assign(lang.size(), {});
        // Kept apart from the texts so that an empty translation counts as given and is not
        // mistaken for a missing one.
        std::vector<bool> given(lang.size(), false);
        for (auto& [name, value] : list.items()) {
            ReadContext::Step atEntry(ctx, name);
            auto offered = std::find_if(lang.begin(), lang.end(),
                                        [&name = name](Language l) { return EnumName(l) == name; });
            if (offered == lang.end()) {
                std::vector<std::string> names;
                for (Language l : lang)
                    names.push_back(EnumName(l));
                ok = ctx.Error("\"" + name + "\" is not a language the table's manager offers" +
                               SuggestName(name, names));
                continue;
            }
            if (!value.is_string()) {
                ok = ctx.Error("a translation must be a text");
                continue;
            }
            std::size_t at = static_cast<std::size_t>(offered - lang.begin());
            out.stringList[at] = value.get<std::string>();
            given[at] = true;
        }
        for (std::size_t t = 0; t < lang.size(); ++t)
            if (!given[t])
                ok = ctx.Error("\"" + out.key + "\": no " + EnumName(lang[t]) + " translation");
    }
    return ok;
}

} // namespace

// ReadWordList parses these three names by hand and rejects others, so a new field of a row has to
// be added there as well as here.
void StringLocalizationList::Describe(TypeInfo<StringLocalizationList>& t)
{
    t.Field("key", &StringLocalizationList::key)
        .Field("englishText", &StringLocalizationList::englishText)
        .Field("stringList", &StringLocalizationList::stringList);
}

void StringLocalization::Describe(TypeInfo<StringLocalization>& t)
{
    t.Field("_manager", &StringLocalization::_manager);
    using Rows = std::vector<StringLocalizationList>;
    // "wordList" gets a hand-made field because its reader needs the whole table, including
    // _manager, and not just the vector. Writing and copying need no manager and use the ordinary
    // codec for a vector of rows.
    FieldDesc rows;
    rows.name = "wordList";
    rows.read = [](void* o, const Json& j, ReadContext& ctx) {
        return ReadWordList(j, *static_cast<StringLocalization*>(o), ctx);
    };
    rows.write = [](const void* o, Json& out, WriteContext& ctx) {
        FieldCodec<Rows>::Write(static_cast<const StringLocalization*>(o)->wordList, out, ctx);
    };
    rows.copy = [](void* dst, const void* src, CopyContext& ctx) {
        FieldCodec<Rows>::Copy(static_cast<StringLocalization*>(dst)->wordList,
                               static_cast<const StringLocalization*>(src)->wordList, ctx);
    };
    t.fields.push_back(std::move(rows));
}

// Searches row by row from the front, so the cost grows with the table. A missing key is the one
// case that returns kUnavailableKey; a missing manager, language or translation gives the English
// text.
std::string StringLocalization::GetString(const std::string& key) const
{
    auto row = std::find_if(wordList.begin(), wordList.end(),
                            [&](const StringLocalizationList& r) { return r.key == key; });
    if (row == wordList.end())
        return kUnavailableKey;
    if (!_manager)
        return row->englishText;
    const std::vector<Language>& lang = _manager->lang;
    auto at = std::find(lang.begin(), lang.end(), _manager->selectedLang);
    if (at == lang.end())
        return row->englishText;
    // The position in `lang` is also the position in the row. With the selected language at 2 and
    // only two translations, 2 < 2 fails and the English text is used.
    std::size_t i = static_cast<std::size_t>(at - lang.begin());
    // A row short of translations (built in code; files are checked) falls back to English.
    return i < row->stringList.size() ? row->stringList[i] : row->englishText;
}

bool StringLocalization::HasKey(const std::string& key) const
{
    return std::any_of(wordList.begin(), wordList.end(),
                       [&](const StringLocalizationList& r) { return r.key == key; });
}

std::string TranslatedCaption(Engine& engine, const std::string& key, const std::string& english)
{
    LoadErrors errors;
    std::shared_ptr<StringLocalization> table =
        engine.Assets().Load<StringLocalization>(kGameStringTable, &errors);
    // HasKey is asked first because GetString would answer an unknown key with the kUnavailableKey
    // text instead of the caller's English.
    if (!table || !table->HasKey(key))
        return english;
    // Has to come before GetString, which chooses the translation by the manager's selectedLang.
    if (table->_manager)
        table->_manager->RestoreOnce();
    return table->GetString(key);
}
