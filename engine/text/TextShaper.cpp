/*
 * Turns styled UTF-8 text into positioned glyphs and textured quads. Layout drives the work: it
 * decodes the text into `chars`, then for each stretch between line breaks resolves levels,
 * scripts and faces, cuts runs, shapes them, finds the wraps, and shapes again for each wrapped
 * line before emitting it. Runs and glyphs refer to `chars` by index, while `codepoints` holds
 * just the current paragraph, so shaping must follow the analysis of that same paragraph. The
 * HarfBuzz buffer and scratch vectors are members reused between calls, so one shaper cannot run
 * two layouts at once. Alignment comes last because it needs the widest line.
 */
#include "engine/text/TextShaper.h"

#include "engine/text/Utf8.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace fs::text {

namespace {

// Spaces a line may break after and that are trimmed from the end of a wrapped line. U+2007, the
// figure space, is cut out of the range because it does not allow a break; U+00A0 is absent for
// the same reason and has its own test in BreakLines.
bool IsBreakSpace(char32_t c)
{
    return c == ' ' || c == 0x3000 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) ||
           c == 0x205F;
}

// The two block ranges are tested by code point because CJK punctuation and full-width forms often
// have the script Common or Latin. `script` is the resolved one from AnalyseParagraph, so a digit
// that follows a Han character counts as ideographic too.
bool IsIdeographic(char32_t c, hb_script_t script)
{
    return script == HB_SCRIPT_HAN || script == HB_SCRIPT_HIRAGANA || script == HB_SCRIPT_KATAKANA ||
           script == HB_SCRIPT_BOPOMOFO || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Closing punctuation never starts a line; opening punctuation never ends one.
bool NoBreakBefore(char32_t c)
{
    static constexpr std::u32string_view kSet =
        U"、。，．：；！？）」』】〕〉》〙〗〟ーゝゞヽヾ々…‥,.!?)]}:;";
    return kSet.find(c) != std::u32string_view::npos;
}

bool NoBreakAfter(char32_t c)
{
    static constexpr std::u32string_view kSet = U"（「『【〔〈《〘〖〝([{";
    return kSet.find(c) != std::u32string_view::npos;
}

// Unknown is included so that an unassigned code point joins the run around it instead of cutting
// it.
bool IsWeakScript(hb_script_t s)
{
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

// Characters that belong with the one before them: combining marks, joiners, variation selectors.
bool IsAttached(char32_t c)
{
    // The joiners are format characters and U+1F3FB to U+1F3FF are modifier symbols, so the mark
    // categories tested below would miss them.
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF))
        return true;
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

} // namespace

// Both arguments are kept as references, so the library and the atlas must outlive the shaper.
TextShaper::TextShaper(FontLibrary& fontLibrary, GlyphAtlas& glyphAtlas)
    : fonts(fontLibrary), atlas(glyphAtlas), buffer(hb_buffer_create())
{}

TextShaper::~TextShaper()
{
    hb_buffer_destroy(buffer);
}

// Rebuilds `chars`. Tabs become spaces, so they can end a word; other control characters except
// the line break are dropped. Each kept character remembers its byte in the source, so dropping
// one leaves a gap in the bytes but not in the indices: "a\r\nb" gives three characters and a
// break at bytes 0, 2 and 3, with the carriage return gone.
void TextShaper::DecodeText(std::string_view text, const std::vector<StyleRange>& styles)
{
    chars.clear();
    decoded.clear();
    offsets.clear();
    DecodeUtf8(text, decoded, offsets);
    std::size_t style = 0;
    for (std::size_t k = 0; k < decoded.size(); ++k) {
        // Offsets only grow, so the style index only moves forward. With ranges ending at 3 and 8,
        // the character at byte 3 already belongs to the second. The loop passes over empty
        // ranges, and the last range keeps whatever lies beyond its end.
        while (style + 1 < styles.size() && offsets[k] >= styles[style].end)
            ++style;
        char32_t cp = decoded[k];
        if (cp == '\t')
            cp = ' ';
        else if (cp != '\n' && (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)))
            continue;
        Char c;
        c.cp = cp;
        c.byte = offsets[k];
        c.style = static_cast<int>(style);
        chars.push_back(c);
    }
}

// Fills level, script and face of the characters in [begin, end) and leaves `codepoints` holding
// this paragraph, which ShapeRun reads afterwards.
void TextShaper::AnalyseParagraph(int begin, int end, const std::vector<StyleRange>& styles)
{
    const int length = end - begin;
    codepoints.resize(length);
    for (int k = 0; k < length; ++k)
        codepoints[k] = chars[begin + k].cp;

    bidiTypes.resize(length);
    bracketTypes.resize(length);
    levels.resize(length);
    fribidi_get_bidi_types(codepoints.data(), length, bidiTypes.data());
    fribidi_get_bracket_types(codepoints.data(), length, bidiTypes.data(), bracketTypes.data());
    // The paragraph's direction comes from its first strong character.
    FriBidiParType base = FRIBIDI_PAR_ON;
    // FriBidi returns 0 on failure. Level 0 everywhere then lays the text out left to right in its
    // stored order.
    if (fribidi_get_par_embedding_levels_ex(bidiTypes.data(), bracketTypes.data(), length, &base,
                                            levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel(0));

    // Scripts: neutral characters (spaces, digits, punctuation, marks) take the script around them.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    // The invalid script marks neutral characters that come before the first strong one; the loop
    // after this one replaces it.
    hb_script_t last = HB_SCRIPT_INVALID;
    int firstStrong = -1;
    for (int k = 0; k < length; ++k) {
        Char& c = chars[begin + k];
        c.level = levels[k];
        const hb_script_t script = hb_unicode_script(unicode, c.cp);
        if (!IsWeakScript(script)) {
            last = script;
            if (firstStrong < 0)
                firstStrong = k;
        }
        c.script = last;
    }
    // Leading neutrals have nothing before them to copy, so they take the first strong script: in
    // "12 abc" the digits and the space become Latin. A paragraph without strong characters
    // becomes Common.
    const hb_script_t leading = firstStrong >= 0 ? chars[begin + firstStrong].script : HB_SCRIPT_COMMON;
    for (int k = 0; k < length && chars[begin + k].script == HB_SCRIPT_INVALID; ++k)
        chars[begin + k].script = leading;

    // Faces: the chain's first face with the character; neutral and attached characters stay in
    // the face before them when it has them, so a run is not cut at every space or mark.
    for (int k = 0; k < length; ++k) {
        Char& c = chars[begin + k];
        const StyleRange& style = styles[c.style];
        int face = -1;
        if (k > 0) {
            const Char& previous = chars[begin + k - 1];
            const bool neutral = IsWeakScript(hb_unicode_script(unicode, c.cp)) || IsAttached(c.cp);
            // The chain must match, or a space that opens a differently styled stretch would keep
            // a face from the other chain.
            if (neutral && styles[previous.style].chain == style.chain && previous.regularFace >= 0 &&
                fonts.HasChar(previous.regularFace, c.cp))
                face = previous.regularFace;
        }
        if (face < 0)
            face = fonts.FindFace(style.chain, c.cp);
        if (face < 0)
            face = fonts.PrimaryFace(style.chain); // nobody has it: the primary face's .notdef
        // The face before the bold choice is kept apart from `face`, so the next character's
        // neutral test looks at the regular face even where bold starts or stops between the two.
        c.regularFace = face;
        c.face = style.bold ? fonts.Bold(face, c.cp) : FaceChoice{face, false};
    }
}

// Joins neighbours greedily while everything that affects shaping agrees. Colour is left out on
// purpose of the comparison: a colour change inside a word does not cut the run, and EmitLine
// looks the colour up for each glyph. It reads only what the analysis stored in `chars`, so it can
// be called again for part of a paragraph without a new analysis.
void TextShaper::BuildRuns(int begin, int end, const std::vector<StyleRange>& styles,
                           std::vector<Run>& runs) const
{
    runs.clear();
    for (int k = begin; k < end; ++k) {
        const Char& c = chars[k];
        const StyleRange& style = styles[c.style];
        if (!runs.empty()) {
            Run& last = runs.back();
            if (last.end == k && last.level == c.level && last.script == c.script && last.face == c.face &&
                last.pixelSize == style.pixelSize && last.chain == style.chain) {
                last.end = k + 1;
                continue;
            }
        }
        Run run;
        run.begin = k;
        run.end = k + 1;
        run.level = c.level;
        run.script = c.script;
        run.face = c.face;
        run.pixelSize = style.pixelSize;
        run.chain = style.chain;
        runs.push_back(std::move(run));
    }
}

// Needs `codepoints` to hold the paragraph that starts at `paragraphBegin`. When the face has no
// usable size the run keeps no glyphs and takes no width.
void TextShaper::ShapeRun(int paragraphBegin, int paragraphEnd, Run& run)
{
    run.glyphs.clear();
    const SizedFace* sized = fonts.Sized(run.face.face, run.pixelSize);
    if (!sized)
        return;
    fonts.Activate(*sized);
    hb_buffer_clear_contents(buffer);
    // The whole paragraph is the context, so that letters keep their joined forms where a style
    // or a line break cuts a word.
    hb_buffer_add_codepoints(buffer, codepoints.data(), paragraphEnd - paragraphBegin,
                             run.begin - paragraphBegin, run.end - run.begin);
    // Clearing the buffer also resets direction, script and language, so they are set again for
    // each run. An odd bidi level means right to left.
    hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, run.script);
    if (language)
        hb_buffer_set_language(buffer, language);
    hb_shape(sized->hbFont, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    run.glyphs.resize(count);
    const float embolden = run.face.syntheticBold ? sized->emboldenAdvance : 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        Glyph& g = run.glyphs[i];
        g.id = infos[i].codepoint;
        // HarfBuzz numbers clusters from the start of the array it was given, which is the
        // paragraph and not the run. In a paragraph starting at 10, a run starting at 14 gets
        // clusters from 4 up, and adding 10 makes them indices into `chars`.
        g.cluster = paragraphBegin + static_cast<int>(infos[i].cluster);
        // Positions come in 64ths of a pixel: 832 becomes 13.
        g.advance = static_cast<float>(positions[i].x_advance) / 64.0f;
        // Glyphs without an advance, such as combining marks, stay at zero; widening them would
        // push the next letter away.
        if (g.advance != 0)
            g.advance += embolden;
        g.xOffset = static_cast<float>(positions[i].x_offset) / 64.0f;
        g.yOffset = static_cast<float>(positions[i].y_offset) / 64.0f;
    }
}

// Fills each line greedily in logical order, whatever the direction of the runs. `lineEnds` gets
// the end of each line without its trailing spaces and `nextStarts` the start of the line after
// it, so `nextStarts` is one entry shorter. The characters between an end and the next start are
// break spaces that are not drawn.
void TextShaper::BreakLines(int begin, int end, const std::vector<Run>& runs, float wrapWidth,
                            std::vector<int>& lineEnds, std::vector<int>& nextStarts) const
{
    const int length = end - begin;
    std::vector<float> advance(length, 0.0f);
    std::vector<char> clusterStart(length, 0);
    for (const Run& run : runs) {
        for (const Glyph& g : run.glyphs) {
            // Several glyphs of one cluster add up on its first character. An "fi" ligature puts
            // its whole width on the f and leaves the i unmarked, so no line can begin inside it.
            advance[g.cluster - begin] += g.advance;
            clusterStart[g.cluster - begin] = 1;
        }
    }
    // Tells whether a line may begin at `i`; it reads the character before, so `i` must lie past
    // the line's start. The order of the tests matters, as the first that applies decides.
    auto canBreakBefore = [&](int i) {
        const char32_t previous = chars[i - 1].cp, current = chars[i].cp;
        // Refusing a break before a space puts the break after a whole stretch of spaces: "a  b"
        // can break only before the b.
        if (IsBreakSpace(current))
            return false;
        if (IsBreakSpace(previous))
            return true;
        // No-break space and word joiner hold their neighbours together, even between ideographs.
        if (current == 0x00A0 || previous == 0x00A0 || current == 0x2060 || previous == 0x2060)
            return false;
        // Between two letters of other scripts only a space allows a break. One ideographic
        // neighbour is enough to go on to the punctuation rules, so Latin next to Han can be
        // parted.
        if (!IsIdeographic(previous, chars[i - 1].script) && !IsIdeographic(current, chars[i].script))
            return false;
        return !NoBreakBefore(current) && !NoBreakAfter(previous);
    };

    int lineStart = begin;
    int lastBreak = -1;
    // Set once the line holds something other than a break space. Without it, an indent wider than
    // the wrap width would produce a blank line.
    bool lineHasInk = false;
    float width = 0;
    for (int i = begin; i < end; ++i) {
        const int k = i - begin;
        const bool space = IsBreakSpace(chars[i].cp);
        if (i > lineStart && clusterStart[k] && lineHasInk && canBreakBefore(i))
            lastBreak = i;
        // Spaces never trigger a wrap and may hang past the edge. With a width of 50 and 10 per
        // character, "ab cdef" reaches 50 after the d; the e does not fit, so the line breaks at
        // index 3, its end is trimmed to 2, and the next line starts with "cd", a width of 20,
        // before the e is added. A word with no break inside it is cut at `i`.
        if (!space && clusterStart[k] && i > lineStart && lineHasInk && width + advance[k] > wrapWidth) {
            const int breakAt = lastBreak > lineStart ? lastBreak : i;
            int lineEnd = breakAt;
            while (lineEnd > lineStart && IsBreakSpace(chars[lineEnd - 1].cp))
                --lineEnd;
            lineEnds.push_back(lineEnd);
            nextStarts.push_back(breakAt);
            lineStart = breakAt;
            lastBreak = -1;
            width = 0;
            lineHasInk = false;
            // The characters between the break and `i` were measured as part of the old line, so
            // their width and ink are counted again for the new one.
            for (int j = lineStart; j < i; ++j) {
                width += advance[j - begin];
                lineHasInk = lineHasInk || !IsBreakSpace(chars[j].cp);
            }
        }
        width += advance[k];
        lineHasInk = lineHasInk || !space;
    }
    // The last line is not trimmed, so trailing spaces of the paragraph still count in its width.
    lineEnds.push_back(end);
}

TextShaper::LineMetrics TextShaper::MetricsOf(int chain, int pixelSize)
{
    // Every line of a font chain uses the metrics of the chain's own face, so a line does not
    // jump in height when a fallback face with taller metrics draws one of its characters.
    if (const SizedFace* sized = fonts.Sized(fonts.PrimaryFace(chain), pixelSize))
        return LineMetrics{sized->ascender, sized->descender, sized->lineHeight};
    // Without a sized face the line still needs a height, or the lines would fall on top of each
    // other. Size 20 gives an ascender of 16, a descender of 4 and a height of 20.
    const float ascender = std::round(static_cast<float>(pixelSize) * 0.8f);
    return LineMetrics{ascender, static_cast<float>(pixelSize) - ascender, static_cast<float>(pixelSize)};
}

// Looks in the atlas first and rasterizes only on a miss. Null means that the face has no size or
// the atlas refused the image; an entry of zero width means there is nothing to draw. EmitLine
// skips the quad in both cases but still advances the pen.
const GlyphAtlas::Entry* TextShaper::GlyphImage(int face, int pixelSize, std::uint32_t glyphId,
                                                bool syntheticBold)
{
    const std::uint64_t key = GlyphAtlas::Key(face, pixelSize, glyphId, syntheticBold);
    if (const GlyphAtlas::Entry* entry = atlas.Find(key))
        return entry;
    const SizedFace* sized = fonts.Sized(face, pixelSize);
    if (!sized)
        return nullptr;
    if (!fonts.Rasterize(face, *sized, glyphId, syntheticBold, bitmap)) {
        atlas.Insert(key, 0, 0, 0, 0, nullptr); // remember the failure instead of retrying each frame
        return atlas.Find(key);
    }
    ++rasterized;
    // A refused image only sets the flag that AtlasWasFull reports. The rest of the text is still
    // laid out, so advances and line sizes stay complete while this glyph gets no quad.
    if (!atlas.Insert(key, bitmap.width, bitmap.height, bitmap.left, bitmap.top, bitmap.coverage.data())) {
        atlasFull = true;
        return nullptr;
    }
    return atlas.Find(key);
}

// Appends one line with the pen starting at 0; Layout shifts it later for alignment. Glyphs are
// appended in visual order, so their byte clusters need not ascend.
void TextShaper::EmitLine(const std::vector<Run>& runs, const std::vector<StyleRange>& styles, float baseline,
                          int line, TextLayout& out)
{
    // Visual order of the runs (rule L2): from the highest level down to the lowest odd level,
    // reverse every stretch of runs at that level or above. Glyphs inside a right-to-left run
    // already come from HarfBuzz in visual order.
    std::vector<int> order(runs.size());
    // Levels go up to 125; FriBidiLevel is a signed char, so the "no odd level yet" mark is an int.
    int highest = 0, lowestOdd = 255;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        order[r] = static_cast<int>(r);
        highest = std::max<int>(highest, runs[r].level);
        if (runs[r].level & 1)
            lowestOdd = std::min<int>(lowestOdd, runs[r].level);
    }
    // Runs with levels 0, 1, 2, 1 go through levels 2 and 1: the first pass reverses the third run
    // alone, the second reverses the last three, giving the order 0, 3, 2, 1. Without an odd level
    // `lowestOdd` stays 255 and nothing is reversed.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && runs[order[j]].level >= level)
                ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }

    const float pageSize = static_cast<float>(atlas.PageSize());
    float pen = 0;
    for (int r : order) {
        const Run& run = runs[r];
        for (const Glyph& g : run.glyphs) {
            ShapedGlyph shaped;
            shaped.glyphId = g.id;
            shaped.face = run.face.face;
            shaped.x = pen;
            shaped.baseline = baseline;
            shaped.advance = g.advance;
            shaped.cluster = chars[g.cluster].byte;
            shaped.line = line;
            // Glyph 0 is .notdef, the font's mark for a character it lacks.
            if (g.id == 0)
                ++out.missingGlyphs;
            const GlyphAtlas::Entry* image =
                GlyphImage(run.face.face, run.pixelSize, g.id, run.face.syntheticBold);
            // Spaces and failed images get no quad, but the glyph is still recorded below.
            if (image && image->width > 0) {
                GlyphQuad quad;
                // Only the quad is rounded to whole pixels; the pen keeps its fraction, so
                // rounding errors do not add up along the line. The y axis points down here while
                // HarfBuzz offsets point up, hence the subtractions.
                quad.x0 = std::round(pen + g.xOffset) + static_cast<float>(image->left);
                quad.y0 = baseline - std::round(g.yOffset) - static_cast<float>(image->top);
                quad.x1 = quad.x0 + static_cast<float>(image->width);
                quad.y1 = quad.y0 + static_cast<float>(image->height);
                quad.u0 = static_cast<float>(image->x) / pageSize;
                quad.v0 = static_cast<float>(image->y) / pageSize;
                quad.u1 = static_cast<float>(image->x + image->width) / pageSize;
                quad.v1 = static_cast<float>(image->y + image->height) / pageSize;
                quad.page = image->page;
                // The cluster's first character gives the colour, so a ligature across a colour
                // change is drawn in the first one.
                quad.color = styles[chars[g.cluster].style].color;
                shaped.quad = static_cast<int>(out.quads.size());
                out.quads.push_back(quad);
            }
            out.glyphs.push_back(shaped);
            pen += g.advance;
        }
    }
}

// Text that is empty or holds only dropped control characters returns before any style is read, so
// `styles` may be empty only then.
TextLayout TextShaper::Layout(std::string_view text, const std::vector<StyleRange>& styles,
                              const TextLayoutOptions& options)
{
    TextLayout out;
    atlasFull = false;
    // The invalid language is null, which makes ShapeRun leave the buffer's language unset.
    language = options.language.empty() ? HB_LANGUAGE_INVALID
                                        : hb_language_from_string(options.language.c_str(),
                                                                  static_cast<int>(options.language.size()));
    DecodeText(text, styles);
    const int count = static_cast<int>(chars.size());
    if (count == 0)
        return out;
    assert(!styles.empty() && "text: styled text without styles");

    // Where a line starts in the output vectors. Its end is the start of the next span, or the end
    // of the vector for the last line.
    struct LineSpan
    {
        std::size_t firstGlyph, firstQuad;
        float width;
    };
    std::vector<LineSpan> lineSpans;
    std::vector<Run> runs;
    std::vector<int> lineEnds, nextStarts;
    float top = 0;
    float widest = 0;

    // Emits one line below the previous one and moves `top` down. The tallest metrics among its
    // runs win; `chain` and `pixelSize` are read only for a line without runs, which is why other
    // calls pass zeros.
    auto placeLine = [&](std::vector<Run>& lineRuns, int chain, int pixelSize) {
        LineMetrics metrics{0, 0, 0};
        if (lineRuns.empty()) {
            metrics = MetricsOf(chain, pixelSize);
        } else {
            for (const Run& run : lineRuns) {
                const LineMetrics m = MetricsOf(run.chain, run.pixelSize);
                metrics.ascender = std::max(metrics.ascender, m.ascender);
                metrics.descender = std::max(metrics.descender, m.descender);
                metrics.lineHeight = std::max(metrics.lineHeight, m.lineHeight);
            }
        }
        // Extra spacing is split evenly above and below the text. Ascender 16, descender 4, line
        // height 24 and spacing 1.5 give an advance of 36 and a baseline 16 + (36 - 20) / 2 = 24
        // below `top`.
        const float advance = std::round(metrics.lineHeight * options.lineSpacing);
        const float baseline =
            top + std::round(metrics.ascender + (advance - (metrics.ascender + metrics.descender)) / 2);
        const std::size_t firstGlyph = out.glyphs.size(), firstQuad = out.quads.size();
        EmitLine(lineRuns, styles, baseline, out.lineCount, out);
        float width = 0;
        for (std::size_t g = firstGlyph; g < out.glyphs.size(); ++g)
            width += out.glyphs[g].advance;
        lineSpans.push_back(LineSpan{firstGlyph, firstQuad, width});
        widest = std::max(widest, width);
        top += advance;
        ++out.lineCount;
    };

    int paragraphBegin = 0;
    // The exit test stands at the end so that an empty last paragraph is placed too: "a\n" yields
    // two lines, the second with begin and end at 2, past the last character, which is why the
    // style index is clamped.
    while (true) {
        int paragraphEnd = paragraphBegin;
        while (paragraphEnd < count && chars[paragraphEnd].cp != '\n')
            ++paragraphEnd;
        if (paragraphBegin == paragraphEnd) {
            // An empty line takes its height from the style of its line break.
            const Char& c = chars[std::min(paragraphEnd, count - 1)];
            std::vector<Run> none;
            placeLine(none, styles[c.style].chain, styles[c.style].pixelSize);
        } else {
            AnalyseParagraph(paragraphBegin, paragraphEnd, styles);
            BuildRuns(paragraphBegin, paragraphEnd, styles, runs);
            for (Run& run : runs)
                ShapeRun(paragraphBegin, paragraphEnd, run);
            lineEnds.clear();
            nextStarts.clear();
            if (options.wrapWidth > 0)
                BreakLines(paragraphBegin, paragraphEnd, runs, options.wrapWidth, lineEnds, nextStarts);
            // No entry means wrapping is off, one means the paragraph fits; either way the runs
            // already shaped are used as they are.
            if (lineEnds.size() <= 1) {
                placeLine(runs, 0, 0);
            } else {
                int lineBegin = paragraphBegin;
                for (std::size_t l = 0; l < lineEnds.size(); ++l) {
                    // A line end can cut a run, so each line gets its own runs and is shaped
                    // afresh. Overwriting `runs` does no harm, as the breaks are already stored.
                    // Levels, scripts and faces stay those of the whole paragraph.
                    BuildRuns(lineBegin, lineEnds[l], styles, runs);
                    for (Run& run : runs)
                        ShapeRun(paragraphBegin, paragraphEnd, run);
                    placeLine(runs, 0, 0);
                    if (l < nextStarts.size())
                        lineBegin = nextStarts[l];
                }
            }
        }
        if (paragraphEnd >= count)
            break;
        paragraphBegin = paragraphEnd + 1;
    }

    // Alignment, now that the widest line is known.
    const float boxWidth = options.wrapWidth > 0 ? options.wrapWidth : widest;
    const float factor = options.align == TextAlign::Left     ? 0.0f
                         : options.align == TextAlign::Center ? 0.5f
                                                              : 1.0f;
    for (std::size_t l = 0; l < lineSpans.size(); ++l) {
        // A line wider than the box stays at the left edge instead of moving to a negative x.
        // Centring a 150 wide line in 200 shifts it by 25; rounding keeps the quads on whole
        // pixels.
        const float shift = std::max(0.0f, std::round((boxWidth - lineSpans[l].width) * factor));
        if (shift == 0)
            continue;
        const std::size_t glyphEnd =
            l + 1 < lineSpans.size() ? lineSpans[l + 1].firstGlyph : out.glyphs.size();
        const std::size_t quadEnd = l + 1 < lineSpans.size() ? lineSpans[l + 1].firstQuad : out.quads.size();
        for (std::size_t g = lineSpans[l].firstGlyph; g < glyphEnd; ++g)
            out.glyphs[g].x += shift;
        for (std::size_t q = lineSpans[l].firstQuad; q < quadEnd; ++q) {
            out.quads[q].x0 += shift;
            out.quads[q].x1 += shift;
        }
    }
    // The width reported is that of the widest line, not of the box used for alignment.
    out.size = Vec2(std::ceil(widest), top);
    return out;
}

} // namespace fs::text
