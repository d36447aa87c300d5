#include "game/save/SerializatorBinary.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "game/save/ProfileCodec.h"

namespace fs {

bool SerializatorBinary::SaveBinary(const TinyData& state, const std::string& path, std::string* error)
{
    // What is written must always read back: a profile past the reader's limit would be refused
    // at the next start and set aside, and every key in it lost.
    std::vector<std::uint8_t> bytes = ProfileCodec::Encode(state);
    if (bytes.size() > kMaxProfileBytes) {
        if (error)
            *error = "the profile would be " + std::to_string(bytes.size()) + " bytes, more than the " +
                     std::to_string(kMaxProfileBytes) + " a profile may hold";
        return false;
    }
    return Storage::WriteFileAtomic(path, bytes, error);
}

std::optional<TinyData> SerializatorBinary::LoadBinary(const std::string& path, std::string* error)
{
    if (!Storage::FileExists(path)) {
        if (error)
            *error = "no such file";
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> bytes = Storage::ReadFile(path, kMaxProfileBytes);
    if (!bytes) {
        if (error)
            *error = "cannot be read, or is larger than " + std::to_string(kMaxProfileBytes) + " bytes";
        return std::nullopt;
    }
    std::size_t trailing = 0;
    std::optional<TinyData> data = ProfileCodec::Decode(*bytes, error, &trailing);
    if (data && trailing > 0)
        Log::Info("save: " + path + ": " + std::to_string(trailing) +
                  " bytes after the end of its stream are ignored (left by an older, longer file)");
    return data;
}

} // namespace fs
