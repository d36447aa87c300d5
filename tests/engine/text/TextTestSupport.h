#pragma once
// One text system per test process: finding fonts through fontconfig is the slow part.

#include "engine/text/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace fs::testing {

inline TextSystem& SharedText()
{
    static std::unique_ptr<TextSystem> system = [] {
        std::string error;
        auto created = TextSystem::Create({}, &error);
        EXPECT_TRUE(created) << error;
        return created;
    }();
    return *system;
}

/// The glyphs whose cluster is `byte`.
inline std::vector<const ShapedGlyph*> GlyphsAt(const TextLayout& layout, std::uint32_t byte)
{
    std::vector<const ShapedGlyph*> found;
    for (const ShapedGlyph& g : layout.glyphs)
        if (g.cluster == byte)
            found.push_back(&g);
    return found;
}

/// Height of the tallest quad drawn for the characters in bytes [begin, end).
inline float TallestQuad(const TextLayout& layout, std::uint32_t begin, std::uint32_t end)
{
    float tallest = 0;
    for (const ShapedGlyph& g : layout.glyphs)
        if (g.cluster >= begin && g.cluster < end && g.quad >= 0)
            tallest = std::max(tallest, layout.quads[g.quad].y1 - layout.quads[g.quad].y0);
    return tallest;
}

} // namespace fs::testing
