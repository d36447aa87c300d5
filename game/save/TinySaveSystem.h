#pragma once
/// The save store: a process-wide set of short text values by key, kept in memory for the whole
/// run and written as a whole to the profile file ("Profile.bin" in the data folder) by
/// SaveToDisk. Typed setters and getters turn values into text and back; every value is
/// scrambled in memory and on disk, keys are kept in clear.
///
/// Keys and string values are UTF-8 here; the store holds them as UTF-16, as the profile does.
/// An empty key stands for the missing key: setters ignore it, getters give the default.

#include "game/save/TinyData.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fs {

class TinySaveSystem
{
public:
    TinySaveSystem() = delete;

    /// Loads the profile `fileName` (a plain file name in the data folder) once per run; later
    /// calls change nothing. A missing profile starts an empty store. A profile that cannot be
    /// read is set aside (renamed, kept) and the store starts empty, with one log line.
    static void Initialize(const std::string& fileName);

    /// Whether Initialize has read the profile (or found none) this run.
    static bool IsLoaded() { return loaded; }

    static bool HasKey(const std::string& key);

    static void SetBool(const std::string& key, bool value);
    static void SetInt(const std::string& key, std::int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);

    /// A stored value that does not parse reads as false / 0, not as the default.
    static bool GetBool(const std::string& key);
    static bool GetBool(const std::string& key, bool defaultValue);
    static std::int32_t GetInt(const std::string& key);
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    static float GetFloat(const std::string& key);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& defaultValue);

    /// Writes the store to the profile file, atomically. An empty store writes nothing. Returns
    /// false (and logs one line) when the write fails; the old profile is then left as it was.
    static bool SaveToDisk();

    /// Test hook: back to the state before the first Initialize.
    static void ResetForTests();

private:
    friend struct TinySaveSystemTestAccess;
    friend bool ProfileSet(const std::string& path, const std::string& key, const std::string& value,
                           std::string* error);
    friend std::string ProfileShow(const std::string& path, bool* ok);

    /// The value scramble: each UTF-16 code unit's low byte is flipped with these bits.
    static constexpr std::uint8_t kCryptKey = 0x5A;

    static std::string GetPath();
    static std::optional<TinyData> Load(std::string* error);
    static void ChangeKey(const std::u16string& key, const std::u16string& text);
    static void ChangeKey(TinyData& store, const std::u16string& key, const std::u16string& text);
    static const TinySaveData* Find(const std::u16string& key);
    static bool iBool(const std::u16string& key, bool defaultValue);
    static std::int32_t iInt(const std::u16string& key, std::int32_t defaultValue);
    static float iFloat(const std::u16string& key, float defaultValue);
    static std::u16string iString(const std::u16string& key, const std::u16string& defaultValue);
    static std::int32_t intParse(std::u16string_view text);
    static float floatParse(std::u16string_view text);
    static std::u16string Crypt(std::u16string_view text);
    static bool Usable(const std::string& key);

    static std::string file;
    static bool loaded;
    static std::optional<TinyData> data;
};

} // namespace fs
