#pragma once
// UTF-8 decoding for text that comes from outside (level files, translations).

#include <cstdint>
#include <string_view>
#include <vector>

namespace fs::text {

/// Appends the code points of `text` to `codepoints` and the byte offset of each to `offsets`.
/// Overlong forms, surrogates, values past U+10FFFF and stray bytes each become one U+FFFD.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& codepoints,
                std::vector<std::uint32_t>& offsets);

/// The longest prefix of `text` of at most `maxBytes` bytes that does not cut a character.
std::string_view TruncateUtf8(std::string_view text, std::size_t maxBytes);

} // namespace fs::text
