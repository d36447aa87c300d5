#pragma once
/// The game's window and its OpenGL 3.3 core context (SDL2 underneath, never visible here).
///
/// One window per run. With `offscreen` set (or SDL_VIDEODRIVER=offscreen in the environment) it
/// runs with no display: Mesa renders on the CPU and the window only holds the framebuffer, which
/// is how tests, screenshots and render benchmarks work in CI.
///
/// Sizes come in two kinds: the window size in screen coordinates (what the desktop and the
/// resolution list use) and the drawable size in pixels (what the renderer fills). They differ
/// on high-DPI screens; PixelScale() is their ratio.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs {

/// A display mode: width and height in screen coordinates, refresh rate in hertz (0 = unknown).
struct Resolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

struct WindowDesc
{
    std::string title = "Flatshot";
    int width = 1280; ///< screen coordinates, 1 to 16384
    int height = 720; ///< screen coordinates, 1 to 16384
    bool fullScreen = false;
    bool vsync = false;
    bool resizable = true;
    bool offscreen = false; ///< force SDL's offscreen video driver (no display needed)
};

enum class EventType
{
    Quit,    ///< the user closed the window or the system asked the game to end
    Resized, ///< width/height = new window size, drawableWidth/Height = pixels
    FocusGained,
    FocusLost,
    KeyDown,           ///< key, repeat
    KeyUp,             ///< key
    Text,              ///< text (UTF-8) typed, after the keyboard layout and input method
    MouseMove,         ///< x, y (window coordinates), dx, dy (relative motion)
    MouseButtonDown,   ///< button, x, y
    MouseButtonUp,     ///< button, x, y
    MouseWheel,        ///< dx, dy in wheel steps (positive dy = away from the user)
    TouchDown,         ///< finger, x, y in 0..1 of the window
    TouchMove,         ///< finger, x, y, dx, dy in 0..1 of the window
    TouchUp,           ///< finger, x, y
    GamepadAdded,      ///< gamepad
    GamepadRemoved,    ///< gamepad
    GamepadButtonDown, ///< gamepad, button
    GamepadButtonUp,   ///< gamepad, button
    GamepadAxis,       ///< gamepad, axis, value in -1..1
};

enum class MouseButton
{
    Left = 1,
    Middle = 2,
    Right = 3,
    X1 = 4,
    X2 = 5
};

/// One input or window event, in our own terms. Fields not named by the type's comment are 0.
struct Event
{
    EventType type = EventType::Quit;
    int key = 0;         ///< key code; Window::KeyName gives its name ("A", "Left Shift", "Escape")
    bool repeat = false; ///< a KeyDown that the keyboard's auto-repeat sent
    int button = 0;      ///< MouseButton value, or the gamepad button index (SDL controller order)
    int axis = 0;        ///< gamepad axis index (SDL controller order)
    long long finger = 0;
    int gamepad = 0; ///< instance id of the gamepad
    float x = 0, y = 0, dx = 0, dy = 0, value = 0;
    int width = 0, height = 0, drawableWidth = 0, drawableHeight = 0;
    std::string text;
};

class Window
{
public:
    /// Opens the window and makes its OpenGL 3.3 core context current on this thread.
    /// Returns null with `error` set ("platform: ...") when SDL, the window or the context fails.
    static std::unique_ptr<Window> Create(const WindowDesc& desc, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Reads every pending platform event, converts it, hands it to the listener (if any) and
    /// keeps it in Events() until the next call. Call once per frame, before input is read.
    void PollEvents();
    const std::vector<Event>& Events() const { return events; }
    void SetEventListener(std::function<void(const Event&)> listener)
    {
        this->listener = std::move(listener);
    }
    /// True once a Quit event was seen.
    bool QuitRequested() const { return quitRequested; }
    /// Queues a Quit event (the menu's exit button), delivered by the next PollEvents.
    void RequestQuit();

    /// Shows the frame just drawn.
    void SwapBuffers();

    /// Full screen on the desktop's own mode (no mode switch), or back to a window.
    bool SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;
    /// Full screen in one of the display's modes (a real mode switch); false when the display
    /// refuses it.
    bool SetFullScreenMode(const Resolution& mode);
    /// Leaves full screen and sets the window size in screen coordinates (each 1 to 16384).
    bool SetWindowedResolution(int width, int height);
    /// The modes of the window's display, smallest first (so the last is the largest, usually
    /// the display's own), without duplicates. Under the offscreen driver, which reports one
    /// fake mode, a fixed list of common 16:9 and 4:3 modes.
    std::vector<Resolution> SupportedResolutions() const;

    /// Vertical sync on or off. Returns false when the driver refuses it.
    bool SetVSync(bool on);
    bool VSync() const { return vsync; }

    int Width() const;          ///< screen coordinates
    int Height() const;         ///< screen coordinates
    int DrawableWidth() const;  ///< pixels
    int DrawableHeight() const; ///< pixels
    /// Drawable pixels per screen coordinate (1 on ordinary screens, 2 on most high-DPI ones).
    float PixelScale() const;
    /// True when running without a display (the offscreen driver).
    bool IsOffscreen() const { return offscreen; }

    /// Rumbles gamepad `gamepad` (its instance id, as events give it): low- and high-frequency
    /// motors 0..1 for `milliseconds`. False when there is no such pad or it cannot rumble.
    /// Pads are opened and closed as they come and go; each arrival and departure is logged
    /// ("input: gamepad 3 connected: NAME").
    bool RumbleGamepad(int gamepad, float low, float high, int milliseconds);

    /// Hides the pointer and reports only relative motion (first-person look), or gives it back.
    /// `raw`: the motion as the mouse reports it, without the desktop's pointer speed and
    /// acceleration. Returns false (and logs once) when the platform has no relative mode; the
    /// pointer then moves as usual.
    bool SetRelativeMouse(bool on, bool raw = true);
    /// Shows or hides the pointer over the window (relative mode hides it in any case).
    void SetCursorVisible(bool visible);

    /// The name of a key code ("A", "Left Shift"); empty for unknown codes.
    static std::string KeyName(int key);
    /// For the log: the platform, SDL's version and the video and audio drivers in use.
    static std::string PlatformDescription();
    /// For the log: the size, the pixel scale and whether it is full screen, windowed or offscreen.
    std::string Describe() const;
    /// The key code of a name as KeyName gives it (case-insensitive); 0 when unknown.
    static int KeyFromName(const std::string& name);

private:
    Window() = default;
    bool noRelativeMouseLogged_ = false;
    /// Opens the pad at SDL's device index; its instance id, or -1 when it is not a gamepad.
    int OpenGamepad(int deviceIndex);
    /// In a browser: whether a mouse event now is most likely the browser's echo of a touch.
    bool TouchEcho() const;

    struct Native;
    std::unique_ptr<Native> native;
    std::vector<Event> events;
    std::function<void(const Event&)> listener;
    bool quitRequested = false;
    bool vsync = false;
    bool offscreen = false;
};

} // namespace fs
