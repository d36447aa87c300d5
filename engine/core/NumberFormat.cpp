/*
 * Turns numbers into label text with two independent functions. FormatGeneral lets snprintf round
 * to seven significant digits, splits the result into sign, digits and decimal exponent, and lays
 * these out again in fixed or exponent form. Format00 rounds to a whole number and pads it to two
 * digits.
 */
#include "engine/core/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fs {

std::string FormatGeneral(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero also compares equal to 0, so it prints without a sign.
    if (value == 0)
        return "0";
    // Seven significant digits, then drop trailing zeros; switch to an exponent the way the
    // general format does (exponent below -5 or at least the precision).
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(value));
    // buf: "-d.dddddde+XX"
    std::string s = buf;
    auto e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa = s.substr(0, e);
    bool negative = mantissa[0] == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    // 0.0001 has exponent -4 and stays fixed, while 0.00001 becomes "1E-05"; 1234567 (exponent 6)
    // stays fixed, while 1e7 becomes "1E+07".
    if (exponent < -4 || exponent >= 7) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent < 0) {
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            // Puts back zeros trimmed above: 100 leaves digits "1" with intDigits 3.
            out = digits + std::string(intDigits - digits.size(), '0');
        } else {
            out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
        }
    }
    return negative ? "-" + out : out;
}

std::string Format00(double value)
{
    double r = std::round(value); // halves away from zero
    // The value must fit a long long; -0.4 becomes 0 here and prints "00".
    long long n = static_cast<long long>(r);
    bool negative = n < 0;
    std::string digits = std::to_string(negative ? -n : n);
    if (digits.size() < 2)
        digits = std::string(2 - digits.size(), '0') + digits;
    return negative ? "-" + digits : digits;
}

} // namespace fs
