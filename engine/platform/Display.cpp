#include "engine/platform/Display.h"

#include "engine/core/JsonDocument.h"

namespace fs {

bool FieldCodec<Resolution>::Read(const Json& j, Resolution& out, ReadContext& ctx)
{
    if (!j.is_array() || j.size() != 3 || !j[0].is_number_integer() || !j[1].is_number_integer() ||
        !j[2].is_number_integer())
        return ctx.Error("expected [width, height, refresh rate], whole numbers");
    out = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>()};
    return true;
}

void FieldCodec<Resolution>::Write(const Resolution& r, Json& out, WriteContext&)
{
    out = Json::array({r.width, r.height, r.refreshRate});
}

DisplayService::DisplayService(Window* window, bool fixedWindow) : window_(window), fixed_(fixedWindow)
{
    if (window_) {
        resolution_ = {window_->Width(), window_->Height(), 0};
        fullScreen_ = window_->IsFullScreen();
        vsync_ = window_->VSync();
    }
}

const std::vector<Resolution>& DisplayService::CommonResolutions()
{
    static const std::vector<Resolution> modes = {
        {640, 480, 60},  {800, 600, 60},  {1024, 768, 60},  {1280, 720, 60},
        {1366, 768, 60}, {1600, 900, 60}, {1920, 1080, 60},
    };
    return modes;
}

std::vector<Resolution> DisplayService::SupportedResolutions() const
{
    std::vector<Resolution> modes;
    if (window_)
        modes = window_->SupportedResolutions();
    if (modes.empty())
        modes = CommonResolutions();
    return modes;
}

void DisplayService::SetResolution(const Resolution& resolution, bool fullScreen)
{
    if (resolution.width <= 0 || resolution.height <= 0)
        return;
    // Every graphics change re-applies everything: a mode switch only when the mode changes.
    if (applied_ && resolution == resolution_ && fullScreen == fullScreen_)
        return;
    applied_ = true;
    resolution_ = resolution;
    fullScreen_ = fullScreen;
    // Under the offscreen driver the drawing surface keeps the size it was made with, so a window
    // resized to the settings' resolution would be drawn in one corner and read back as a frame
    // mostly of nothing: offscreen runs keep the size of the command line.
    if (!window_ || fixed_ || window_->IsOffscreen())
        return;
    if (fullScreen) {
        // A display that refuses the mode still goes full screen, at its own mode.
        if (!window_->SetFullScreenMode(resolution))
            window_->SetFullScreen(true);
    } else {
        window_->SetWindowedResolution(resolution.width, resolution.height);
    }
}

void DisplayService::SetFullScreen(bool fullScreen)
{
    SetResolution(resolution_, fullScreen);
}

void DisplayService::SetTargetFrameRate(int framesPerSecond)
{
    screen_.SetTargetFrameRate(framesPerSecond >= 999 ? 0 : framesPerSecond);
}

void DisplayService::SetVSync(bool on)
{
    if (vsyncApplied_ && on == vsync_)
        return;
    vsyncApplied_ = true;
    vsync_ = on;
    if (window_ && !fixed_)
        window_->SetVSync(on);
}

double DisplayService::WaitForNextFrame()
{
    return window_ && !fixed_ ? screen_.WaitForNextFrame() : 0;
}

} // namespace fs
