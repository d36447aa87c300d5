#include "engine/nav/ContentHash.h"

#include <cstring>

namespace fs {

namespace {
constexpr std::uint64_t kMul0 = 0xa0761d6478bd642full;
constexpr std::uint64_t kMul1 = 0xe7037ed1a0b428dbull;

// Multiply to 128 bits and fold: every input bit reaches every output bit in one step.
inline std::uint64_t Fold(std::uint64_t a, std::uint64_t b)
{
    unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

inline std::uint64_t Load64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

void ContentHash::Add(const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = Fold(state ^ kMul0, size ^ kMul1);
    // 16 bytes a step. Adding the old state back keeps it even when a product happens to be 0.
    while (size >= 16) {
        h = Fold(Load64(p) ^ kMul0 ^ h, Load64(p + 8) ^ kMul1) + h;
        p += 16;
        size -= 16;
    }
    if (size > 0) {
        unsigned char tail[16] = {};
        std::memcpy(tail, p, size);
        h = Fold(Load64(tail) ^ kMul0 ^ h, Load64(tail + 8) ^ kMul1 ^ size) + h;
    }
    state = h;
}

std::uint64_t ContentHash::Value() const
{
    return Fold(state ^ kMul1, kMul0);
}

std::uint64_t ContentHash::Of(const void* data, std::size_t size)
{
    ContentHash h;
    h.Add(data, size);
    return h.Value();
}

} // namespace fs
