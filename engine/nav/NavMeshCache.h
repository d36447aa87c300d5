#pragma once
/// The cache file of one level's navigation mesh:
///
///   "FSNC"  u32 version  u64 key  u64 meshSize  u64 checksum  meshSize bytes of mesh
///
/// The key is the hash of the geometry and settings the mesh was built from; the checksum is the
/// hash of the mesh bytes. Anything that does not match means "build again".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fs {

class NavMeshCache
{
public:
    static constexpr std::uint32_t kVersion = 1;
    /// Larger files are refused unread.
    static constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

    /// The mesh stored in `path` for `key`, or nullopt with `why` saying what did not check out
    /// ("no cache file", "built from other geometry", "damaged: ...").
    static std::optional<std::vector<std::uint8_t>> Load(const std::string& path, std::uint64_t key,
                                                         std::string* why);

    /// Writes atomically; false with `error` set when it could not.
    static bool Save(const std::string& path, std::uint64_t key, const std::vector<std::uint8_t>& mesh,
                     std::string* error);
};

} // namespace fs
