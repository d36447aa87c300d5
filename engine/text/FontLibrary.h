#pragma once
// The loaded font faces and font chains: FreeType faces at pixel sizes with a HarfBuzz font
// each, with the font catalogue naming the files for families, bold variants and fallback faces.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "engine/text/FontCatalogue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fs::text {

/// One face at one pixel size. Call FontLibrary::Activate before shaping or rasterising with it.
struct SizedFace
{
    FT_Size size = nullptr;
    hb_font_t* hbFont = nullptr;
    int pixelSize = 0;
    float ascender = 0;  ///< pixels above the baseline
    float descender = 0; ///< pixels below the baseline, >= 0
    float lineHeight = 0;
    float emboldenAdvance = 0; ///< pixels synthetic bold adds to each advance
};

/// A glyph's coverage image, 8 bits a pixel, and where it sits relative to the pen position.
struct GlyphBitmap
{
    int width = 0, height = 0;
    int left = 0; ///< pixels from the pen position to the image's left edge
    int top = 0;  ///< pixels from the baseline up to the image's top edge
    std::vector<std::uint8_t> coverage;
};

/// Which face draws a character, and whether it is emboldened by hand.
struct FaceChoice
{
    int face = -1;
    bool syntheticBold = false;
    friend bool operator==(FaceChoice, FaceChoice) = default;
};

class FontLibrary
{
public:
    FontLibrary() = default;
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    bool Init(int maxFaces, bool systemFallback, std::string* error);

    /// A new chain whose own face is the font catalogue's match for `family`.
    std::optional<int> AddSystemFamily(std::string_view family, std::string* error);
    /// A new chain whose own face is read from `bytes` (kept alive here); `name` is for messages.
    std::optional<int> AddMemoryFont(std::vector<std::uint8_t> bytes, const std::string& name,
                                     std::string* error);

    int ChainCount() const { return static_cast<int>(chains.size()); }
    int FaceCount() const { return static_cast<int>(faces.size()); }
    std::string FaceName(int face) const;
    int PrimaryFace(int chain) const { return chains[chain]; }

    /// The first face of `chain`, then of the fallbacks, that has `cp`; asks the catalogue for a new
    /// fallback when none has it. -1 when no face has it.
    int FindFace(int chain, char32_t cp);
    bool HasChar(int face, char32_t cp) const;
    /// Pixels to the em of a pixel font (one whose outlines are whole cells of a square grid,
    /// 4..32 cells to the em), which is sharp only at whole multiples of it; 0 for other faces.
    int PixelGrid(int face) const { return faces[face]->pixelGrid; }
    /// The face that draws `cp` of `face` in bold: its bold variant when that has the character,
    /// else `face` emboldened.
    FaceChoice Bold(int face, char32_t cp);

    /// `face` at `pixelSize` (1..kMaxFontPixelSize), created on first use; null if FreeType fails.
    const SizedFace* Sized(int face, int pixelSize);
    void Activate(const SizedFace& sized) const;
    /// Renders glyph `glyphId` of `face` at `sized`; false (and an empty bitmap) if FreeType fails.
    bool Rasterize(int face, const SizedFace& sized, std::uint32_t glyphId, bool syntheticBold,
                   GlyphBitmap& out) const;
    FT_Face FtFace(int face) const { return faces[face]->ft; }

private:
    struct Face
    {
        FT_Face ft = nullptr;
        std::vector<std::uint8_t> memory; // the file for faces read from memory
        std::string file;
        int index = 0;
        std::string family;
        int boldVariant = -2; // -2: not looked up yet; -1: none
        int pixelGrid = 0;
        std::unordered_map<int, std::unique_ptr<SizedFace>> sizes;
    };

    std::optional<int> LoadFileFace(const std::string& file, int index, std::string* error);
    std::optional<int> QueryFallback(char32_t cp);
    int FindBoldVariant(int face);

    FT_Library ft = nullptr;
    std::unique_ptr<FontCatalogue> catalogue;
    int maxFaces = 64;
    bool systemFallback = true;
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<int> chains;                           // chain -> its own face
    std::vector<int> fallbacks;                        // faces found for characters, in the order found
    std::unordered_map<std::uint64_t, int> faceOfChar; // (chain, cp) -> face or -1
    std::unordered_map<char32_t, bool> queried;        // code points the catalogue was asked about
    bool warnedFaceLimit = false;
};

} // namespace fs::text
