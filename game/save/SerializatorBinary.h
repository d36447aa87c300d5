#pragma once
/// Reads and writes the profile file (its layout: ProfileCodec.h).

#include "game/save/TinyData.h"

#include <cstddef>
#include <optional>
#include <string>

namespace fs {

class SerializatorBinary
{
public:
    /// Profiles larger than this are refused unread.
    static constexpr std::size_t kMaxProfileBytes = 8u << 20;

    /// Writes `state` to `path`, replacing the file atomically. Refuses a profile larger than
    /// kMaxProfileBytes, so what is written can always be read. On failure the old file is left
    /// as it was, and `error` says why.
    static bool SaveBinary(const TinyData& state, const std::string& path, std::string* error = nullptr);

    /// Reads the profile at `path`. nullopt when it is missing, cannot be read or is not a
    /// profile, with the reason in `error`. A stream whose root is null reads as an empty store.
    static std::optional<TinyData> LoadBinary(const std::string& path, std::string* error = nullptr);
};

} // namespace fs
