#pragma once
/// The screen settings as the game changes them: resolution, full screen, frame-rate limit and
/// vertical sync, over the game's window and frame limiter.
///
/// Without a window (headless runs that draw nothing) and with a fixed window (headless runs
/// that draw for a screenshot or a benchmark, whose size the command line gives), and under the
/// offscreen driver, the choices are kept and reported but the window is left as it is; the frame limiter
/// only paces windowed runs (Runner calls WaitForNextFrame after presenting).

#include "engine/core/FieldCodecs.h"
#include "engine/core/Subsystem.h"
#include "engine/platform/Screen.h"
#include "engine/platform/Window.h"

#include <vector>

namespace fs {

/// A display mode in level data and the state dump: [width, height, refresh rate].
template <> struct FieldCodec<Resolution> : PlainCopy<Resolution>
{
    static bool Read(const Json& j, Resolution& out, ReadContext& ctx);
    static void Write(const Resolution& r, Json& out, WriteContext&);
};

class DisplayService : public Subsystem
{
public:
    /// `window` may be null. `fixedWindow`: never resize the window or take it full screen.
    DisplayService(Window* window, bool fixedWindow);

    /// The display's modes, smallest first; a fixed list of common modes when there is no
    /// display to ask (no window, or the offscreen driver). Never empty.
    std::vector<Resolution> SupportedResolutions() const;
    /// The list used when the display has none.
    static const std::vector<Resolution>& CommonResolutions();

    /// Full screen in `resolution`'s display mode, or a window of its size.
    void SetResolution(const Resolution& resolution, bool fullScreen);
    void SetFullScreen(bool fullScreen);
    bool FullScreen() const { return fullScreen_; }
    const Resolution& CurrentResolution() const { return resolution_; }

    /// Frames per second; 0, less, or 999 and more: no limit.
    void SetTargetFrameRate(int framesPerSecond);
    int TargetFrameRate() const { return screen_.TargetFrameRate(); }
    void SetVSync(bool on);
    bool VSync() const { return vsync_; }

    /// Waits for the frame limiter (windowed runs only). Seconds waited.
    double WaitForNextFrame();

    bool HasWindow() const { return window_ != nullptr; }
    bool FixedWindow() const { return fixed_; }

private:
    Window* window_;
    bool fixed_;
    Screen screen_;
    bool fullScreen_ = false;
    bool vsync_ = false;
    bool applied_ = false;
    bool vsyncApplied_ = false;
    Resolution resolution_;
};

} // namespace fs
