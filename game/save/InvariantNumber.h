#pragma once
/// The text forms of numbers in the save store, the same whatever the user's locale: a '.'
/// decimal point, ',' group separator, ASCII digits, '+' and '-' signs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fs {

/// Decimal digits, with a leading '-' when negative: "-42".
std::string FormatInt32(std::int32_t value);

/// The shortest text that reads back as the same float ("0.5", "1e+10", "-0"); "NaN",
/// "Infinity" and "-Infinity" for the special values.
std::string FormatSingle(float value);

/// Integer text: optional white space, one optional sign, one or more decimal digits, optional
/// white space; nothing else. A value outside the 32-bit range does not parse.
std::optional<std::int32_t> ParseInt32(std::u16string_view text);

/// Float text: optional white space, one optional sign, digits with ',' group separators
/// (allowed after a digit and before the decimal point), an optional '.' with more digits (at
/// least one digit in all), an optional exponent ('e' or 'E', optional sign, digits), optional
/// white space; or a sign and "Infinity" or "NaN" in any letter case. Rounds to nearest; too
/// large gives an infinity, too small a zero of the same sign.
std::optional<float> ParseSingle(std::u16string_view text);

} // namespace fs
