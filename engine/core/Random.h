#pragma once
/// Seeded uniform random numbers. The same seed gives the same sequence on every machine
/// (the mapping to ranges is our own, not the standard library's distributions).

#include "engine/core/Math.h"

#include <cstdint>

namespace fs {

class Random
{
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed);

    /// Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);

    /// Uniform float in [minInclusive, maxInclusive] (both bounds can come out).
    float Range(float minInclusive, float maxInclusive);

    /// Uniform float in [0, 1].
    float Value();

    /// Uniform point inside the ball of radius 1.
    Vec3 InsideUnitSphere();

    std::uint64_t NextBits();

private:
    std::uint64_t state_[4];
};

} // namespace fs
