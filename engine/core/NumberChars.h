#pragma once
/// Floats to and from text without the locale: std::to_chars/std::from_chars where the standard
/// library has them for floating point, and a fallback built on printf/strtof in the "C" locale
/// that gives the same text where it does not (the browser build's library).

#include <string>
#include <system_error>

namespace fs {

struct FloatCharsResult
{
    const char* ptr = nullptr; ///< one past the last character read; the start on failure
    std::errc ec{};            ///< invalid_argument when no number starts there; result_out_of_range
                               ///< when it is too large or too small for a float (value unchanged)
};

/// The shortest text that reads back as exactly `value`, as std::to_chars(first, last, value):
/// fixed notation unless the exponent form is shorter ("100", "0.1", "1e+10", "1.5e-07"), and
/// "inf", "-inf", "nan", "-nan".
std::string FloatToText(float value);

/// Reads a float as std::from_chars does: an optional '-', digits with an optional point and, unless
/// `fixedOnly`, an optional exponent; also "inf", "infinity", "nan" and "nan(...)". No leading
/// blanks, no '+', no hexadecimal.
FloatCharsResult FloatFromChars(const char* first, const char* last, float& value, bool fixedOnly = false);

namespace detail {
/// The fallbacks themselves, built everywhere so that they can be checked against the library.
std::string FallbackFloatToText(float value);
FloatCharsResult FallbackFloatFromChars(const char* first, const char* last, float& value, bool fixedOnly);
} // namespace detail

} // namespace fs
