#include "engine/platform/Screen.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace fs {

namespace {

void PlatformSleep(double seconds)
{
    // SDL_Delay is only good to a millisecond or two, so it sleeps most of the wait and the
    // last stretch spins on the clock.
    double end = Screen::Now() + seconds;
    if (seconds > 0.002)
        SDL_Delay(static_cast<Uint32>((seconds - 0.002) * 1000.0));
    while (Screen::Now() < end) {
    }
}

} // namespace

Screen::Screen(std::function<double()> clock, std::function<void(double)> sleep)
    : clock(clock ? std::move(clock) : std::function<double()>(&Screen::Now)),
      sleep(sleep ? std::move(sleep) : std::function<void(double)>(&PlatformSleep))
{}

double Screen::Now()
{
    static const double frequency = double(SDL_GetPerformanceFrequency());
    return double(SDL_GetPerformanceCounter()) / frequency;
}

void Screen::SetTargetFrameRate(int framesPerSecond)
{
    targetFrameRate = framesPerSecond <= 0 ? 0 : std::min(framesPerSecond, 1000);
    nextFrame = -1;
}

double Screen::WaitForNextFrame()
{
    if (targetFrameRate <= 0)
        return 0;
    double period = 1.0 / targetFrameRate;
    double now = clock();
    if (nextFrame < 0 || now > nextFrame + period) {
        nextFrame = now + period;
        return 0;
    }
    double wait = nextFrame - now;
    nextFrame += period;
    if (wait <= 0)
        return 0;
    sleep(wait);
    return wait;
}

} // namespace fs
