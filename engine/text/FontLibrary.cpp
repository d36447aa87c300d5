/*
 * Loads font faces, finds one that can draw each character, and turns glyphs into coverage
 * bitmaps. Each added font becomes a chain; FindFace tries the chain's own face, then the shared
 * fallbacks, then the catalogue, and remembers the answer. Bold picks a real bold face or asks for
 * a synthetic one, Sized prepares a face at one pixel size, and Rasterize draws a glyph from that.
 * Init has to succeed first, as loading needs both FreeType and the catalogue. Faces are passed
 * around as indices into `faces`, which only grows until the destructor.
 */
#include "engine/text/FontLibrary.h"

#include "engine/core/Log.h"
#include "engine/text/Text.h"

#include <hb-ft.h>
#include FT_SYNTHESIS_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string_view>
#include <strings.h>

namespace fs::text {

namespace {

// Light hinting keeps the font's shapes but snaps heights and advances to whole pixels, so
// glyphs stay crisp at small UI sizes and shaping and rasterising agree on every advance.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;

// Keeps one per-character table from growing without bound on hostile text.
constexpr std::size_t kMaxCachedChars = 1 << 16;

// Largest width or height in pixels of a glyph bitmap; Rasterize refuses a bigger one before
// making room for the copy.
constexpr int kMaxGlyphImage = 2048;

// Pixel fonts are drawn as they are: hinting could only move their cell edges off the pixels.
constexpr FT_Int32 kPixelLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING;

FT_Int32 LoadFlags(int pixelGrid)
{
    return pixelGrid > 0 ? kPixelLoadFlags : kLoadFlags;
}

/// The cells to the em when every outline point and advance of a few common glyphs lies on one
/// square grid and every segment is straight; 0 otherwise.
int DetectPixelGrid(FT_Face face)
{
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return 0;
    // Starts at the whole em and shrinks to the greatest common divisor of all coordinates and
    // advances. An em of 1000 with coordinates 250 and 375 gives a cell of 125, so a grid of 8.
    long cell = face->units_per_EM;
    int points = 0;
    for (char c : std::string_view("AHMOW0123456789")) {
        const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(c));
        // A character the font lacks does not count against it; if none can be read, `points`
        // stays 0 and the answer is 0.
        if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        const FT_Outline& outline = face->glyph->outline;
        for (int i = 0; i < outline.n_points; ++i) {
            if (FT_CURVE_TAG(outline.tags[i]) != FT_CURVE_TAG_ON)
                return 0;
            cell = std::gcd(cell, std::labs(outline.points[i].x));
            cell = std::gcd(cell, std::labs(outline.points[i].y));
        }
        cell = std::gcd(cell, std::labs(face->glyph->metrics.horiAdvance));
        points += outline.n_points;
    }
    if (points == 0 || cell <= 0 || face->units_per_EM % cell != 0)
        return 0;
    const long grid = face->units_per_EM / cell;
    // Straight-edged letters alone do not make a pixel font: a cell of one or two units means a
    // grid of hundreds, which is turned down here.
    return grid >= 4 && grid <= 32 ? static_cast<int>(grid) : 0;
}

bool SameName(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

std::string FreeTypeError(FT_Error error)
{
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

/// A pixel font's bold: every lit cell also lights the cell to its right, as bold pixel letters
/// are drawn by hand, instead of an outline grown by a fraction of a pixel.
void WidenByCell(GlyphBitmap& glyph, int cell)
{
    if (cell <= 0 || glyph.width <= 0 || glyph.height <= 0)
        return;
    const int width = glyph.width + cell;
    std::vector<std::uint8_t> wide(static_cast<std::size_t>(width) * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y) {
        const std::uint8_t* src = glyph.coverage.data() + static_cast<std::size_t>(y) * glyph.width;
        std::uint8_t* dst = wide.data() + static_cast<std::size_t>(y) * width;
        // Overlaps keep the stronger coverage. With a cell of 2, the row 255 0 becomes 255 255 255
        // 0. Growth is to the right only, so the glyph's left and top still hold.
        for (int x = 0; x < glyph.width; ++x)
            for (int s = 0; s <= cell; ++s)
                dst[x + s] = std::max(dst[x + s], src[x]);
    }
    glyph.width = width;
    glyph.coverage = std::move(wide);
}

} // namespace

// Takes things down from the inside out: the HarfBuzz font drops its reference to the face, then
// the size, the face and at last the library go. The bytes of a memory font are freed by
// faces.clear(), after FreeType has closed the face reading them.
FontLibrary::~FontLibrary()
{
    for (auto& face : faces) {
        for (auto& [px, sized] : face->sizes) {
            hb_font_destroy(sized->hbFont);
            FT_Done_Size(sized->size);
        }
        FT_Done_Face(face->ft);
    }
    faces.clear();
    if (ft)
        FT_Done_FreeType(ft);
}

bool FontLibrary::Init(int faceLimit, bool useSystemFallback, std::string* error)
{
    maxFaces = std::clamp(faceLimit, 1, 256);
    systemFallback = useSystemFallback;
    // On failure `ft` is null, which tells the destructor there is no library to close.
    if (FT_Error e = FT_Init_FreeType(&ft)) {
        ft = nullptr;
        if (error)
            *error = "text: cannot start FreeType: " + FreeTypeError(e);
        return false;
    }
    catalogue = FontCatalogue::Create(error);
    return catalogue != nullptr;
}

std::optional<int> FontLibrary::LoadFileFace(const std::string& file, int index, std::string* error)
{
    // A file face already loaded is shared, even when the limit is reached. Memory faces are
    // passed over because their `file` is just a label from the caller.
    for (int i = 0; i < FaceCount(); ++i)
        if (faces[i]->memory.empty() && faces[i]->file == file && faces[i]->index == index)
            return i;
    if (FaceCount() >= maxFaces) {
        if (!warnedFaceLimit)
            Log::Warning("text: " + std::to_string(maxFaces) + " font faces loaded, no more are added");
        warnedFaceLimit = true;
        if (error)
            *error = "text: too many font faces";
        return std::nullopt;
    }
    auto face = std::make_unique<Face>();
    if (FT_Error e = FT_New_Face(ft, file.c_str(), index, &face->ft)) {
        if (error)
            *error = "text: cannot load font '" + file + "': " + FreeTypeError(e);
        return std::nullopt;
    }
    if (!face->ft->charmap && FT_Select_Charmap(face->ft, FT_ENCODING_UNICODE) != 0) {
        // The face is not in `faces` yet, where the destructor would close it, so it is closed
        // here.
        FT_Done_Face(face->ft);
        if (error)
            *error = "text: font '" + file + "' has no Unicode character map";
        return std::nullopt;
    }
    face->file = file;
    face->index = index;
    face->family = face->ft->family_name ? face->ft->family_name : "";
    face->pixelGrid = DetectPixelGrid(face->ft);
    faces.push_back(std::move(face));
    return FaceCount() - 1;
}

// Makes a chain for the family even when a substitute has to stand in for it. Several chains may
// share one face, since LoadFileFace returns the one already loaded.
std::optional<int> FontLibrary::AddSystemFamily(std::string_view family, std::string* error)
{
    const std::string wanted(family);
    std::optional<FontFile> found = catalogue->Regular(wanted);
    if (!found) {
        if (error)
            *error = "text: no font at all is found for '" + wanted + "'";
        return std::nullopt;
    }
    if (!SameName(found->family.c_str(), wanted.c_str()))
        Log::Warning("text: font family '" + wanted + "' is not installed, using '" + found->family + "'");
    auto face = LoadFileFace(found->file, found->index, error);
    if (!face)
        return std::nullopt;
    chains.push_back(*face);
    return ChainCount() - 1;
}

std::optional<int> FontLibrary::AddMemoryFont(std::vector<std::uint8_t> bytes, const std::string& name,
                                              std::string* error)
{
    if (FaceCount() >= maxFaces) {
        if (error)
            *error = "text: too many font faces";
        return std::nullopt;
    }
    auto face = std::make_unique<Face>();
    // FreeType reads these bytes for as long as the face is open and keeps no copy, so the Face
    // owns them from before the opening.
    face->memory = std::move(bytes);
    if (face->memory.empty()) {
        if (error)
            *error = "text: font '" + name + "' is empty";
        return std::nullopt;
    }
    if (FT_Error e = FT_New_Memory_Face(ft, face->memory.data(), static_cast<FT_Long>(face->memory.size()), 0,
                                        &face->ft)) {
        if (error)
            *error = "text: cannot read font '" + name + "': " + FreeTypeError(e);
        return std::nullopt;
    }
    if ((!face->ft->charmap && FT_Select_Charmap(face->ft, FT_ENCODING_UNICODE) != 0) ||
        face->ft->num_glyphs <= 0) {
        FT_Done_Face(face->ft);
        if (error)
            *error = "text: font '" + name + "' has no Unicode character map or no glyphs";
        return std::nullopt;
    }
    face->file = name;
    face->family = face->ft->family_name ? face->ft->family_name : "";
    face->pixelGrid = DetectPixelGrid(face->ft);
    face->boldVariant = -1; // a font file brings no bold face of its own: embolden it
    faces.push_back(std::move(face));
    chains.push_back(FaceCount() - 1);
    return ChainCount() - 1;
}

std::string FontLibrary::FaceName(int face) const
{
    if (face < 0 || face >= FaceCount())
        return {};
    const FT_Face f = faces[face]->ft;
    std::string name = f->family_name ? f->family_name : faces[face]->file;
    if (f->style_name)
        name += std::string(" ") + f->style_name;
    return name;
}

// Glyph 0 is the font's missing-glyph sign, so it means no. Unlike FaceName, this needs a valid
// face index.
bool FontLibrary::HasChar(int face, char32_t cp) const
{
    return FT_Get_Char_Index(faces[face]->ft, cp) != 0;
}

int FontLibrary::FindFace(int chain, char32_t cp)
{
    assert(chain >= 0 && chain < ChainCount() && "text: unknown font chain");
    // The chain fills the high half and the character the low 32 bits: chain 2 with 'A' is
    // 0x200000041.
    const std::uint64_t key = (static_cast<std::uint64_t>(chain) << 32) | cp;
    if (auto it = faceOfChar.find(key); it != faceOfChar.end())
        return it->second;
    int found = -1;
    if (HasChar(chains[chain], cp)) {
        found = chains[chain];
    } else {
        for (int f : fallbacks) {
            if (HasChar(f, cp)) {
                found = f;
                break;
            }
        }
    }
    // The catalogue is asked about a character once for all chains, whether or not that helps. A
    // face it finds joins `fallbacks`, where other chains come upon it too. After kMaxCachedChars
    // different characters it is not asked again.
    if (found < 0 && systemFallback && queried.size() < kMaxCachedChars && !queried.count(cp)) {
        queried[cp] = true;
        if (auto f = QueryFallback(cp))
            found = *f;
    }
    if (faceOfChar.size() >= kMaxCachedChars)
        faceOfChar.clear();
    // A miss is stored too, as -1, so the search is not repeated for each occurrence in a text.
    faceOfChar[key] = found;
    return found;
}

// Loads the catalogue's candidates in turn until one really has the character. Those that turn out
// to lack it stay loaded and count towards the face limit.
std::optional<int> FontLibrary::QueryFallback(char32_t cp)
{
    for (const FontFile& candidate : catalogue->ForChar(cp)) {
        std::string error;
        std::optional<int> face = LoadFileFace(candidate.file, candidate.index, &error);
        if (!face || !HasChar(*face, cp))
            continue;
        if (std::find(fallbacks.begin(), fallbacks.end(), *face) == fallbacks.end())
            fallbacks.push_back(*face);
        return face;
    }
    return std::nullopt;
}

int FontLibrary::FindBoldVariant(int face)
{
    // This reference survives LoadFileFace adding to `faces`, because the vector holds pointers
    // and the Face itself does not move.
    Face& f = *faces[face];
    // -2 means not looked for yet, -1 that there is no bold face, and anything else is the bold
    // face's index.
    if (f.boldVariant != -2)
        return f.boldVariant;
    // Stored before the search, so every way out below leaves an answer and the catalogue is asked
    // once per face.
    f.boldVariant = -1;
    if ((f.ft->style_flags & FT_STYLE_FLAG_BOLD) || f.family.empty())
        return -1;
    std::optional<FontFile> found = catalogue->Bold(f.family);
    if (found && !(found->file == f.file && found->index == f.index)) {
        std::string error;
        if (auto bold = LoadFileFace(found->file, found->index, &error)) {
            faces[*bold]->boldVariant = -1;
            f.boldVariant = *bold;
        }
    }
    return f.boldVariant;
}

// The flag in the result asks for synthetic bold. A real bold face without the character is passed
// over, so the character is still drawn, from the regular face made bolder.
FaceChoice FontLibrary::Bold(int face, char32_t cp)
{
    if (faces[face]->ft->style_flags & FT_STYLE_FLAG_BOLD)
        return {face, false};
    const int bold = FindBoldVariant(face);
    if (bold >= 0 && HasChar(bold, cp))
        return {bold, false};
    return {face, true};
}

// Gives the face at this size, made on first use and kept until the library goes. Null means it
// could not be sized; nothing is kept then, so the next call tries again.
const SizedFace* FontLibrary::Sized(int face, int pixelSize)
{
    Face& f = *faces[face];
    // This puts an empty slot in the table, so each failure below must erase it: the destructor
    // follows every entry.
    auto& slot = f.sizes[pixelSize];
    if (slot)
        return slot.get();
    auto sized = std::make_unique<SizedFace>();
    if (FT_New_Size(f.ft, &sized->size) != 0) {
        f.sizes.erase(pixelSize);
        return nullptr;
    }
    // Sizing acts on the face's active size, so without this the call below would change one made
    // earlier.
    FT_Activate_Size(sized->size);
    FT_Error e = 0;
    if (FT_IS_SCALABLE(f.ft)) {
        e = FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(pixelSize));
    } else if (f.ft->num_fixed_sizes > 0) {
        // A bitmap font has a few sizes of its own: take the nearest.
        int best = 0;
        for (int i = 1; i < f.ft->num_fixed_sizes; ++i)
            if (std::abs(f.ft->available_sizes[i].height - pixelSize) <
                std::abs(f.ft->available_sizes[best].height - pixelSize))
                best = i;
        e = FT_Select_Size(f.ft, best);
    } else {
        e = FT_Err_Invalid_Pixel_Size;
    }
    if (e != 0) {
        Log::Warning("text: font '" + FaceName(face) + "' cannot be sized to " + std::to_string(pixelSize) +
                     " px: " + FreeTypeError(e));
        FT_Done_Size(sized->size);
        f.sizes.erase(pixelSize);
        return nullptr;
    }
    const FT_Size_Metrics& m = f.ft->size->metrics;
    sized->pixelSize = pixelSize;
    // FreeType's metrics are in 64ths of a pixel, so 640 is 10 px. Its descender is negative below
    // the baseline and is stored here as a positive depth.
    sized->ascender = static_cast<float>(m.ascender) / 64.0f;
    sized->descender = static_cast<float>(-m.descender) / 64.0f;
    sized->lineHeight = static_cast<float>(m.height) / 64.0f;
    if (sized->ascender <= 0 || sized->lineHeight <= 0) {
        // Some bitmap fonts leave the metrics empty.
        sized->ascender = std::round(pixelSize * 0.8f);
        // At 16 px this makes 13 above the baseline, 3 below it and a line of 16.
        sized->descender = pixelSize - sized->ascender;
        sized->lineHeight = static_cast<float>(pixelSize);
    }
    // How much wider synthetic bold makes a glyph. At 16 px a pixel font with a grid of 8 gets 2
    // px; another scalable font gets 1024 / 24 = 42 64ths, about 0.66 px.
    if (f.pixelGrid > 0)
        sized->emboldenAdvance = static_cast<float>(std::max(1, pixelSize / f.pixelGrid)); // one cell
    else if (FT_IS_SCALABLE(f.ft))
        sized->emboldenAdvance = static_cast<float>(FT_MulFix(f.ft->units_per_EM, m.y_scale) / 24) /
                                 64.0f; // as FT_GlyphSlot_Embolden
    else
        sized->emboldenAdvance = 1;
    // HarfBuzz takes its scale from the size active now and holds its own reference to the face.
    // It gets the same load flags as Rasterize, so shaped advances fit the drawn glyphs.
    sized->hbFont = hb_ft_font_create_referenced(f.ft);
    hb_ft_font_set_load_flags(sized->hbFont, LoadFlags(f.pixelGrid));
    slot = std::move(sized);
    return slot.get();
}

// A face has one active size at a time but may have many SizedFaces, so the wanted one must be
// made active before glyphs are loaded.
void FontLibrary::Activate(const SizedFace& sized) const
{
    FT_Activate_Size(sized.size);
}

// Every false return comes before `out` is filled, so it is empty then. A glyph with no ink, such
// as a space, succeeds with an empty bitmap.
bool FontLibrary::Rasterize(int face, const SizedFace& sized, std::uint32_t glyphId, bool syntheticBold,
                            GlyphBitmap& out) const
{
    out = GlyphBitmap{};
    const FT_Face f = faces[face]->ft;
    const int pixelGrid = faces[face]->pixelGrid;
    Activate(sized);
    if (FT_Load_Glyph(f, glyphId, LoadFlags(pixelGrid)) != 0)
        return false;
    // An outline has to be thickened before it is rendered; a pixel font is widened at the end
    // instead, on the finished coverage.
    if (syntheticBold && pixelGrid == 0)
        FT_GlyphSlot_Embolden(f->glyph);
    if (f->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(f->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& bitmap = f->glyph->bitmap;
    if (bitmap.width > static_cast<unsigned>(kMaxGlyphImage) ||
        bitmap.rows > static_cast<unsigned>(kMaxGlyphImage))
        return false;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    out.left = f->glyph->bitmap_left;
    out.top = f->glyph->bitmap_top;
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        // FreeType rows may run bottom-up (negative pitch).
        const unsigned char* row =
            bitmap.pitch >= 0
                ? bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch
                : bitmap.buffer + static_cast<std::ptrdiff_t>(out.height - 1 - y) * -bitmap.pitch;
        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_GRAY:
                // Other grey depths are stretched to 0..255: with 16 greys, 7 becomes 7 * 255 / 15
                // = 119.
                dst[x] =
                    bitmap.num_grays == 256
                        ? row[x]
                        : static_cast<std::uint8_t>(row[x] * 255 / std::max<int>(1, bitmap.num_grays - 1));
                break;
            case FT_PIXEL_MODE_MONO:
                // Eight pixels share a byte, the leftmost in the high bit: x = 10 reads bit 0x20
                // of byte 1.
                dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                break;
            case FT_PIXEL_MODE_BGRA:
                // Of a colour glyph only the alpha is kept, which leaves its silhouette.
                dst[x] = row[x * 4 + 3];
                break;
            default:
                dst[x] = 0;
                break;
            }
        }
    }
    // For a pixel font emboldenAdvance is one cell in whole pixels, so the cast loses nothing and
    // the ink grows by just what the advance does.
    if (syntheticBold && pixelGrid > 0)
        WidenByCell(out, static_cast<int>(sized.emboldenAdvance));
    return true;
}

} // namespace fs::text
