/*
 * Produces repeatable random numbers from four 64-bit words of state. Seed fills the words through
 * SplitMix, NextBits advances them, and the other draws are built on NextBits. Changing how many
 * draws a method takes therefore shifts the sequence for whatever is drawn after it.
 */
#include "engine/core/Random.h"

namespace fs {

namespace {
std::uint64_t SplitMix(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k)
{
    // k must lie in 1 to 63, since a shift by 64 is undefined.
    return (x << k) | (x >> (64 - k));
}
} // namespace

void Random::Seed(std::uint64_t seed)
{
    // SplitMix advances the local seed, so the four words differ and cannot all be zero, a state
    // NextBits would never leave.
    for (auto& s : state_)
        s = SplitMix(seed);
}

std::uint64_t Random::NextBits()
{
    // xoshiro256**
    std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive)
{
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widening first avoids int overflow: INT_MIN to INT_MAX gives span 4294967295.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    // Rejection sampling keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do {
        r = NextBits();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float Random::Value()
{
    // 24 random bits over [0, 2^24]: both 0 and 1 can come out.
    std::uint64_t r = NextBits() >> 39; // 25 bits
    std::uint32_t v = static_cast<std::uint32_t>(r % ((1u << 24) + 1));
    return static_cast<float>(v) / static_cast<float>(1u << 24);
}

float Random::Range(float minInclusive, float maxInclusive)
{
    float t = Value();
    float v = minInclusive + (maxInclusive - minInclusive) * t;
    // Guard the ends against rounding so the result never leaves the closed range.
    float lo = minInclusive < maxInclusive ? minInclusive : maxInclusive;
    float hi = minInclusive < maxInclusive ? maxInclusive : minInclusive;
    return v < lo ? lo : (v > hi ? hi : v);
}

Vec3 Random::InsideUnitSphere()
{
    for (;;) {
        // Points outside the ball are redrawn, so the number of draws varies.
        Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f)
            return p;
    }
}

} // namespace fs
