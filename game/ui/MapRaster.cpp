/*
 * Fills convex shapes into a buffer of RGBA bytes. Line, Triangle and Quad only work out corner
 * points; Convex finds the pixels they cover and Blend mixes the colour into each. Resize has to
 * come first, as it allocates the buffer. Blend and At index it directly, so coordinates must lie
 * inside the picture, which Convex ensures by clipping before it calls Blend.
 */
#include "game/ui/MapRaster.h"

#include <algorithm>
#include <cmath>

using namespace fs;

namespace {

// Clamps first so that out-of-range colours cannot wrap round, then rounds: 0.5 becomes 127.5 and
// is stored as 128.
std::uint8_t Byte(float v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Twice the signed area of the triangle a, b, p: the sign tells which side of the line through a
// and b the point is on, and zero means on it.
float Cross(Vec2 a, Vec2 b, Vec2 p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

} // namespace

void MapRaster::Resize(int width, int height)
{
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // Discards the old picture and leaves every pixel fully transparent.
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
}

void MapRaster::Clear(Color colour)
{
    const std::uint8_t px[4] = {Byte(colour.r), Byte(colour.g), Byte(colour.b), Byte(colour.a)};
    for (std::size_t i = 0; i < pixels_.size(); i += 4)
        std::copy(px, px + 4, pixels_.begin() + static_cast<std::ptrdiff_t>(i));
}

Color MapRaster::At(int x, int y) const
{
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    return {pixels_[i] / 255.0f, pixels_[i + 1] / 255.0f, pixels_[i + 2] / 255.0f, pixels_[i + 3] / 255.0f};
}

// Straight alpha over straight alpha, so the picture can itself be drawn translucent.
void MapRaster::Blend(int x, int y, Color c)
{
    const std::size_t i =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
    const float da = pixels_[i + 3] / 255.0f;
    const float a = c.a + da * (1 - c.a);
    // Both colours are fully transparent, and the mix below would divide by zero.
    if (!(a > 0))
        return;
    auto mix = [&](std::uint8_t dst, float src) {
        // White at alpha 0.5 over opaque black: a = 0.5 + 1 * 0.5 = 1, and each channel is (0.5 +
        // 0) / 1 = 0.5, stored as 128.
        return Byte((src * c.a + dst / 255.0f * da * (1 - c.a)) / a);
    };
    pixels_[i] = mix(pixels_[i], c.r);
    pixels_[i + 1] = mix(pixels_[i + 1], c.g);
    pixels_[i + 2] = mix(pixels_[i + 2], c.b);
    pixels_[i + 3] = Byte(a);
}

void MapRaster::Convex(const Vec2* p, int n, Color colour)
{
    float area = 0;
    for (int i = 0; i < n; ++i)
        area += Cross(Vec2(0), p[i], p[(i + 1) % n]);
    // Skips shapes with no area, and NaN corners. A shape collapsed to a point would otherwise
    // pass the inside test for every pixel of its box.
    if (!(std::abs(area) > 1e-6f))
        return;
    // Flips the edge tests for the opposite winding, so corners may be given in either direction.
    const float sign = area > 0 ? 1.0f : -1.0f;
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, p[i].x);
        maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y);
        maxY = std::max(maxY, p[i].y);
    }
    // Leaves before any conversion to int when the shape lies wholly outside the picture.
    if (!(maxX >= 0 && maxY >= 0 && minX < width_ && minY < height_))
        return;
    const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(maxX)));
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
    // Every pixel whose centre lies inside (or on an edge), each blended once.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Vec2 c(x + 0.5f, y + 0.5f);
            bool inside = true;
            for (int i = 0; i < n && inside; ++i)
                inside = Cross(p[i], p[(i + 1) % n], c) * sign >= 0;
            if (inside)
                Blend(x, y, colour);
        }
}

void MapRaster::Triangle(Vec2 a, Vec2 b, Vec2 c, Color colour)
{
    const Vec2 p[3] = {a, b, c};
    Convex(p, 3, colour);
}

void MapRaster::Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color colour)
{
    const Vec2 p[4] = {a, b, c, d};
    Convex(p, 4, colour);
}

void MapRaster::Line(Vec2 a, Vec2 b, float thickness, Color colour)
{
    Vec2 d = b - a;
    const float len = glm::length(d);
    const float h = std::max(thickness, 1.0f) * 0.5f;
    // Too short to have a direction, so it becomes a square dot as wide as the line, and the
    // division by len is avoided.
    if (!(len > 1e-4f)) {
        Quad(a + Vec2(-h, -h), a + Vec2(h, -h), a + Vec2(h, h), a + Vec2(-h, h), colour);
        return;
    }
    d /= len;
    const Vec2 n(-d.y * h, d.x * h);
    // Half a pixel longer at each end, so joined segments leave no gaps at corners.
    const Vec2 e = d * 0.5f;
    // From (2, 5) to (6, 5) with thickness 2, n is (0, 1) and e is (0.5, 0), so the filled area
    // runs from x 1.5 to 6.5 and y 4 to 6.
    Quad(a - e + n, b + e + n, b + e - n, a - e - n, colour);
}
