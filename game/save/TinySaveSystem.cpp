/*
 * Keeps the store in one static TinyData and finds records in it by linear scan. Initialize must
 * come first: it settles the file name that GetPath uses and gives `data` a value, without which
 * setters drop their input and getters answer with defaults. Setters format a value as text and
 * pass it through Crypt into ChangeKey; getters go through Find, undo the scramble with the same
 * Crypt and parse the text. Changes reach the disk when SaveToDisk is called.
 */
#include "game/save/TinySaveSystem.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/nrbf/Nrbf.h"
#include "game/save/InvariantNumber.h"
#include "game/save/SerializatorBinary.h"

namespace fs {

std::string TinySaveSystem::file;
bool TinySaveSystem::loaded = false;
// Has no value until Initialize runs, which is how setters and getters tell "not initialised" from
// "empty".
std::optional<TinyData> TinySaveSystem::data;

namespace {

constexpr const char* kDefaultFile = "Profile.bin";

// The profile's name comes from level data, so it must not lead out of the data folder.
bool IsPlainFileName(const std::string& name)
{
    // The length 3 is needed: without it the string would end at its NUL, and a name with a NUL
    // inside would pass.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::u16string Utf16(const std::string& text)
{
    return nrbf::Utf8ToUtf16(text);
}

// Widens char by char, which is right for ASCII text alone; the number setters use it, while
// SetString goes through Utf16.
std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Held behind a function returning a reference so that Usable can set the flag and ResetForTests
// can clear it.
bool& WarnedBeforeInitialize()
{
    static bool warned = false;
    return warned;
}

} // namespace

void TinySaveSystem::Initialize(const std::string& fileName)
{
    if (loaded)
        return;
    // Must be set before GetPath and Load, as both build the path from it.
    file = fileName;
    if (!IsPlainFileName(file)) {
        Log::Warning("save: profile name '" + fileName + "' is not a plain file name; using " + kDefaultFile);
        file = kDefaultFile;
    }
    std::string path = GetPath();
    // The store exists from here on, so a missing or unreadable profile simply leaves it empty.
    data = TinyData{};
    if (Storage::FileExists(path)) {
        std::string why;
        std::optional<TinyData> stored = Load(&why);
        if (stored) {
            data = std::move(stored);
        } else {
            // The unreadable file is moved before the store is used, so that a later SaveToDisk
            // writes a new profile beside the renamed one.
            std::string aside = Storage::SetAside(path);
            Log::Warning("save: profile " + path + " cannot be read (" + why + "); " +
                         (aside.empty() ? "it could not be moved aside" : "kept as " + aside) +
                         "; starting with an empty store");
        }
    }
    loaded = true;
}

// Gate for the setters: an empty key is dropped silently, while a missing store is logged on the
// first attempt only, so a setter called each frame does not flood the log.
bool TinySaveSystem::Usable(const std::string& key)
{
    if (key.empty())
        return false;
    if (!data) {
        if (!WarnedBeforeInitialize())
            Log::Warning("save: the store is used before Initialize; values set now are not kept");
        WarnedBeforeInitialize() = true;
        return false;
    }
    return true;
}

bool TinySaveSystem::HasKey(const std::string& key)
{
    if (key.empty() || !data)
        return false;
    return Find(Utf16(key)) != nullptr;
}

void TinySaveSystem::SetBool(const std::string& key, bool value)
{
    if (Usable(key))
        ChangeKey(Utf16(key), value ? u"1" : u"0");
}

void TinySaveSystem::SetInt(const std::string& key, std::int32_t value)
{
    if (Usable(key))
        ChangeKey(Utf16(key), Ascii(FormatInt32(value)));
}

void TinySaveSystem::SetFloat(const std::string& key, float value)
{
    if (Usable(key))
        ChangeKey(Utf16(key), Ascii(FormatSingle(value)));
}

void TinySaveSystem::SetString(const std::string& key, const std::string& value)
{
    if (Usable(key))
        ChangeKey(Utf16(key), Utf16(value));
}

bool TinySaveSystem::GetBool(const std::string& key)
{
    return GetBool(key, false);
}

bool TinySaveSystem::GetBool(const std::string& key, bool defaultValue)
{
    return key.empty() ? defaultValue : iBool(Utf16(key), defaultValue);
}

std::int32_t TinySaveSystem::GetInt(const std::string& key)
{
    return GetInt(key, 0);
}

std::int32_t TinySaveSystem::GetInt(const std::string& key, std::int32_t defaultValue)
{
    return key.empty() ? defaultValue : iInt(Utf16(key), defaultValue);
}

float TinySaveSystem::GetFloat(const std::string& key)
{
    return GetFloat(key, 0.0f);
}

float TinySaveSystem::GetFloat(const std::string& key, float defaultValue)
{
    return key.empty() ? defaultValue : iFloat(Utf16(key), defaultValue);
}

std::string TinySaveSystem::GetString(const std::string& key)
{
    return GetString(key, std::string());
}

// Looks the key up before converting, so the default skips the trip through UTF-16 and back; only
// a stored value is converted.
std::string TinySaveSystem::GetString(const std::string& key, const std::string& defaultValue)
{
    // An absent key gives the caller's own text back, byte for byte.
    if (key.empty() || !Find(Utf16(key)))
        return defaultValue;
    return nrbf::Utf16ToUtf8(iString(Utf16(key), Utf16(defaultValue)));
}

bool TinySaveSystem::SaveToDisk()
{
    // Nothing to write counts as success, and a profile already on disk is not touched.
    if (!data || data->items.empty())
        return true;
    std::string path = GetPath();
    std::string why;
    if (!SerializatorBinary::SaveBinary(*data, path, &why)) {
        Log::Error("save: cannot write the profile " + path + " (" + why + "); the old profile is kept");
        return false;
    }
    return true;
}

void TinySaveSystem::ResetForTests()
{
    file.clear();
    loaded = false;
    data.reset();
    WarnedBeforeInitialize() = false;
}

std::string TinySaveSystem::GetPath()
{
    return Storage::DataPath(file);
}

std::optional<TinyData> TinySaveSystem::Load(std::string* error)
{
    return SerializatorBinary::LoadBinary(GetPath(), error);
}

// Dereferences `data` unchecked; the setters call Usable first, which guarantees that it has a
// value.
void TinySaveSystem::ChangeKey(const std::u16string& key, const std::u16string& text)
{
    ChangeKey(*data, key, text);
}

// Works on the store passed in, so it does not need Initialize. An existing key keeps its place in
// the list and leaves itemsVersion alone; a new key is appended through AddItem, which counts the
// change.
void TinySaveSystem::ChangeKey(TinyData& store, const std::u16string& key, const std::u16string& text)
{
    for (TinySaveData& item : store.items) {
        if (item.Key == key) {
            item.Value = Crypt(text);
            return;
        }
    }
    store.AddItem(TinySaveData(key, Crypt(text)));
}

// Returns the first match, as ChangeKey does, so if a loaded profile repeats a key, reads and
// writes agree on the same record. The pointer goes into the vector: do not keep it across a call
// that may add a record or replace the store.
const TinySaveData* TinySaveSystem::Find(const std::u16string& key)
{
    if (!data)
        return nullptr;
    for (const TinySaveData& item : data->items) {
        if (item.Key == key)
            return &item;
    }
    return nullptr;
}

bool TinySaveSystem::iBool(const std::u16string& key, bool defaultValue)
{
    const TinySaveData* item = Find(key);
    // Only the exact text "1" is true; any other stored text, such as "true", reads as false.
    return item ? Crypt(item->Value) == u"1" : defaultValue;
}

std::int32_t TinySaveSystem::iInt(const std::u16string& key, std::int32_t defaultValue)
{
    const TinySaveData* item = Find(key);
    return item ? intParse(Crypt(item->Value)) : defaultValue;
}

float TinySaveSystem::iFloat(const std::u16string& key, float defaultValue)
{
    const TinySaveData* item = Find(key);
    return item ? floatParse(Crypt(item->Value)) : defaultValue;
}

std::u16string TinySaveSystem::iString(const std::u16string& key, const std::u16string& defaultValue)
{
    const TinySaveData* item = Find(key);
    return item ? Crypt(item->Value) : defaultValue;
}

// The caller's default covers an absent key only: GetInt(key, 7) on a stored text that does not
// parse gives 0, not 7.
std::int32_t TinySaveSystem::intParse(std::u16string_view text)
{
    return ParseInt32(text).value_or(0);
}

float TinySaveSystem::floatParse(std::u16string_view text)
{
    return ParseSingle(text).value_or(0.0f);
}

// XOR is its own inverse, so one function scrambles and restores: '1' is 0x31, 0x31 ^ 0x5A = 0x6B,
// and 0x6B ^ 0x5A = 0x31 again. The length stays the same and an empty text stays empty. Changing
// the key would make values in existing profiles read back as different text.
std::u16string TinySaveSystem::Crypt(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& unit : out)
        unit = static_cast<char16_t>(unit ^ kCryptKey);
    return out;
}

} // namespace fs
