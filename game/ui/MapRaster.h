#pragma once
// A small picture the automap draws into: lines, filled rectangles and triangles, alpha blended
// over what is there, in pixels from the top-left. Shapes are clipped to the picture.

#include "engine/core/Color.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

class MapRaster
{
public:
    /// width, height >= 1.
    void Resize(int width, int height);
    void Clear(fs::Color colour);
    /// A line `thickness` pixels wide (>= 1).
    void Line(fs::Vec2 a, fs::Vec2 b, float thickness, fs::Color colour);
    /// The quadrilateral a, b, c, d (convex, in order), filled.
    void Quad(fs::Vec2 a, fs::Vec2 b, fs::Vec2 c, fs::Vec2 d, fs::Color colour);
    void Triangle(fs::Vec2 a, fs::Vec2 b, fs::Vec2 c, fs::Color colour);

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// The pixel at x, y (inside the picture).
    fs::Color At(int x, int y) const;
    /// RGBA8, rows from the top.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

private:
    void Blend(int x, int y, fs::Color colour);
    void Convex(const fs::Vec2* points, int count, fs::Color colour);

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};
