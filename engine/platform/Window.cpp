/*
 * Wraps SDL2 behind the Window class: it opens the window with its OpenGL context, turns SDL's
 * event queue into the engine's own events, and changes full screen, resolution, vertical sync and
 * pointer mode. Create fills Native step by step, and the destructor releases whatever was
 * reached, so an early failure needs no cleanup of its own. After that PollEvents drives input: it
 * keeps the gamepad map and the finger state current while it converts, and RumbleGamepad and
 * TouchEcho read that state. Video calls that fail are logged with SDL's error text and answer
 * false.
 */
#include "engine/platform/Window.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace fs {

namespace {

// Upper bound for each side, checked by both Create and SetWindowedResolution before SDL sees the
// size.
constexpr int kMaxWindowSide = 16384;

// Offered under the offscreen driver, which reports a single 1024x768 mode: the sizes a
// settings menu expects to list, so headless runs see the same menu as a desktop.
const Resolution kOffscreenModes[] = {
    {640, 480, 60},  {800, 600, 60},  {1024, 768, 60},  {1280, 720, 60},
    {1366, 768, 60}, {1600, 900, 60}, {1920, 1080, 60},
};

// Puts SDL's last error behind our own text, logs it and copies it to the caller when one was
// asked for. It must run right after the failing call, since another SDL call may replace the
// error text. The constant false lets bool functions write `return Fail(...)`.
bool Fail(std::string* error, const std::string& what)
{
    std::string line = "platform: " + what + ": " + SDL_GetError();
    if (error)
        *error = line;
    Log::Error(line);
    return false;
}

float AxisValue(Sint16 raw)
{
    // The raw range is lopsided, -32768 to 32767: the lowest value divides to about -1.00003, and
    // the clamp brings it back to -1.
    return std::clamp(raw / 32767.0f, -1.0f, 1.0f);
}

} // namespace

// Keeps the SDL types out of the header. Each handle stays null or zero until Create has obtained
// it, which is how the destructor knows what to release.
struct Window::Native
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The exact flags that were started, with or without gamepads. The destructor hands the same
    // set back, because SDL counts references per subsystem.
    Uint32 subsystems = 0;
    // Keyed by instance id, which stays with a pad while it is connected; a device index can shift
    // when others come and go. Each pad here holds exactly one open reference.
    std::unordered_map<SDL_JoystickID, SDL_GameController*> gamepads;
    // Fingers down, and when a finger last did anything (SDL ticks): see PollEvents.
    int fingersDown = 0;
    // Means nothing until fingerSeen is true: its starting 0 would otherwise look like a touch at
    // the moment SDL started.
    Uint32 lastFingerTicks = 0;
    bool fingerSeen = false;
};

namespace {

#if defined(__EMSCRIPTEN__)
// A browser also makes mouse events out of touches, with positions of its own (0, 0 under some
// browsers while the pointer is locked), which SDL cannot tell from a real mouse; turned into
// mouse motion they would swing the view whenever a thumb works the touch stick. Mouse events
// while a finger is down, or shortly after one lifts, are taken as those echoes.
constexpr Uint32 kTouchEchoMilliseconds = 1000;
#endif

} // namespace

// The order matters: driver hint, subsystems, GL attributes, window, context, then the swap
// interval, each resting on the one before. Any early return destroys `self`, whose destructor
// undoes the steps already done.
std::unique_ptr<Window> Window::Create(const WindowDesc& desc, std::string* error)
{
    if (desc.width < 1 || desc.height < 1 || desc.width > kMaxWindowSide || desc.height > kMaxWindowSide) {
        if (error)
            *error = "platform: window size out of range";
        Log::Error("platform: window size out of range");
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Window> self(new Window());
    self->native = std::make_unique<Native>();
    Native& n = *self->native;

    // SDL picks its video driver while the video subsystem starts, so the hint has to be set
    // first.
    if (desc.offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Gamepads are optional: a machine without the joystick subsystem still gets a window.
    Uint32 wanted = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
    if (SDL_InitSubSystem(wanted) != 0) {
        wanted = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
        if (SDL_InitSubSystem(wanted) != 0) {
            Fail(error, "cannot start the video subsystem");
            return nullptr;
        }
    }
    // Recorded only once a start has succeeded, so a failed one leaves 0 and the destructor quits
    // nothing.
    n.subsystems = wanted;
    // Asks which driver is really running instead of copying desc.offscreen, since the environment
    // can select the offscreen driver too.
    const char* driver = SDL_GetCurrentVideoDriver();
    self->offscreen = driver && std::strcmp(driver, "offscreen") == 0;

#if defined(__EMSCRIPTEN__)
    // WebGL2, which is OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    // SDL reads these attributes when it creates the window and the context; set later, they would
    // not affect this one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    // ALLOW_HIGHDPI is what lets the drawable size be larger than the window size; without it
    // PixelScale would stay at 1 on high-DPI screens.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (desc.fullScreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    n.window = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                desc.width, desc.height, flags);
    if (!n.window) {
        Fail(error, "cannot open the window");
        return nullptr;
    }
    n.context = SDL_GL_CreateContext(n.window);
    if (!n.context) {
        Fail(error, "cannot create an OpenGL 3.3 core context");
        return nullptr;
    }
    // The swap interval belongs to the current context, so this comes before SetVSync. A refused
    // interval is only logged; the window still opens.
    SDL_GL_MakeCurrent(n.window, n.context);
    self->SetVSync(desc.vsync);

    // Opens the pads already plugged in, so they can rumble before the first PollEvents. SDL may
    // also announce them as added; OpenGamepad then finds the id in the map and the GamepadAdded
    // event still goes out.
    if (n.subsystems & SDL_INIT_GAMECONTROLLER) {
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            self->OpenGamepad(i);
    }
    return self;
}

// Releases in the reverse order of Create: the context goes before its window, and the subsystems
// last, because the pads and the window need them running to be closed.
Window::~Window()
{
    if (!native)
        return;
    for (auto& [id, pad] : native->gamepads)
        SDL_GameControllerClose(pad);
    if (native->context)
        SDL_GL_DeleteContext(native->context);
    if (native->window)
        SDL_DestroyWindow(native->window);
    if (native->subsystems)
        SDL_QuitSubSystem(native->subsystems);
}

// Safe to repeat for the same pad: a second call returns the same id without another map entry or
// log line.
int Window::OpenGamepad(int deviceIndex)
{
    if (!SDL_IsGameController(deviceIndex))
        return -1;
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad)
        return -1;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (native->gamepads.count(id)) {
        SDL_GameControllerClose(pad); // already open: SDL counted a second reference
        return id;
    }
    native->gamepads[id] = pad;
    const char* name = SDL_GameControllerName(pad);
    Log::Info("input: gamepad " + std::to_string(id) + " connected: " + (name ? name : "unnamed pad") +
              (SDL_GameControllerHasRumble(pad) ? " (rumbles)" : ""));
    return id;
}

// The strengths are clamped to 0..1 and scaled to SDL's 16-bit range: 0.5 becomes 32767 and 1
// becomes 65535. A negative duration counts as 0, as the cast to unsigned would otherwise make it
// enormous.
bool Window::RumbleGamepad(int gamepad, float low, float high, int milliseconds)
{
    auto it = native->gamepads.find(gamepad);
    if (it == native->gamepads.end() || !SDL_GameControllerHasRumble(it->second))
        return false;
    auto strength = [](float v) { return static_cast<Uint16>(std::clamp(v, 0.0f, 1.0f) * 0xFFFF); };
    return SDL_GameControllerRumble(it->second, strength(low), strength(high),
                                    static_cast<Uint32>(std::max(0, milliseconds))) == 0;
}

bool Window::TouchEcho() const
{
#if defined(__EMSCRIPTEN__)
    // The tick difference is unsigned, so it stays right when SDL's 32-bit counter wraps. With the
    // last finger activity at 5000, a mouse event at 5900 is an echo and one at 6000 is not.
    return native->fingerSeen &&
           (native->fingersDown > 0 || SDL_GetTicks() - native->lastFingerTicks < kTouchEchoMilliseconds);
#else
    return false; // SDL marks the mouse events it makes from touches on the desktop
#endif
}

// Each SDL event becomes at most one Event. A `break` in the switch leads to the push at the
// bottom, while `continue` drops the event and goes straight to the next one, so a new case must
// pick the right one of the two.
void Window::PollEvents()
{
    events.clear();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Event out;
        switch (e.type) {
        case SDL_QUIT:
            out.type = EventType::Quit;
            // Stays set from here on; nothing in this class clears it.
            quitRequested = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                out.type = EventType::Resized;
                out.width = e.window.data1;
                out.height = e.window.data2;
                // SDL's event carries only the window size, so the pixel size is asked for now.
                // After several resizes in one poll, earlier events may therefore already show the
                // newest pixel size.
                out.drawableWidth = DrawableWidth();
                out.drawableHeight = DrawableHeight();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                out.type = EventType::FocusGained;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                out.type = EventType::FocusLost;
            } else {
                continue;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            // The key code follows the keyboard layout, not the physical position, and is the
            // value KeyName and KeyFromName work with.
            out.key = e.key.keysym.sym;
            out.repeat = e.key.repeat != 0;
            break;
        case SDL_TEXTINPUT:
            out.type = EventType::Text;
            // The text sits in a fixed array; strnlen keeps the read inside it even if no
            // terminator is found.
            out.text.assign(e.text.text, strnlen(e.text.text, sizeof e.text.text));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || TouchEcho())
                continue; // touches arrive as touch events of their own
            out.type = EventType::MouseMove;
            out.x = float(e.motion.x);
            out.y = float(e.motion.y);
            out.dx = float(e.motion.xrel);
            out.dy = float(e.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || TouchEcho())
                continue;
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
            out.button = e.button.button;
            out.x = float(e.button.x);
            out.y = float(e.button.y);
            break;
        case SDL_MOUSEWHEEL: {
            out.type = EventType::MouseWheel;
            // With "natural" scrolling SDL reports the wheel reversed and marks it as flipped.
            // Undoing that keeps positive dy meaning away from the user.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            out.dx = flip * e.wheel.preciseX;
            out.dy = flip * e.wheel.preciseY;
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            out.type = e.type == SDL_FINGERDOWN ? EventType::TouchDown
                       : e.type == SDL_FINGERUP ? EventType::TouchUp
                                                : EventType::TouchMove;
            // Held at zero or above, so a lift whose press was never seen cannot push the count
            // negative and hide the next finger that goes down.
            native->fingersDown = std::max(0, native->fingersDown + (e.type == SDL_FINGERDOWN) -
                                                  (e.type == SDL_FINGERUP));
            native->lastFingerTicks = SDL_GetTicks();
            native->fingerSeen = true;
            out.finger = static_cast<long long>(e.tfinger.fingerId);
            // SDL already gives finger positions and motion as fractions of the window, unlike the
            // mouse, which uses window coordinates.
            out.x = e.tfinger.x;
            out.y = e.tfinger.y;
            out.dx = e.tfinger.dx;
            out.dy = e.tfinger.dy;
            break;
        case SDL_CONTROLLERDEVICEADDED: {
            int id = OpenGamepad(e.cdevice.which); // SDL gives a device index here, ids later
            if (id < 0)
                continue;
            out.type = EventType::GamepadAdded;
            out.gamepad = id;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            out.type = EventType::GamepadRemoved;
            // On removal SDL gives the instance id, so it matches the map key directly. The event
            // goes out even for an id not in the map.
            out.gamepad = e.cdevice.which;
            auto it = native->gamepads.find(e.cdevice.which);
            if (it != native->gamepads.end()) {
                // The name has to be read before the close below, which invalidates the pad.
                const char* name = SDL_GameControllerName(it->second);
                Log::Info("input: gamepad " + std::to_string(it->first) +
                          " disconnected: " + (name ? name : "unnamed pad"));
                SDL_GameControllerClose(it->second);
                native->gamepads.erase(it);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            out.type = e.type == SDL_CONTROLLERBUTTONDOWN ? EventType::GamepadButtonDown
                                                          : EventType::GamepadButtonUp;
            out.gamepad = e.cbutton.which;
            out.button = e.cbutton.button;
            break;
        case SDL_CONTROLLERAXISMOTION:
            out.type = EventType::GamepadAxis;
            out.gamepad = e.caxis.which;
            out.axis = e.caxis.axis;
            out.value = AxisValue(e.caxis.value);
            break;
        default:
            continue;
        }
        // The listener gets a reference into the vector, good only during the call: a later push
        // may move the storage, and the next PollEvents clears it. A listener that keeps an event
        // must copy it.
        events.push_back(std::move(out));
        if (listener)
            listener(events.back());
    }
}

// Goes through SDL's queue so the menu's exit takes the same path as closing the window:
// QuitRequested turns true only when PollEvents reads the event.
void Window::RequestQuit()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void Window::SwapBuffers()
{
    SDL_GL_SwapWindow(native->window);
}

bool Window::SetFullScreen(bool fullScreen)
{
#if defined(__EMSCRIPTEN__)
    // In a browser the page sizes the canvas to the window and goes full screen on a tap; the
    // browser refuses both from anywhere else.
    (void)fullScreen;
    return true;
#endif
    // The flag 0 means windowed.
    if (SDL_SetWindowFullscreen(native->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        return Fail(nullptr, "cannot change full screen");
    return true;
}

// Takes the nearest mode the display offers, which need not match the request exactly. The mode is
// set on the window before full screen is entered, because plain SDL_WINDOW_FULLSCREEN switches to
// the mode stored there.
bool Window::SetFullScreenMode(const Resolution& mode)
{
#if defined(__EMSCRIPTEN__)
    // In a browser the page sizes the canvas to the window and goes full screen on a tap; the
    // browser refuses both from anywhere else.
    (void)mode;
    return true;
#endif
    SDL_DisplayMode wanted{};
    wanted.w = mode.width;
    wanted.h = mode.height;
    wanted.refresh_rate = mode.refreshRate;
    SDL_DisplayMode closest{};
    // SDL answers a negative index on failure; the first display is used then.
    int display = std::max(0, SDL_GetWindowDisplayIndex(native->window));
    if (!SDL_GetClosestDisplayMode(display, &wanted, &closest))
        return Fail(nullptr, "no display mode near " + std::to_string(mode.width) + " x " +
                                 std::to_string(mode.height));
    if (SDL_SetWindowDisplayMode(native->window, &closest) != 0)
        return Fail(nullptr, "cannot set the display mode");
    if (SDL_SetWindowFullscreen(native->window, SDL_WINDOW_FULLSCREEN) != 0)
        return Fail(nullptr, "cannot change full screen");
    return true;
}

// The desktop flag includes the plain full-screen bit, so testing for any common bit finds both
// kinds.
bool Window::IsFullScreen() const
{
    return (SDL_GetWindowFlags(native->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) !=
           0;
}

bool Window::SetWindowedResolution(int width, int height)
{
#if defined(__EMSCRIPTEN__)
    // In a browser the page sizes the canvas to the window and goes full screen on a tap; the
    // browser refuses both from anywhere else.
    (void)width, (void)height;
    return true;
#endif
    if (width < 1 || height < 1 || width > kMaxWindowSide || height > kMaxWindowSide) {
        Log::Error("platform: windowed resolution out of range");
        return false;
    }
    // Full screen is left first so that the new size applies to an ordinary window. If that fails,
    // the size is left alone.
    if (IsFullScreen() && !SetFullScreen(false))
        return false;
    SDL_SetWindowSize(native->window, width, height);
    return true;
}

std::vector<Resolution> Window::SupportedResolutions() const
{
    std::vector<Resolution> modes;
    if (offscreen) {
        modes.assign(std::begin(kOffscreenModes), std::end(kOffscreenModes));
        return modes;
    }
    int display = std::max(0, SDL_GetWindowDisplayIndex(native->window));
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        Resolution r{mode.w, mode.h, mode.refresh_rate};
        // SDL lists a mode once per pixel format, and those entries become equal once only size
        // and rate are kept.
        if (std::find(modes.begin(), modes.end(), r) == modes.end())
            modes.push_back(r);
    }
    // Ordered by width, then height, then rate, so 1920 x 1080 at 60 Hz comes before the same size
    // at 144 Hz.
    std::stable_sort(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
        if (a.width != b.width)
            return a.width < b.width;
        if (a.height != b.height)
            return a.height < b.height;
        return a.refreshRate < b.refreshRate;
    });
    // A display that lists no modes still offers its desktop mode. The result is empty only when
    // that query fails as well.
    if (modes.empty()) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0)
            modes.push_back({mode.w, mode.h, mode.refresh_rate});
    }
    return modes;
}

// `vsync` changes only when the driver accepts, so after a refusal VSync() still gives the last
// setting that took effect.
bool Window::SetVSync(bool on)
{
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) {
        // Some drivers (Xvfb, for one) keep their own swap interval; only a refused "on" matters.
        std::string line = std::string("platform: vertical sync cannot be turned ") +
                           (on ? "on: " : "off: ") + SDL_GetError();
        on ? Log::Warning(line) : Log::Info(line);
        return false;
    }
    vsync = on;
    return true;
}

int Window::Width() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(native->window, &w, &h);
    return w;
}

int Window::Height() const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(native->window, &w, &h);
    return h;
}

int Window::DrawableWidth() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(native->window, &w, &h);
    return w;
}

int Window::DrawableHeight() const
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(native->window, &w, &h);
    return h;
}

// Compares widths only. A window 1280 wide with 2560 pixels gives 2; a width of 0 gives 1,
// avoiding a division by zero.
float Window::PixelScale() const
{
    int w = Width();
    return w > 0 ? float(DrawableWidth()) / float(w) : 1.0f;
}

bool Window::SetRelativeMouse(bool on, bool raw)
{
    // Read when relative mode starts: "0" gives the mouse's own counts, "1" scales them as the
    // desktop scales the pointer.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE, raw ? "0" : "1");
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0)
        return true;
    // Only a refused "on" is reported, and only the first time, as callers may ask again and
    // again.
    if (on && !noRelativeMouseLogged_) {
        noRelativeMouseLogged_ = true;
        Log::Warning(std::string("input: no relative mouse mode here (") + SDL_GetError() +
                     "); the mouse looks by the pointer's motion");
    }
    return false;
}

void Window::SetCursorVisible(bool visible)
{
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

std::string Window::KeyName(int key)
{
    // SDL may reuse its buffer for the next name, so the returned string is a copy.
    return SDL_GetKeyName(static_cast<SDL_Keycode>(key));
}

int Window::KeyFromName(const std::string& name)
{
    SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    // 0 is also the default of Event::key, so an unknown name never matches a real key.
    return key == SDLK_UNKNOWN ? 0 : static_cast<int>(key);
}

std::string Window::PlatformDescription()
{
    // The version of the library running now, which can differ from the headers the game was built
    // with.
    SDL_version linked;
    SDL_GetVersion(&linked);
    const char* video = SDL_GetCurrentVideoDriver();
    return std::string(SDL_GetPlatform()) + ", SDL " + std::to_string(linked.major) + "." +
           std::to_string(linked.minor) + "." + std::to_string(linked.patch) +
           (video ? std::string(", video driver ") + video : std::string());
}

std::string Window::Describe() const
{
    const Uint32 flags = native && native->window ? SDL_GetWindowFlags(native->window) : 0;
    const char* video = SDL_GetCurrentVideoDriver();
    const bool offscreen = (flags & SDL_WINDOW_HIDDEN) || (video && std::strcmp(video, "offscreen") == 0);
    // Full screen is tested first and wins over offscreen; its bit is also part of the desktop
    // full-screen flag, so both kinds read "full screen".
    const char* mode = (flags & SDL_WINDOW_FULLSCREEN) ? "full screen" : offscreen ? "offscreen" : "windowed";
    return std::to_string(Width()) + "x" + std::to_string(Height()) + " (" + std::to_string(DrawableWidth()) +
           "x" + std::to_string(DrawableHeight()) + " pixels), " + mode;
}

} // namespace fs
