#include "game/save/SerializatorBinary.h"

#include "engine/core/Storage.h"
#include "game/save/ProfileCodec.h"

namespace fs {

bool SerializatorBinary::SaveBinary(const TinyData& state, const std::string& path, std::string* error)
{
    return Storage::WriteFileAtomic(path, ProfileCodec::Encode(state), error);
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
    return ProfileCodec::Decode(*bytes, error);
}

} // namespace fs
