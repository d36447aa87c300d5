#pragma once
// From styled text to positioned glyphs: paragraphs at "\n", bidi levels (FriBidi), runs of one
// direction, script, face and size, shaping (HarfBuzz), line wrapping, visual reordering,
// alignment, and the glyph images in the atlas.

#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/Text.h"

#include <fribidi.h>
#include <hb.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace fs::text {

/// One resolved style over a byte range of the plain text.
struct StyleRange
{
    std::uint32_t begin = 0, end = 0;
    int chain = 0;
    int pixelSize = 16;
    bool bold = false;
    Vec4 color{1, 1, 1, 1};
};

class TextShaper
{
public:
    TextShaper(FontLibrary& fonts, GlyphAtlas& atlas);
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    /// `styles` cover `text` in order without gaps; `options` are already sanitised.
    TextLayout Layout(std::string_view text, const std::vector<StyleRange>& styles,
                      const TextLayoutOptions& options);

    /// True when the last Layout could not fit a glyph in the atlas.
    bool AtlasWasFull() const { return atlasFull; }
    std::uint64_t GlyphsRasterized() const { return rasterized; }

private:
    struct Char
    {
        char32_t cp = 0;
        std::uint32_t byte = 0;
        int style = 0;
        hb_script_t script = HB_SCRIPT_COMMON;
        FriBidiLevel level = 0;
        int regularFace = -1;
        FaceChoice face;
    };
    struct Glyph
    {
        std::uint32_t id = 0;
        int cluster = 0; // index into chars
        float advance = 0, xOffset = 0, yOffset = 0;
    };
    struct Run
    {
        int begin = 0, end = 0; // indices into chars
        FriBidiLevel level = 0;
        hb_script_t script = HB_SCRIPT_COMMON;
        FaceChoice face;
        int pixelSize = 0;
        int chain = 0;
        std::vector<Glyph> glyphs;
    };
    struct LineMetrics
    {
        float ascender = 0, descender = 0, lineHeight = 0;
    };

    void DecodeText(std::string_view text, const std::vector<StyleRange>& styles);
    void AnalyseParagraph(int begin, int end, const std::vector<StyleRange>& styles);
    void BuildRuns(int begin, int end, const std::vector<StyleRange>& styles, std::vector<Run>& runs) const;
    void ShapeRun(int paragraphBegin, int paragraphEnd, Run& run);
    void BreakLines(int begin, int end, const std::vector<Run>& runs, float wrapWidth,
                    std::vector<int>& lineEnds, std::vector<int>& nextStarts) const;
    LineMetrics MetricsOf(int chain, int pixelSize);
    void EmitLine(const std::vector<Run>& runs, const std::vector<StyleRange>& styles, float baseline,
                  int line, TextLayout& out);
    const GlyphAtlas::Entry* GlyphImage(int face, int pixelSize, std::uint32_t glyphId, bool syntheticBold);

    FontLibrary& fonts;
    GlyphAtlas& atlas;
    hb_buffer_t* buffer = nullptr;
    hb_language_t language = nullptr;
    std::vector<Char> chars;
    std::vector<std::uint32_t> codepoints; // of the paragraph being laid out, for HarfBuzz context
    std::vector<char32_t> decoded;
    std::vector<std::uint32_t> offsets;
    std::vector<FriBidiCharType> bidiTypes;
    std::vector<FriBidiBracketType> bracketTypes;
    std::vector<FriBidiLevel> levels;
    GlyphBitmap bitmap;
    bool atlasFull = false;
    std::uint64_t rasterized = 0;
};

} // namespace fs::text
