#pragma once
// The one offscreen 1280x720 window (and OpenGL context) of a benchmark run.

#include "engine/platform/Window.h"

namespace fs::bench {

inline constexpr int kBenchWidth = 1280;
inline constexpr int kBenchHeight = 720;

/// Made on first call; null (with the reason on stderr) when no context can be made.
Window* BenchWindow();

} // namespace fs::bench
