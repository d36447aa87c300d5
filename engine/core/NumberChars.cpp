#include "engine/core/NumberChars.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// libstdc++ 11 and later have floating-point to_chars/from_chars; older libraries (libc++ 13)
// only have the integer forms.
#if defined(__cpp_lib_to_chars) || (defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE >= 11)
#define FS_LIBRARY_FLOAT_CHARS 1
#else
#define FS_LIBRARY_FLOAT_CHARS 0
#endif

namespace fs {

namespace {

bool ReadsBackAs(const std::string& text, float value)
{
    return std::strtof(text.c_str(), nullptr) == value;
}

// The `count` significant digits of `value` rounded to nearest (ties to even, as printf does),
// and the decimal exponent of the first: value ~ d.ddd x 10^exponent.
void RoundedDigits(float value, int count, std::string& digits, int& exponent)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", count - 1, static_cast<double>(value));
    digits.clear();
    const char* p = buffer;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    exponent = std::atoi(p + 1);
}

// Adds `step` (+1 or -1) to the last digit, carrying; the exponent moves when the count of digits
// would change (9.99 + 1 -> 1.00 one decade up; 1.00 - 1 -> 9.99 one decade down).
void StepLastDigit(std::string& digits, int& exponent, int step)
{
    int i = static_cast<int>(digits.size()) - 1;
    if (step > 0) {
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[i];
        }
    } else {
        while (i >= 0 && digits[i] == '0')
            digits[i--] = '9';
        --digits[i];
        if (digits[0] == '0') {
            digits.erase(digits.begin());
            digits.push_back('9');
            --exponent;
        }
    }
}

std::string Scientific(bool negative, const std::string& digits, int exponent)
{
    std::string text = negative ? "-" : "";
    text += digits[0];
    if (digits.size() > 1) {
        text += '.';
        text.append(digits, 1);
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + buffer;
}

std::string Fixed(float value, bool negative, const std::string& digits, int exponent)
{
    std::string text = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (exponent < 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-exponent - 1), '0');
        text += digits;
    } else if (exponent >= count - 1) {
        // A whole number is written with all its digits, not the shortest ones padded with zeros
        // (2^31 is "2147483648", not "2147483600"), as the library does.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(static_cast<double>(value)));
        text += buffer;
    } else {
        text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        text += '.';
        text.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return text;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithWord(const char* p, const char* last, std::string_view word)
{
    if (last - p < static_cast<std::ptrdiff_t>(word.size()))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(p[i]) != word[i])
            return false;
    return true;
}

} // namespace

namespace detail {

std::string FallbackFloatToText(float value)
{
    const bool negative = std::signbit(value);
    if (std::isnan(value))
        return negative ? "-nan" : "nan";
    if (std::isinf(value))
        return negative ? "-inf" : "inf";
    if (value == 0)
        return negative ? "-0" : "0";

    // The fewest digits that read back; of those, the nearest to the value. Where the value is a
    // power of two its lower neighbour is nearer than its upper one, so the nearest digits of a
    // length may miss while the next ones up or down still read back.
    std::string digits;
    int exponent = 0;
    for (int count = 1; count <= 9; ++count) {
        RoundedDigits(value, count, digits, exponent);
        if (ReadsBackAs(Scientific(negative, digits, exponent), value))
            break;
        bool found = false;
        for (int step : {1, -1}) {
            std::string stepped = digits;
            int steppedExponent = exponent;
            StepLastDigit(stepped, steppedExponent, step);
            if (ReadsBackAs(Scientific(negative, stepped, steppedExponent), value)) {
                digits = stepped;
                exponent = steppedExponent;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string scientific = Scientific(negative, digits, exponent);
    std::string fixed = Fixed(value, negative, digits, exponent);
    return scientific.size() < fixed.size() ? scientific : fixed;
}

FloatCharsResult FallbackFloatFromChars(const char* first, const char* last, float& value, bool fixedOnly)
{
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;

    if (StartsWithWord(p, last, "inf")) {
        p += StartsWithWord(p, last, "infinity") ? 8 : 3;
        value = negative ? -HUGE_VALF : HUGE_VALF;
        return {p, {}};
    }
    if (StartsWithWord(p, last, "nan")) {
        p += 3;
        // "nan(chars)" only when the parenthesis closes over letters, digits and '_'.
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (IsDigit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_'))
                ++q;
            if (q < last && *q == ')')
                p = q + 1;
        }
        value = negative ? -std::nanf("") : std::nanf("");
        return {p, {}};
    }

    bool anyDigit = false, nonZero = false;
    while (p < last && IsDigit(*p)) {
        anyDigit = true;
        nonZero = nonZero || *p != '0';
        ++p;
    }
    if (p < last && *p == '.') {
        ++p;
        while (p < last && IsDigit(*p)) {
            anyDigit = true;
            nonZero = nonZero || *p != '0';
            ++p;
        }
    }
    if (!anyDigit)
        return {first, std::errc::invalid_argument};
    if (!fixedOnly && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < last && (*q == '+' || *q == '-'))
            ++q;
        if (q < last && IsDigit(*q)) {
            while (q < last && IsDigit(*q))
                ++q;
            p = q;
        }
    }

    // strtof reads exactly the checked span, which holds no blanks, no locale's decimal mark
    // other than '.' and nothing it would read differently.
    const std::string text(first, p);
    const float read = std::strtof(text.c_str(), nullptr);
    if (std::isinf(read) || (read == 0 && nonZero))
        return {p, std::errc::result_out_of_range};
    value = read;
    return {p, {}};
}

} // namespace detail

std::string FloatToText(float value)
{
#if FS_LIBRARY_FLOAT_CHARS
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
#else
    return detail::FallbackFloatToText(value);
#endif
}

FloatCharsResult FloatFromChars(const char* first, const char* last, float& value, bool fixedOnly)
{
#if FS_LIBRARY_FLOAT_CHARS
    auto result = std::from_chars(first, last, value,
                                  fixedOnly ? std::chars_format::fixed : std::chars_format::general);
    return {result.ptr, result.ec};
#else
    return detail::FallbackFloatFromChars(first, last, value, fixedOnly);
#endif
}

} // namespace fs
