/*
 * Turns numbers into text and back by fixed rules. Both parsers take the same path: skip white
 * space, take a sign, consume the number, then demand that nothing but white space is left, so
 * malformed text gives nullopt and not a partial value. ParseSingle rewrites the digits into a
 * plain form and leaves the conversion to FloatFromChars; it settles the special words and
 * out-of-range results itself.
 */
#include "game/save/InvariantNumber.h"

#include "engine/core/NumberChars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace fs {

namespace {

// White space as number parsing counts it: space, tab, line feed, vertical tab, form feed, return.
bool IsWhite(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Gives the text's size when only white space is left, which is how the parsers test for the end
// of the input.
std::size_t SkipWhite(std::u16string_view text, std::size_t i)
{
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    return i;
}

// Moves `i` past the word only on a full match, so after a failed "Infinity" the caller can try
// "NaN" from the same place. `i` must not be past the end, or the subtraction below would wrap.
bool MatchWordIgnoringCase(std::u16string_view text, std::size_t& i, std::string_view word)
{
    if (text.size() - i < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char16_t c = text[i + k];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(word[k] >= 'A' && word[k] <= 'Z' ? word[k] - 'A' + 'a' : word[k]))
            return false;
    }
    i += word.size();
    return true;
}

} // namespace

std::string FormatInt32(std::int32_t value)
{
    return std::to_string(value);
}

std::string FormatSingle(float value)
{
    // These words are the ones ParseSingle matches, so special values survive a round trip.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    return FloatToText(value);
}

std::optional<std::int32_t> ParseInt32(std::u16string_view text)
{
    std::size_t i = SkipWhite(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::size_t start = i;
    std::int64_t magnitude = 0;
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    while (i < text.size() && IsDigit(text[i])) {
        // Saturates at one past the limit, a value refused for either sign, so a long run of
        // digits cannot overflow the 64-bit sum.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - u'0'), kLimit + 1);
        ++i;
    }
    if (i == start)
        return std::nullopt;
    if (SkipWhite(text, i) != text.size())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" parses, "2147483648" does not.
    if (magnitude > (negative ? kLimit : kLimit - 1))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::optional<float> ParseSingle(std::u16string_view text)
{
    std::size_t i = SkipWhite(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::size_t word = i;
    if (MatchWordIgnoringCase(text, word, "Infinity") || MatchWordIgnoringCase(text, word, "NaN")) {
        if (SkipWhite(text, word) != text.size())
            return std::nullopt;
        // `i` still stands on the word's first letter, which tells the two words apart. A sign
        // before "NaN" is accepted and dropped.
        if (text[i] == u'N' || text[i] == u'n')
            return std::numeric_limits<float>::quiet_NaN();
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }

    // Gather the digits into a plain "d.ddde±x" form for FloatFromChars, which ignores the locale.
    std::string plain = negative ? "-" : "";
    std::size_t integerDigits = 0, fractionDigits = 0;
    // Separators are skipped without checking the group size: "1,234" and "12,34" both give
    // "1234". A comma before the first digit ends the loop, and the text is then refused for
    // having no digits.
    while (i < text.size()) {
        if (IsDigit(text[i])) {
            plain.push_back(static_cast<char>(text[i]));
            ++integerDigits;
        } else if (text[i] != u',' || integerDigits == 0) {
            break;
        }
        ++i;
    }
    if (i < text.size() && text[i] == u'.') {
        plain.push_back('.');
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            plain.push_back(static_cast<char>(text[i]));
            ++fractionDigits;
            ++i;
        }
    }
    if (integerDigits + fractionDigits == 0)
        return std::nullopt;

    // The exponent only matters within the number of digits plus float's range, so it is
    // clamped there and a string of many exponent digits cannot overflow it.
    const std::int64_t exponentLimit = static_cast<std::int64_t>(integerDigits + fractionDigits) + 1000;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) {
            exponentNegative = text[j] == u'-';
            ++j;
        }
        // An 'e' without digits is not consumed: `i` stays on it and the check for trailing text
        // refuses "1e" or "1e+".
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j])) {
                exponent = std::min(exponent * 10 + (text[j] - u'0'), exponentLimit);
                ++j;
            }
            if (exponentNegative)
                exponent = -exponent;
            i = j;
        }
    }
    if (SkipWhite(text, i) != text.size())
        return std::nullopt;
    plain += "e" + std::to_string(exponent);

    float value = 0;
    auto result = FloatFromChars(plain.data(), plain.data() + plain.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: where does the first significant digit stand?
        std::size_t firstNonZero = 0;
        std::int64_t position = 0;
        for (std::size_t k = negative ? 1 : 0; k < plain.size() && plain[k] != 'e'; ++k) {
            if (plain[k] == '.')
                continue;
            if (plain[k] != '0')
                break;
            ++firstNonZero;
        }
        // The power of ten just above the first significant digit. "123e40" gives 3 - 0 + 40 = 43,
        // so infinity; "0.001e-50" has three leading zeros and gives 1 - 3 - 50 = -52, so zero.
        position =
            static_cast<std::int64_t>(integerDigits) - static_cast<std::int64_t>(firstNonZero) + exponent;
        float magnitude = position > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
        return negative ? -magnitude : magnitude;
    }
    if (result.ec != std::errc() || result.ptr != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

} // namespace fs
