/*
 * Keeps a set of layers in one 32-bit word, layer n at bit n.
 */
#pragma once
/// 32 layers, numbered 0..31, named by the scene list.

#include <cstdint>

namespace fs {

inline constexpr int kLayerCount = 32;

struct LayerMask
{
    std::uint32_t bits = 0;

    // The range test comes first because shifting by a negative count or by 32 is undefined.
    bool Contains(int layer) const { return layer >= 0 && layer < kLayerCount && (bits >> layer) & 1u; }
    static LayerMask Everything() { return {0xffffffffu}; }
    static LayerMask Only(int layer) { return {layer >= 0 && layer < kLayerCount ? 1u << layer : 0u}; }
    friend bool operator==(LayerMask, LayerMask) = default;
};

} // namespace fs
