/*
 * Keeps typed numbers in a map and moves them to and from a line-based text file. Load parses into
 * a separate map and takes it over only if every line is good; otherwise the file is set aside and
 * the store stays empty. Save writes the map back with escaped keys, so that Load's splitting at
 * spaces recovers them. Getters and setters touch only the map, so changes last only once Save
 * succeeds.
 */
#include "engine/platform/Preferences.h"

#include "engine/core/Log.h"
#include "engine/core/NumberChars.h"
#include "engine/core/Storage.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace fs {

namespace {

// Starts with '#', so Load skips it as a comment.
constexpr const char* kHeader =
    "# Flatshot preferences: one \"float KEY VALUE\" or \"int KEY VALUE\" a line\n";

// Keys may hold anything; bytes that would break a line's fields are written as %XX.
std::string EscapeKey(const std::string& key)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char c : key) {
        auto byte = static_cast<unsigned char>(c);
        // The cast to unsigned matters here: a signed char of 0x80 or more would be negative and
        // count as a control byte. '%' is escaped too, so unescaping is unambiguous: "Main Volume"
        // becomes "Main%20Volume" and "50%" becomes "50%25".
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses EscapeKey and also takes lower-case digits. A '%' without two hex digits after it gives
// nullopt, which Load reports as a bad key.
std::optional<std::string> UnescapeKey(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits; the loop's own step passes the last one.
        i += 2;
    }
    return out;
}

// The number must fill the whole text and fit the type: "12abc" fails, and so does 2147483648 as a
// 32-bit integer.
template <class T> std::optional<T> ParseWhole(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    if constexpr (std::is_same_v<T, float>) {
        auto result = FloatFromChars(text.data(), end, value);
        if (result.ec != std::errc() || result.ptr != end)
            return std::nullopt;
    } else {
        auto result = std::from_chars(text.data(), end, value);
        if (result.ec != std::errc() || result.ptr != end)
            return std::nullopt;
    }
    return value;
}

template <class T> std::string Format(T value)
{
    if constexpr (std::is_same_v<T, float>) {
        return FloatToText(value);
    } else {
        char buffer[64];
        // to_chars writes no terminating zero, so the string is cut at result.ptr.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
}

} // namespace

Preferences::Preferences(std::string filePath) : filePath(std::move(filePath)) {}

bool Preferences::Load()
{
    // Cleared before anything can fail, so no old values survive a missing or damaged file.
    values.clear();
    if (!Storage::FileExists(filePath))
        return true;

    std::string problem;
    // Lines collect here, so an error halfway through cannot leave half a file in values.
    std::map<std::string, std::variant<std::int32_t, float>> read;
    std::optional<std::vector<std::uint8_t>> bytes = Storage::ReadFile(filePath, kMaxFileBytes);
    if (!bytes) {
        problem = "it cannot be read or is larger than " + std::to_string(kMaxFileBytes) + " bytes";
    } else {
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        std::size_t lineNumber = 0;
        while (!text.empty() && problem.empty()) {
            ++lineNumber;
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            // A last line without a newline gives npos: the line takes all that is left, and the
            // text becomes empty, which ends the loop.
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            // Accepts files saved with CR LF line ends, whose CR would otherwise stick to the
            // number and make it fail.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty() || line.front() == '#')
                continue;

            std::string_view fields[3];
            std::size_t count = 0;
            bool tooMany = false;
            // Splits at spaces, skipping runs of them. "int Level 3" fills all three fields; a
            // fourth sets tooMany rather than writing past the array.
            while (!line.empty()) {
                std::size_t space = line.find(' ');
                if (space == 0) {
                    line.remove_prefix(1);
                    continue;
                }
                if (count == 3) {
                    tooMany = true;
                    break;
                }
                fields[count++] = line.substr(0, space);
                line = space == std::string_view::npos ? std::string_view() : line.substr(space);
            }
            std::string where = "line " + std::to_string(lineNumber) + ": ";
            std::optional<std::string> key = count == 3 ? UnescapeKey(fields[1]) : std::nullopt;
            if (tooMany || count != 3) {
                problem = where + "expected \"float|int KEY VALUE\"";
            } else if (!key || key->empty()) {
                // The checks run in this order because the later ones use *key, which exists only
                // after this test. Duplicates are compared after unescaping, so "A" and "%41" are
                // the same key.
                problem = where + "bad key";
            } else if (read.contains(*key)) {
                problem = where + "key '" + *key + "' appears twice";
            } else if (fields[0] == "float") {
                std::optional<float> value = ParseWhole<float>(fields[2]);
                if (value)
                    read.emplace(*key, *value);
                else
                    problem = where + "'" + std::string(fields[2]) + "' is not a float";
            } else if (fields[0] == "int") {
                std::optional<std::int32_t> value = ParseWhole<std::int32_t>(fields[2]);
                if (value)
                    read.emplace(*key, *value);
                else
                    problem = where + "'" + std::string(fields[2]) + "' is not a 32-bit integer";
            } else {
                problem = where + "unknown type '" + std::string(fields[0]) + "'";
            }
        }
    }
    if (problem.empty()) {
        values = std::move(read);
        return true;
    }
    // Moved aside before the message is built, since the message names the new place; an empty
    // name means the move failed.
    std::string aside = Storage::SetAside(filePath);
    Log::Warning("preferences: " + filePath + " is damaged (" + problem + "); " +
                 (aside.empty() ? "it could not be moved aside" : "kept as " + aside) + "; using defaults");
    return false;
}

bool Preferences::Save() const
{
    std::string text = kHeader;
    // The map is sorted by key, so the same contents give the same lines in the same order.
    for (const auto& [key, value] : values) {
        if (const float* f = std::get_if<float>(&value))
            text += "float " + EscapeKey(key) + " " + Format(*f) + "\n";
        else
            text += "int " + EscapeKey(key) + " " + Format(std::get<std::int32_t>(value)) + "\n";
    }
    std::string why;
    if (!Storage::WriteFileAtomic(filePath, text, &why)) {
        Log::Error("preferences: cannot write " + filePath + " (" + why + "); the old file is kept");
        return false;
    }
    return true;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const
{
    auto it = values.find(key);
    // get_if gives null when the key holds an integer, so a value of the other type is never
    // converted.
    const float* value = it == values.end() ? nullptr : std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

void Preferences::SetFloat(const std::string& key, float value)
{
    // An empty key would leave its line with two fields, and the next Load would reject the whole
    // file. Assigning also replaces the stored type, so a key that held an integer becomes a
    // float.
    if (!key.empty())
        values[key] = value;
}

std::int32_t Preferences::GetInt(const std::string& key, std::int32_t defaultValue) const
{
    auto it = values.find(key);
    const std::int32_t* value = it == values.end() ? nullptr : std::get_if<std::int32_t>(&it->second);
    return value ? *value : defaultValue;
}

void Preferences::SetInt(const std::string& key, std::int32_t value)
{
    if (!key.empty())
        values[key] = value;
}

// True for either type, so GetInt can still return its default for a key that exists as a float.
bool Preferences::HasKey(const std::string& key) const
{
    return values.contains(key);
}

void Preferences::DeleteKey(const std::string& key)
{
    // Erasing a key that is not there does nothing. The file keeps the key until the next Save.
    values.erase(key);
}

} // namespace fs
