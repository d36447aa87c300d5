/*
 * Stores a level's mesh behind a fixed header and gives it back only when the header and checksum
 * agree. Load tests the fields from the cheapest to the hash over the whole mesh and stops at the
 * first mismatch with a reason; Save must write the same fields in the same order and widths,
 * because Load reads them at fixed offsets.
 */
#include "engine/nav/NavMeshCache.h"

#include "engine/core/Storage.h"
#include "engine/nav/ContentHash.h"

#include <cstring>

namespace fs {

namespace {
constexpr char kMagic[4] = {'F', 'S', 'N', 'C'};
// Magic, version, key, mesh size and checksum: 32 bytes, starting at offsets 0, 4, 8, 16 and 24.
constexpr std::size_t kHeaderSize = 4 + 4 + 8 + 8 + 8;

// Copies instead of casting, since p need not be aligned for T. The caller makes sure that
// sizeof(T) bytes are there. Values are in the machine's own byte order, as Put writes them.
template <typename T> T Get(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// resize + memcpy rather than insert: GCC 12 warns falsely about small inserts into byte vectors.
void Append(std::vector<std::uint8_t>& out, const void* data, std::size_t size)
{
    const std::size_t at = out.size();
    out.resize(at + size);
    if (size > 0)
        std::memcpy(out.data() + at, data, size);
}

template <typename T> void Put(std::vector<std::uint8_t>& out, T v)
{
    Append(out, &v, sizeof v);
}
} // namespace

std::optional<std::vector<std::uint8_t>> NavMeshCache::Load(const std::string& path, std::uint64_t key,
                                                            std::string* why)
{
    auto fail = [&](const std::string& reason) -> std::optional<std::vector<std::uint8_t>> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (!Storage::FileExists(path))
        return fail("no cache file");
    auto bytes = Storage::ReadFile(path, kMaxFileBytes);
    if (!bytes)
        return fail("damaged: unreadable or larger than " + std::to_string(kMaxFileBytes >> 20) + " MB");
    if (bytes->size() < kHeaderSize)
        return fail("damaged: truncated header");
    const std::uint8_t* p = bytes->data();
    if (std::memcmp(p, kMagic, 4) != 0)
        return fail("damaged: bad magic");
    if (Get<std::uint32_t>(p + 4) != kVersion)
        return fail("made by another version");
    if (Get<std::uint64_t>(p + 8) != key)
        return fail("built from other geometry or settings");
    const std::uint64_t meshSize = Get<std::uint64_t>(p + 16);
    // The length test above keeps this subtraction from wrapping. An exact match also bounds the
    // hash below to bytes that were read.
    if (meshSize != bytes->size() - kHeaderSize)
        return fail("damaged: size does not match");
    if (Get<std::uint64_t>(p + 24) != ContentHash::Of(p + kHeaderSize, static_cast<std::size_t>(meshSize)))
        return fail("damaged: checksum does not match");
    // Drops the header in place, so the caller receives the mesh bytes alone.
    bytes->erase(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(kHeaderSize));
    return bytes;
}

bool NavMeshCache::Save(const std::string& path, std::uint64_t key, const std::vector<std::uint8_t>& mesh,
                        std::string* error)
{
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + mesh.size());
    Append(out, kMagic, 4);
    Put<std::uint32_t>(out, kVersion);
    Put<std::uint64_t>(out, key);
    // Widened to 64 bits, so the header layout does not depend on the size of size_t.
    Put<std::uint64_t>(out, mesh.size());
    Put<std::uint64_t>(out, ContentHash::Of(mesh.data(), mesh.size()));
    Append(out, mesh.data(), mesh.size());
    return Storage::WriteFileAtomic(path, out, error);
}

} // namespace fs
