#pragma once
/// Text for every language: fonts found through fontconfig (or a font file from content/),
/// right-to-left and mixed-direction lines, script-aware font fallback, shaping, line layout,
/// a glyph atlas kept on the CPU, and the rich-text markup of UI labels.
///
/// Output is data only: positioned glyph quads in pixels with atlas texture coordinates, and
/// atlas pages with a dirty rectangle for the renderer to upload. No graphics API is touched.
///
/// Coordinates: pixels, origin at the top-left corner of the text's box, x right, y down.
/// Colours: straight (not premultiplied) RGBA, each 0..1.
///
/// Everything here runs on one thread (the main thread); a TextSystem is not thread-safe.

#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

/// Font sizes are em sizes in whole pixels after scaling, clamped to [1, kMaxFontPixelSize]. A
/// pixel font (outlines made of whole cells of a grid, N cells to the em) takes the largest
/// multiple of N not above that size, at least N itself, so its cells stay whole pixels.
inline constexpr int kMaxFontPixelSize = 512;

/// Texts longer than this many bytes are cut (at a character boundary) before layout.
inline constexpr std::size_t kMaxTextBytes = 64 * 1024;

/// A font chain: its own face first, then the fallback faces found for characters it lacks.
/// The default value is the first font added to the TextSystem.
struct FontId
{
    int value = 0;
    friend bool operator==(FontId, FontId) = default;
};

enum class TextAlign
{
    Left,
    Center,
    Right
};

struct TextStyle
{
    FontId font{};
    float size = 16; ///< em size in pixels (before TextLayoutOptions::scale)
    Vec4 color{1, 1, 1, 1};
    bool bold = false; ///< the family's bold face when it has one, else the regular face emboldened
};

struct TextLayoutOptions
{
    float wrapWidth = 0; ///< pixels; <= 0: lines break only at "\n"
    TextAlign align = TextAlign::Left;
    float lineSpacing = 1; ///< multiple of the font's own line height, clamped to [0.25, 4]
    float scale = 1;       ///< multiplies every size, markup sizes too (UI canvas scale), > 0
    std::string language;  ///< BCP 47 hint for shaping ("ja", "zh-Hans"); empty: none
};

/// One glyph image to draw: a screen rectangle and where its pixels are in the atlas.
struct GlyphQuad
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< pixels, whole numbers
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; ///< atlas texture coordinates 0..1; v = 0 is the page's first row
    int page = 0;                         ///< atlas page
    Vec4 color{1, 1, 1, 1};
};

/// Every glyph the shaper produced, spaces included, in visual order line by line.
struct ShapedGlyph
{
    std::uint32_t glyphId = 0; ///< 0 is the font's .notdef: no font had this character
    int face = 0;              ///< loaded face, see TextSystem::FaceName
    float x = 0;               ///< pen position, pixels from the box's left edge
    float baseline = 0;        ///< pixels from the box's top edge
    float advance = 0;         ///< pixels
    std::uint32_t cluster = 0; ///< byte offset, in the plain text, of the first character this glyph shows
    int line = 0;
    int quad = -1; ///< index into TextLayout::quads; -1 when the glyph has no pixels
};

struct TextLayout
{
    std::vector<GlyphQuad> quads;
    std::vector<ShapedGlyph> glyphs;
    Vec2 size{0, 0}; ///< widest line and the sum of line heights, pixels; (0, 0) for ""
    int lineCount = 0;
    int missingGlyphs = 0;        ///< glyphs drawn as .notdef because no font had the character
    std::uint64_t atlasEpoch = 0; ///< the quads' texture coordinates hold while AtlasEpoch() equals this
};

/// Rich-text markup of labels: <size=N>, <color=#rrggbb> or <color=#rrggbbaa>, <b>, closed by
/// </size>, </color>, </b>. Tags nest; a closing tag closes the latest open tag of its kind; an
/// unclosed tag runs to the end of the text. Unknown or malformed tags, and closing tags with
/// nothing to close, are kept as plain text. Tag names are not case-sensitive; a value may be
/// in double quotes. N is a number of pixels in (0, kMaxFontPixelSize], fractions allowed.
struct RichTextSpan
{
    std::size_t begin = 0, end = 0; ///< byte range in RichText::text
    float size = 0;                 ///< pixels before scaling; 0: the label's own size
    std::optional<Vec4> color;      ///< none: the label's own colour
    bool bold = false;              ///< bold on top of the label's own style
};

struct RichText
{
    std::string text;                ///< the text without its tags
    std::vector<RichTextSpan> spans; ///< in order, no gaps, covering all of text; empty for ""
};

RichText ParseRichText(std::string_view markup);

enum class GlyphAtlasFormat
{
    Rgba8,  ///< 4 bytes a pixel: white, alpha = coverage
    Alpha8, ///< 1 byte a pixel: coverage
};

/// A rectangle of an atlas page in pixels.
struct AtlasRect
{
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const AtlasRect&, const AtlasRect&) = default;
};

/// A view of one atlas page; valid until the next call that lays out text.
struct GlyphAtlasPage
{
    const std::uint8_t* pixels = nullptr; ///< rows top to bottom, width * bytesPerPixel bytes each
    int width = 0, height = 0;
    int bytesPerPixel = 4;
};

struct TextSystemOptions
{
    std::string defaultFamily = "DejaVu Sans"; ///< fontconfig family added as FontId{0}; empty: none
    bool systemFallback = true; ///< ask fontconfig for a face when no loaded face has a character
    GlyphAtlasFormat atlasFormat = GlyphAtlasFormat::Rgba8;
    int atlasPageSize = 1024;              ///< square pages, pixels, clamped to [64, 4096]
    int maxAtlasPages = 4;                 ///< clamped to [1, 16]; when all are full the atlas starts over
    std::size_t layoutCacheCapacity = 256; ///< laid-out texts kept; 0 turns the cache off
    int maxFaces = 64;                     ///< loaded faces, fallbacks included, clamped to [1, 256]
};

struct TextStats
{
    std::uint64_t glyphsRasterized = 0; ///< glyph images made (each font, size and glyph once per epoch)
    std::uint64_t layoutCacheHits = 0;
    std::uint64_t layoutCacheMisses = 0;
    int facesLoaded = 0;
};

class TextSystem
{
public:
    /// Starts FreeType and fontconfig and adds options.defaultFamily. Returns null, with `error`
    /// set, when that fails ("text: ...").
    static std::unique_ptr<TextSystem> Create(const TextSystemOptions& options = {},
                                              std::string* error = nullptr);
    ~TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;

    /// Adds a font chain whose own face is the installed family fontconfig finds for `family`
    /// ("DejaVu Sans", "Noto Sans"). A family that is not installed falls back to fontconfig's
    /// nearest match with a warning. Fails only when no face at all can be loaded.
    std::optional<FontId> AddSystemFont(std::string_view family, std::string* error = nullptr);

    /// Adds a font chain from a font file (TrueType, OpenType, bitmap formats FreeType reads) at
    /// `relativePath` inside `contentDir`. Paths that leave the folder, files over 32 MiB and
    /// files FreeType cannot read are refused with `error` set.
    std::optional<FontId> AddFontFile(const std::string& contentDir, const std::string& relativePath,
                                      std::string* error = nullptr);

    /// "Family Style" of a loaded face, for diagnostics; "" for an unknown index.
    std::string FaceName(int face) const;

    /// Lays out plain text: "\n" breaks lines, tabs are spaces, other control characters are
    /// dropped, invalid UTF-8 shows as U+FFFD.
    TextLayout Layout(std::string_view text, const TextStyle& style, const TextLayoutOptions& options = {});

    /// Lays out label markup (see ParseRichText) over the label's own style.
    TextLayout LayoutRich(std::string_view markup, const TextStyle& style,
                          const TextLayoutOptions& options = {});
    TextLayout LayoutRich(const RichText& richText, const TextStyle& style,
                          const TextLayoutOptions& options = {});

    int AtlasPageCount() const;
    GlyphAtlasPage AtlasPage(int page) const;
    /// The part of `page` changed since the last call, and clears it; none when nothing changed.
    std::optional<AtlasRect> TakeAtlasDirtyRect(int page);
    /// Grows by one each time the atlas starts over; layouts made before must be redone.
    std::uint64_t AtlasEpoch() const;

    TextStats Stats() const;
    /// Keeps at most `entries` laid-out texts; 0 turns the cache off.
    void SetLayoutCacheCapacity(std::size_t entries);

private:
    TextSystem();
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace fs
