#pragma once
/// The screen's frame-rate target: a limiter that paces frames to a fixed rate.
///
/// Frames are scheduled on a fixed grid (1 / target seconds apart) so the average rate is
/// exact even though each wait is a little early or late. A frame that runs more than one
/// slot late restarts the grid instead of rushing the next frames to catch up.

#include <functional>

namespace fs {

class Screen
{
public:
    /// `clock` answers seconds since any fixed moment and `sleep` waits for seconds; both default
    /// to the platform's (tests pass their own to step time by hand).
    explicit Screen(std::function<double()> clock = {}, std::function<void(double)> sleep = {});

    /// Frames per second, 1 to 1000; 0 or less turns the limiter off.
    void SetTargetFrameRate(int framesPerSecond);
    int TargetFrameRate() const { return targetFrameRate; }

    /// Waits until the next frame may start. Call once per frame, after presenting.
    /// Returns the seconds it waited.
    double WaitForNextFrame();

    /// The platform's monotonic clock, in seconds.
    static double Now();

private:
    std::function<double()> clock;
    std::function<void(double)> sleep;
    int targetFrameRate = 0;
    double nextFrame = -1; // < 0: the grid starts at the next wait
};

} // namespace fs
