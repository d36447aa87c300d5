#pragma once
/// The clocks of a run.

#include <cstdint>

namespace fs {

struct Time
{
    /// Seconds of game time this frame: real frame time (capped at 1/3 s) x time scale; inside a
    /// physics tick, the fixed step.
    float deltaTime = 0;
    /// Real seconds this frame (capped), not scaled.
    float unscaledDeltaTime = 0;
    /// Game seconds per physics tick.
    float fixedDeltaTime = 0.02f;
    /// Multiplies frame time, physics ticks and game-time waits. 1 while running.
    float timeScale = 1;
    /// Game seconds since the run started (scaled).
    double time = 0;
    /// Real seconds since the run started; goes on while the time scale is 0.
    double realtimeSinceStartup = 0;
    /// Frames since the run started; the first frame is 0.
    std::uint64_t frameCount = 0;
    /// Physics ticks since the run started.
    std::uint64_t fixedTickCount = 0;
    /// True while physics ticks run.
    bool inFixedStep = false;
    /// True while a frame runs (false between frames).
    bool inFrame = false;
    /// Game time owed to physics ticks.
    double fixedAccumulator = 0;

    /// Longest real frame time taken into account, in seconds.
    static constexpr double kMaxFrameTime = 1.0 / 3.0;
};

} // namespace fs
