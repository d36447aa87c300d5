/*
 * Ties fonts, glyph atlas and shaper together behind one layout interface with a cache of finished
 * layouts. Each layout call cleans its options, bounds the text, builds a key and looks it up; on
 * a miss it turns the style into ranges in `styles` and calls Run, which shapes them and stores
 * the result. `key` and `styles` are scratch state shared by these steps, so BuildKey must come
 * before Cached and Run, and the ranges before Run. When the atlas overflows, Run resets it and
 * drops the cache with it.
 */
#include "engine/text/Text.h"

#include "engine/core/Log.h"
#include "engine/core/Storage.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextShaper.h"
#include "engine/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace fs {

namespace {

// 32 MiB, the figure AddFontFile's error message also gives; change both together.
constexpr std::size_t kMaxFontFileBytes = 32u << 20;

// Copies the raw bytes, so T must be trivially copyable. Values that compare equal but differ in
// bytes, such as 0.0 and -0.0, only cost a second layout.
template <typename T> void AppendBytes(std::string& key, const T& value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    key.append(bytes, sizeof(T));
}

int PixelSize(float size, float scale)
{
    const float pixels = std::round(size * scale);
    // Sanitised does not cover the style's size, so NaN and infinity are caught here; converting
    // them to int would be undefined. Size 16 at scale 1.25 gives 20, and 0.3 at scale 1 rounds to
    // 0 and is raised to 1.
    if (!std::isfinite(pixels))
        return 16;
    return static_cast<int>(std::clamp(pixels, 1.0f, static_cast<float>(kMaxFontPixelSize)));
}

/// A pixel font keeps to whole multiples of its grid, rounded down so the text never takes more
/// room than asked for, and never below one pixel a cell.
int SnappedToGrid(int pixels, int grid)
{
    if (grid <= 0)
        return pixels;
    // With a grid of 8, 20 pixels become 16 and 5 become 8. The grid must not exceed
    // kMaxFontPixelSize, or the clamp's upper bound would fall below 1.
    return std::clamp(pixels / grid, 1, kMaxFontPixelSize / grid) * grid;
}

// Runs before the key is built, so options with the same effect share one cached layout: line
// spacings 9 and 4 both become 4. An infinite wrap width turns into 0, which means no wrapping.
TextLayoutOptions Sanitised(const TextLayoutOptions& options)
{
    TextLayoutOptions o = options;
    if (!std::isfinite(o.wrapWidth) || o.wrapWidth < 0)
        o.wrapWidth = 0;
    o.lineSpacing = std::isfinite(o.lineSpacing) ? std::clamp(o.lineSpacing, 0.25f, 4.0f) : 1.0f;
    o.scale = std::isfinite(o.scale) && o.scale > 0 ? std::clamp(o.scale, 0.01f, 64.0f) : 1.0f;
    if (o.language.size() > 32)
        o.language.clear();
    return o;
}

} // namespace

// The shaper is built from fonts and atlas and is declared after them, so it is destroyed first.
struct TextSystem::Impl
{
    TextSystemOptions options;
    text::FontLibrary fonts;
    std::unique_ptr<text::GlyphAtlas> atlas;
    std::unique_ptr<text::TextShaper> shaper;
    std::unordered_map<std::string, TextLayout> cache;
    std::size_t cacheCapacity = 0;
    TextStats stats;
    std::vector<text::StyleRange> styles;
    // Key of the layout in progress, written by BuildKey and read by Cached and Run.
    std::string key;
    bool warnedLongText = false;
    bool warnedFont = false;

    std::string_view Bounded(std::string_view text)
    {
        if (text.size() > kMaxTextBytes && !warnedLongText) {
            Log::Warning("text: a text of " + std::to_string(text.size()) + " bytes is cut to " +
                         std::to_string(kMaxTextBytes));
            warnedLongText = true;
        }
        return text::TruncateUtf8(text, kMaxTextBytes);
    }

    // The chain's own face decides the grid. `chain` must come from Chain, since PrimaryFace
    // indexes without a check.
    int SizeFor(int chain, float size, float scale)
    {
        return SnappedToGrid(PixelSize(size, scale), fonts.PixelGrid(fonts.PrimaryFace(chain)));
    }

    // Falling back to 0 needs at least one chain, so callers test ChainCount first.
    int Chain(FontId font)
    {
        if (font.value >= 0 && font.value < fonts.ChainCount())
            return font.value;
        if (!warnedFont)
            Log::Error("text: unknown font " + std::to_string(font.value) + ", using the first font");
        warnedFont = true;
        return 0;
    }

    // `kind` keeps the same string apart as plain text ('p'), markup ('m') and parsed spans ('r').
    // The language is ended by a zero byte so that it does not run into the text, which comes last
    // and needs no length.
    void BuildKey(char kind, const TextStyle& style, const TextLayoutOptions& o, std::string_view text)
    {
        key.clear();
        key.push_back(kind);
        AppendBytes(key, style.font.value);
        AppendBytes(key, style.size);
        AppendBytes(key, style.color);
        AppendBytes(key, style.bold);
        AppendBytes(key, o.wrapWidth);
        AppendBytes(key, o.align);
        AppendBytes(key, o.lineSpacing);
        AppendBytes(key, o.scale);
        key.append(o.language);
        key.push_back('\0');
        key.append(text);
    }

    // The pointer is into the cache and dies when that is cleared, so callers copy the layout at
    // once.
    const TextLayout* Cached()
    {
        if (cacheCapacity == 0)
            return nullptr;
        auto it = cache.find(key);
        if (it == cache.end())
            return nullptr;
        ++stats.layoutCacheHits;
        return &it->second;
    }

    TextLayout Run(std::string_view text, const TextLayoutOptions& o)
    {
        ++stats.layoutCacheMisses;
        TextLayout out = shaper->Layout(text, styles, o);
        if (shaper->AtlasWasFull()) {
            // Start the atlas over and lay this text out again; everything cached is stale now.
            atlas->Reset();
            cache.clear();
            // The second try has the whole empty atlas to itself, so a third would gain nothing.
            out = shaper->Layout(text, styles, o);
            if (shaper->AtlasWasFull())
                Log::Warning("text: the glyph atlas cannot hold one text's glyphs; some are not drawn");
        }
        // Read after a possible Reset, so that it matches the atlas the quads point into.
        out.atlasEpoch = atlas->Epoch();
        if (cacheCapacity > 0) {
            // There is no eviction by age: with a capacity of 256, the 257th text empties the
            // cache and is then stored alone.
            if (cache.size() >= cacheCapacity)
                cache.clear();
            cache.emplace(key, out);
        }
        return out;
    }

    TextLayout LayoutRich(const RichText& rich, const TextStyle& style, const TextLayoutOptions& o)
    {
        if (fonts.ChainCount() == 0)
            return {};
        styles.clear();
        const int chain = Chain(style.font);
        for (const RichTextSpan& span : rich.spans) {
            // A RichText can come straight from the caller, so spans that are empty or reach past
            // the text are skipped.
            if (span.begin >= span.end || span.end > rich.text.size())
                continue;
            text::StyleRange range;
            range.begin = static_cast<std::uint32_t>(span.begin);
            range.end = static_cast<std::uint32_t>(span.end);
            range.chain = chain;
            // The scale applies to span sizes too: size 24 at scale 1.5 asks for 36 pixels, before
            // any grid snapping.
            range.pixelSize = SizeFor(chain, span.size > 0 ? span.size : style.size, o.scale);
            // A span can add bold but not take away the label's own.
            range.bold = style.bold || span.bold;
            range.color = span.color.value_or(style.color);
            styles.push_back(range);
        }
        if (styles.empty())
            return TextLayout{{}, {}, {0, 0}, 0, 0, atlas->Epoch()};
        return Run(rich.text, o);
    }
};

TextSystem::TextSystem() : impl(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
TextSystem::~TextSystem() = default;

std::unique_ptr<TextSystem> TextSystem::Create(const TextSystemOptions& options, std::string* error)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<TextSystem> system(new TextSystem());
    Impl& s = *system->impl;
    s.options = options;
    s.cacheCapacity = options.layoutCacheCapacity;
    if (!s.fonts.Init(options.maxFaces, options.systemFallback, error))
        return nullptr;
    s.atlas =
        std::make_unique<text::GlyphAtlas>(options.atlasFormat, options.atlasPageSize, options.maxAtlasPages);
    s.shaper = std::make_unique<text::TextShaper>(s.fonts, *s.atlas);
    // Comes last and adds the first chain, which makes it FontId 0. With an empty family the
    // system starts without fonts, and layouts come out empty until one is added.
    if (!options.defaultFamily.empty() && !system->AddSystemFont(options.defaultFamily, error))
        return nullptr;
    return system;
}

std::optional<FontId> TextSystem::AddSystemFont(std::string_view family, std::string* error)
{
    if (auto chain = impl->fonts.AddSystemFamily(family, error))
        return FontId{*chain};
    return std::nullopt;
}

std::optional<FontId> TextSystem::AddFontFile(const std::string& contentDir, const std::string& relativePath,
                                              std::string* error)
{
    const std::string path = Storage::ResolveContentPath(contentDir, relativePath, "text", error);
    if (path.empty())
        return std::nullopt;
    auto bytes = Storage::ReadFile(path, kMaxFontFileBytes);
    if (!bytes) {
        if (error)
            *error = "text: cannot read font '" + relativePath + "' (missing, unreadable or over 32 MiB)";
        return std::nullopt;
    }
    // The bytes are moved into the library because FreeType keeps reading from the buffer for as
    // long as the face is open.
    if (auto chain = impl->fonts.AddMemoryFont(std::move(*bytes), relativePath, error))
        return FontId{*chain};
    return std::nullopt;
}

std::string TextSystem::FaceName(int face) const
{
    return impl->fonts.FaceName(face);
}

TextLayout TextSystem::Layout(std::string_view text, const TextStyle& style, const TextLayoutOptions& options)
{
    Impl& s = *impl;
    const TextLayoutOptions o = Sanitised(options);
    text = s.Bounded(text);
    s.BuildKey('p', style, o, text);
    if (const TextLayout* cached = s.Cached())
        return *cached;
    if (s.fonts.ChainCount() == 0 || text.empty())
        return TextLayout{{}, {}, {0, 0}, 0, 0, s.atlas->Epoch()};
    s.styles.clear();
    text::StyleRange range;
    range.end = static_cast<std::uint32_t>(text.size());
    range.chain = s.Chain(style.font);
    range.pixelSize = s.SizeFor(range.chain, style.size, o.scale);
    range.bold = style.bold;
    range.color = style.color;
    // Plain text is a single range over all its bytes.
    s.styles.push_back(range);
    return s.Run(text, o);
}

TextLayout TextSystem::LayoutRich(std::string_view markup, const TextStyle& style,
                                  const TextLayoutOptions& options)
{
    Impl& s = *impl;
    const TextLayoutOptions o = Sanitised(options);
    markup = s.Bounded(markup);
    // The key holds the markup itself, so a hit skips parsing as well as shaping.
    s.BuildKey('m', style, o, markup);
    if (const TextLayout* cached = s.Cached())
        return *cached;
    return s.LayoutRich(ParseRichText(markup), style, o);
}

TextLayout TextSystem::LayoutRich(const RichText& richText, const TextStyle& style,
                                  const TextLayoutOptions& options)
{
    Impl& s = *impl;
    const TextLayoutOptions o = Sanitised(options);
    // Parsed text is laid out as given (the key holds its spans), but bounded like any other.
    RichText bounded;
    const RichText* rich = &richText;
    if (richText.text.size() > kMaxTextBytes) {
        bounded.text = std::string(s.Bounded(richText.text));
        for (RichTextSpan span : richText.spans) {
            // Spans are cut along with the text: with 65536 bytes kept, 65000..70000 ends at 65536
            // and 66000..70000 is dropped.
            span.end = std::min(span.end, bounded.text.size());
            if (span.begin < span.end)
                bounded.spans.push_back(span);
        }
        rich = &bounded;
    }
    std::string spans;
    for (const RichTextSpan& span : rich->spans) {
        AppendBytes(spans, span.begin);
        AppendBytes(spans, span.end);
        AppendBytes(spans, span.size);
        // Real channels lie in 0..1, so -1 marks a span without a colour and keeps it apart from
        // one set to white.
        AppendBytes(spans, span.color.value_or(Vec4(-1, -1, -1, -1)));
        AppendBytes(spans, span.bold);
    }
    s.BuildKey('r', style, o, spans + '\0' + rich->text);
    if (const TextLayout* cached = s.Cached())
        return *cached;
    return s.LayoutRich(*rich, style, o);
}

int TextSystem::AtlasPageCount() const
{
    return impl->atlas->PageCount();
}
GlyphAtlasPage TextSystem::AtlasPage(int page) const
{
    return impl->atlas->Page(page);
}
std::optional<AtlasRect> TextSystem::TakeAtlasDirtyRect(int page)
{
    return impl->atlas->TakeDirty(page);
}
std::uint64_t TextSystem::AtlasEpoch() const
{
    return impl->atlas->Epoch();
}

TextStats TextSystem::Stats() const
{
    // Only the cache counters are kept here; the other figures are read from the shaper and the
    // fonts on each call.
    TextStats stats = impl->stats;
    stats.glyphsRasterized = impl->shaper->GlyphsRasterized();
    stats.facesLoaded = impl->fonts.FaceCount();
    return stats;
}

void TextSystem::SetLayoutCacheCapacity(std::size_t entries)
{
    impl->cacheCapacity = entries;
    // Too many entries clear the whole cache instead of trimming it, so a capacity of 0 also frees
    // what was stored.
    if (impl->cache.size() > entries)
        impl->cache.clear();
}

} // namespace fs
