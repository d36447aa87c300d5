/*
 * Reads a profile as escaped text and sets single keys in it. Both commands load through
 * SerializatorBinary and pass text between UTF-8 and the store's UTF-16; setting a key loads the
 * whole store, changes it in memory and saves it whole. A failed load ends either command before
 * anything is written.
 */
#include "game/save/ProfileTool.h"

#include "engine/core/Storage.h"
#include "engine/nrbf/Nrbf.h"
#include "game/save/SerializatorBinary.h"
#include "game/save/TinySaveSystem.h"

namespace fs {

namespace {

std::string Escaped(const std::u16string& text)
{
    std::string utf8 = nrbf::Utf16ToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        // Compared as unsigned because char may be signed: UTF-8 bytes from 0x80 up would then be
        // negative and count as control characters. They pass through unchanged.
        auto byte = static_cast<unsigned char>(c);
        switch (c) {
        // Doubled so that a backslash followed by 'n' in the text differs from an escaped line
        // feed.
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                const char* hex = "0123456789abcdef";
                out += "\\x";
                // High half first: byte 0x1B becomes "\x1b".
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace

std::string ProfileShow(const std::string& path, bool* ok)
{
    std::string why;
    std::optional<TinyData> data = SerializatorBinary::LoadBinary(path, &why);
    if (!data) {
        *ok = false;
        return "cannot read the profile " + path + ": " + why;
    }
    *ok = true;
    std::string out;
    for (const TinySaveData& item : data->items)
        out += Escaped(item.Key) + "=" + Escaped(TinySaveSystem::Crypt(item.Value)) + "\n";
    return out;
}

bool ProfileSet(const std::string& path, const std::string& key, const std::string& value, std::string* error)
{
    auto fail = [&](std::string message) {
        if (error)
            *error = std::move(message);
        return false;
    };
    if (key.empty())
        return fail("the key is empty");
    // Stays empty when there is no file, so the save below creates a profile with just this key.
    TinyData data;
    if (Storage::FileExists(path)) {
        std::string why;
        std::optional<TinyData> stored = SerializatorBinary::LoadBinary(path, &why);
        // Going on with an empty store here would replace the unreadable file and lose its
        // contents.
        if (!stored)
            return fail("cannot read the profile " + path + ": " + why + "; it is left as it is");
        data = std::move(*stored);
    }
    TinySaveSystem::ChangeKey(data, nrbf::Utf8ToUtf16(key), nrbf::Utf8ToUtf16(value));
    std::string why;
    if (!SerializatorBinary::SaveBinary(data, path, &why))
        return fail("cannot set \"" + key + "\" in the profile " + path + ": " + why +
                    "; it is left as it was");
    return true;
}

} // namespace fs
