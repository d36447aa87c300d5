#pragma once
/// A 64-bit hash of bytes, for cache keys and checksums. Not cryptographic: it tells a changed
/// level or a damaged file from the real thing, it does not stop someone forging one.

#include <cstddef>
#include <cstdint>

namespace fs {

class ContentHash
{
public:
    /// Feeds `size` bytes. The value depends on the bytes and on how they were split into calls
    /// only through their order and lengths (each call also mixes in its length).
    void Add(const void* data, std::size_t size);
    void AddU64(std::uint64_t value) { Add(&value, sizeof value); }
    void AddFloat(float value) { Add(&value, sizeof value); }

    std::uint64_t Value() const;

    /// The hash of one buffer.
    static std::uint64_t Of(const void* data, std::size_t size);

private:
    std::uint64_t state = 0x243f6a8885a308d3ull;
};

} // namespace fs
