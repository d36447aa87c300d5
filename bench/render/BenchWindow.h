#pragma once
// The one offscreen 1280x720 window (and OpenGL context) of a benchmark run.

#include "engine/platform/Window.h"
#include "engine/render/Gl.h"

#include <algorithm>
#include <cmath>

namespace fs::bench {

inline constexpr int kBenchWidth = 1280;
inline constexpr int kBenchHeight = 720;

/// Made on first call; null (with the reason on stderr) when no context can be made.
Window* BenchWindow();

/// A program of the two stages; a stage that does not compile says why on stderr.
GLuint LinkProgram(const char* vertex, const char* fragment);

/// The copy up to the window as a textured rectangle: a strip of two triangles drawn without
/// attributes (gl_VertexID), uv from the corners, sampling `uSource`.
extern const char* const kRectangleVertex;
extern const char* const kRectangleSampled;

/// Width and height drawn at `percent` of the window's size.
inline int DrawnWidth(long percent)
{
    return std::max(1, int(std::lround(kBenchWidth * (float(percent) / 100.0f))));
}
inline int DrawnHeight(long percent)
{
    return std::max(1, int(std::lround(kBenchHeight * (float(percent) / 100.0f))));
}

} // namespace fs::bench
