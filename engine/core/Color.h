/*
 * Colour arithmetic works on all four components, alpha included, and does not clamp, so results
 * can leave 0..1.
 */
#pragma once
/// An RGBA colour of four floats, each normally 0..1 (alpha 1 = opaque).

namespace fs {

struct Color
{
    float r = 1, g = 1, b = 1, a = 1;

    // Compares floats exactly; a tiny rounding difference makes two colours unequal.
    friend bool operator==(const Color&, const Color&) = default;
    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    // Alpha is subtracted too: White() - Red() is {0, 1, 1, 0}, with no opacity left.
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    // White() * 0.5f also halves alpha, giving a half-transparent grey.
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color Cyan() { return {0, 1, 1, 1}; }
};

} // namespace fs
