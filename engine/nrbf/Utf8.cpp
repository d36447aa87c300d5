/*
 * Converts between UTF-8 and UTF-16 and checks UTF-8. DecodeOne holds all the rules for
 * well-formed input, and the strict decoder, the validity check and the lenient converter loop
 * over it, so they agree on what is ill-formed. They differ only in the response: the first two
 * stop with false, while the lenient one substitutes U+FFFD and goes on.
 */
#include "engine/nrbf/Utf8.h"

#include "engine/nrbf/Nrbf.h"

namespace fs::nrbf {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point starting at text[i]; returns the number of bytes used, or 0 when the
// sequence there is ill-formed (then `cp` is unspecified). Follows the table of well-formed
// byte sequences in the Unicode standard (section 3.9).
std::size_t DecodeOne(std::string_view text, std::size_t i, char32_t& cp)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up would compare as negative
    // numbers.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t need;
    // These bounds apply to the second byte only, where overlong forms, surrogates and too large
    // values show themselves.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        if (b0 == 0xF4)
            hi = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    // Callers keep i < text.size(), so the subtraction cannot wrap.
    if (text.size() - i - 1 < need)
        return 0;
    for (std::size_t k = 1; k <= need; ++k) {
        unsigned char b = byte(i + k);
        if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF))
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

} // namespace

namespace detail {

bool DecodeUtf8Strict(std::string_view text, std::u16string* out)
{
    out->clear();
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out->reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t used = DecodeOne(text, i, cp);
        if (used == 0)
            return false;
        AppendUtf16(*out, cp);
        i += used;
    }
    return true;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t used = DecodeOne(text, i, cp);
        if (used == 0)
            return false;
        i += used;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace detail

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t used = DecodeOne(text, i, cp);
        if (used == 0) {
            // One replacement per ill-formed byte keeps this simple and never loses sync.
            AppendUtf16(out, kReplacement);
            // Moves on by one byte, not by the length the lead byte announced, so a truncated E2
            // 82 gives two replacements and a valid character right after it survives.
            ++i;
            continue;
        }
        AppendUtf16(out, cp);
        i += used;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Only a first guess, since one unit can need three bytes; the string grows if it must.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            char32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            detail::AppendUtf8(out, cp);
            // The low surrogate has been used up with the high one, so it is skipped.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form; replacing it keeps the output
            // well-formed.
            detail::AppendUtf8(out, kReplacement);
        } else {
            detail::AppendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace fs::nrbf
