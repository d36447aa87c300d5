// The browser build's float text fallback must write and read exactly what the desktop library
// does: preferences, invariant numbers and rich-text sizes are stored and compared as text.
#include "engine/core/NumberChars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace fs;

namespace {

// The reference text for the writing tests: without a precision, to_chars gives the shortest
// digits that read back to the same float. 64 bytes is ample for that, so the error code is not
// looked at. No terminator is written, hence the length taken from result.ptr.
std::string LibraryText(float value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Both readers on the same text: same end, same error, same value bits (NaNs by sign only).
void ExpectSameRead(const std::string& text, bool fixedOnly)
{
    SCOPED_TRACE("\"" + text + "\"" + (fixedOnly ? " fixed" : ""));
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars leaves its output alone on failure. Starting both at -7 makes the comparison
    // below also check that the fallback does the same.
    float library = -7.0f, fallback = -7.0f;
    auto want = std::from_chars(first, last, library,
                                fixedOnly ? std::chars_format::fixed : std::chars_format::general);
    // The general format takes an optional exponent and the fixed one stops before it: "1e5" reads
    // as 100000 in the first and as 1, ending at the e, in the second.
    auto got = detail::FallbackFloatFromChars(first, last, fallback, fixedOnly);
    EXPECT_EQ(got.ptr - first, want.ptr - first);
    EXPECT_EQ(static_cast<int>(got.ec), static_cast<int>(want.ec));
    // NaN compares unequal even to itself and its payload bits may differ between readers, so just
    // the kind and the sign are checked.
    if (std::isnan(library)) {
        EXPECT_TRUE(std::isnan(fallback));
        EXPECT_EQ(std::signbit(fallback), std::signbit(library));
    } else {
        // Comparing bits tells -0 from 0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(fallback), std::bit_cast<std::uint32_t>(library));
    }
}

// Values where shortest-digit output or rounding is most likely to go wrong: signed zeros,
// infinities, NaNs, the limits of the type and numbers near a change of notation. 16777217 is 2^24
// + 1, which a float cannot hold, so it is stored as 16777216.
std::vector<float> EdgeValues()
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.1f,
                                 0.5f,
                                 100.0f / 3,
                                 37.5f,
                                 1e7f,
                                 1e10f,
                                 123456790.0f,
                                 16777216.0f,
                                 16777217.0f,
                                 1e-4f,
                                 1e-5f,
                                 0.001f,
                                 9.999999e-5f,
                                 3.4028235e38f,
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::epsilon(),
                                 inf,
                                 -inf,
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN()};
    // Powers of two have a nearer lower neighbour than upper one: the case that trips the
    // shortest-digit search.
    for (int e = -149; e <= 127; ++e)
        values.push_back(std::ldexp(1.0f, e));
    // Eighths from -125 to 125, all exact in binary, so their texts are short decimals such as
    // 0.125.
    for (int i = -1000; i <= 1000; ++i)
        values.push_back(static_cast<float>(i) / 8);
    // Each decade comes with the floats directly above and below it, whose shortest texts need
    // more digits.
    for (float v = 1e-12f; v < 1e12f; v *= 10)
        values.push_back(v), values.push_back(std::nextafter(v, inf)),
            values.push_back(std::nextafter(v, 0.0f));
    return values;
}

TEST(FloatText, FallbackWritesTheLibrarysShortestTextForEdgeValues)
{
    for (float value : EdgeValues()) {
        SCOPED_TRACE(LibraryText(value));
        EXPECT_EQ(detail::FallbackFloatToText(value), LibraryText(value));
    }
}

TEST(FloatText, FallbackWritesTheLibrarysTextForRandomBitPatternsAndReadsItBack)
{
    // The seed is fixed and the generator's sequence is set by the standard, so a failure repeats
    // on the next run.
    std::mt19937 random(20261226);
    for (int i = 0; i < 200000; ++i) {
        // Random bits rather than random values cover the exponents evenly and bring in denormals,
        // infinities and NaNs. The cast is needed because bit_cast wants exactly 32 bits and the
        // generator's result type may be wider.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        const std::string want = LibraryText(value);
        const std::string got = detail::FallbackFloatToText(value);
        ASSERT_EQ(got, want) << "bits " << std::bit_cast<std::uint32_t>(value);
        // One value in sixteen is also read back, 12,500 in all.
        if (i % 16 == 0)
            ExpectSameRead(want, false);
    }
}

TEST(FloatText, FallbackReadsLikeTheLibrary)
{
    // Covers partial numbers, signs, special names and rounding. "1e+" has no exponent digits, so
    // the number ends before the e, and a leading plus or space is refused. 7e-46 and 8e-46 lie on
    // either side of half the smallest denormal, about 7.006e-46. 1.000000059604644775390625 is
    // exactly halfway between 1 and the next float and rounds to 1, while the longer text above it
    // has one more nonzero digit far to the right and must round up. The 39-digit integer is
    // halfway between the largest float and 2^128.
    const char* texts[] = {"0",
                           "-0",
                           "1",
                           "12.5",
                           ".5",
                           "5.",
                           ".",
                           "-",
                           "",
                           "+1",
                           " 1",
                           "1e5",
                           "1E-5",
                           "1e",
                           "1e+",
                           "1e-x",
                           "2.5e+3xyz",
                           "0x1p3",
                           "inf",
                           "-INF",
                           "infinity",
                           "infin",
                           "nan",
                           "-nan",
                           "NaN(123abc)",
                           "nan(",
                           "nan(1 2)",
                           "1e39",
                           "-1e39",
                           "1e-50",
                           "1e-45",
                           "1e-46",
                           "7e-46",
                           "8e-46",
                           "0.000000000000000000000000000000000000000000000000001",
                           "3.4028235e38",
                           "3.4028236e38",
                           "3.40282357e38",
                           "340282356779733661637539395458142568448",
                           "0000000000000000000000000000000000000000000000000001.5",
                           "1.00000005960464477539062500000000000000000000001",
                           "1.000000059604644775390625",
                           "16777217",
                           "1,5",
                           "12abc"};
    for (const char* text : texts) {
        ExpectSameRead(text, false);
        // The same text in fixed mode checks where reading stops when an exponent follows.
        ExpectSameRead(text, true);
    }
}

TEST(FloatText, LibraryPathAndFallbackAgreeThroughThePublicCalls)
{
    for (float value : EdgeValues()) {
        // Whichever path the public call takes in this build, its text has to match the
        // fallback's.
        const std::string text = FloatToText(value);
        EXPECT_EQ(text, detail::FallbackFloatToText(value));
        float read = 0;
        auto result = FloatFromChars(text.data(), text.data() + text.size(), read);
        // The reader must use up the whole text, for "inf" and "nan" too.
        EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
        // A NaN's payload is not part of its text, so its bits need not survive the round trip.
        if (!std::isnan(value)) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(read), std::bit_cast<std::uint32_t>(value)) << text;
        }
    }
}

} // namespace
