#pragma once
/// Numbers as the game's labels show them.

#include <string>

namespace fs {

/// The general number format of a 32-bit float: the shortest text with at most seven significant
/// digits and no trailing zeros (100 -> "100", 37.5 -> "37.5", 100/3 -> "33.33333", -25 -> "-25").
/// Magnitudes from 1e7 up or below 1e-4 use an exponent ("1E+08", "1E-05").
std::string FormatGeneral(float value);

/// The "00" format: rounded to the nearest whole number (halves away from zero), at least two
/// digits with leading zeros (3 -> "03", 59.5 -> "60", 125 -> "125", -3 -> "-03").
std::string Format00(double value);

} // namespace fs
