/*
 * Decodes UTF-8 into code points with their byte offsets and shortens text without splitting a
 * character.
 */
#include "engine/text/Utf8.h"

namespace fs::text {

namespace {
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}
} // namespace

void DecodeUtf8(std::string_view text, std::vector<char32_t>& codepoints, std::vector<std::uint32_t>& offsets)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = bytes[i];
        char32_t cp = 0xFFFD;
        // A malformed sequence consumes one byte only, and decoding resumes at the next one: a
        // text ending in the cut sequence E3 81 gives two U+FFFD.
        std::size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            std::size_t need = 0;
            char32_t minimum = 0;
            if ((c & 0xE0) == 0xC0) {
                need = 1, cp = c & 0x1F, minimum = 0x80;
            } else if ((c & 0xF0) == 0xE0) {
                need = 2, cp = c & 0x0F, minimum = 0x800;
            } else if ((c & 0xF8) == 0xF0) {
                need = 3, cp = c & 0x07, minimum = 0x10000;
            }
            bool ok = need > 0;
            for (std::size_t k = 1; ok && k <= need; ++k) {
                if (i + k >= n || !IsContinuation(bytes[i + k]))
                    ok = false;
                else
                    cp = (cp << 6) | (bytes[i + k] & 0x3F);
            }
            // `minimum` rejects overlong forms: C0 AF decodes to 0x2F, which is below the 0x80
            // that two bytes must reach.
            if (ok && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
            if (ok)
                length = need + 1;
            else
                cp = 0xFFFD;
        }
        codepoints.push_back(cp);
        offsets.push_back(static_cast<std::uint32_t>(i));
        i += length;
    }
}

std::string_view TruncateUtf8(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // `end` is the first byte left out. If it continues a character, the cut moves back to that
    // character's lead byte; "é" cut to one byte becomes empty.
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text[end])))
        --end;
    return text.substr(0, end);
}

} // namespace fs::text
