#pragma once
// UTF-8 <-> UTF-16 for LengthPrefixedString: the wire carries UTF-8, .NET strings are UTF-16.

#include <string>
#include <string_view>

namespace fs::nrbf::detail {

/// Strict decoding: false (and `out` unspecified) on any ill-formed sequence: a stray or
/// missing continuation byte, an overlong form, an encoded surrogate, a value past U+10FFFF.
bool DecodeUtf8Strict(std::string_view text, std::u16string* out);

/// Whether `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

/// Appends the UTF-8 form of code point `cp` (<= U+10FFFF, not a surrogate).
void AppendUtf8(std::string& out, char32_t cp);

} // namespace fs::nrbf::detail
