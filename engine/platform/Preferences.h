#pragma once
/// The small preferences store: floats and integers by key (the music volume, "MainVolume"),
/// kept in a text file in the data folder, one "float KEY VALUE" or "int KEY VALUE" line each.
/// Numbers are written and read the same whatever the locale ('.' decimal point).
///
/// The file is read once, by Load, and replaced atomically by Save; setters change memory only.
/// A damaged file is set aside (renamed, kept) and every key reads its default until the next
/// Save writes a good file. Keys are any non-empty text; setters ignore an empty key.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace fs {

class Preferences
{
public:
    /// The file's usual name in the data folder.
    static constexpr const char* kFileName = "preferences.txt";
    /// Larger files are taken as damaged.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    /// `filePath`: where the store lives, usually Storage::DataPath(kFileName).
    explicit Preferences(std::string filePath);

    /// Reads the file, replacing what memory holds. A missing file gives an empty store (true);
    /// a damaged one is set aside with one log line and gives an empty store (false).
    bool Load();
    /// Writes every key, atomically. On failure (logged) the old file is left as it was.
    bool Save() const;

    /// The float stored under `key`; `defaultValue` when there is none or it is an integer.
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    void SetFloat(const std::string& key, float value);
    /// The integer stored under `key`; `defaultValue` when there is none or it is a float.
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    void SetInt(const std::string& key, std::int32_t value);

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);

    const std::string& FilePath() const { return filePath; }

private:
    std::string filePath;
    std::map<std::string, std::variant<std::int32_t, float>> values;
};

} // namespace fs
