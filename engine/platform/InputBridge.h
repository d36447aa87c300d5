#pragma once
/// Feeds the window's events (Window.h) to the engine's input layer (engine/core/Input.h):
/// keys by our Key names, mouse buttons, the wheel, pointer motion and position, touches, and
/// gamepads.
///
///     InputBridge bridge(engine.GetInput());
///     window->SetEventListener([&](const Event& e) { bridge.Handle(e); });
///     engine.pollInput = [&](Engine&) { bridge.BeginFrame(); window->PollEvents(); bridge.EndFrame(); };
///
/// Gamepads: the left stick gives "Horizontal" and "Vertical" (pushed up = +1); the right stick
/// looks, as "Mouse X" and "Mouse Y" in degrees per frame (kStickLookDegrees at full
/// deflection, up = +); south button Space (jump), east E (interact), west R (reload), north
/// the next weapon (one wheel notch up), start Escape (pause), right trigger MouseLeft (fire),
/// left trigger MouseRight (aim), the d-pad the arrow keys (menus). Sticks have a round dead
/// zone; triggers press past kTriggerPress and let go below kTriggerRelease.
///
/// A key held through two devices (Space and the south button) stays held until both let go.
/// Losing the window's focus lets go of every keyboard key and mouse button, so none sticks.
/// Keyboard, mouse and gamepad use all tell the input layer that touch is not in use.
///
/// Touches: positions in window coordinates (pixels from the top-left), ids are small numbers
/// (the lowest free one for a new finger). A finger that goes down and up within one frame is
/// reported Began in that frame and Ended in the next, so no tap is lost. At most kMaxTouches
/// fingers are followed (and kMaxGamepads pads); more are ignored.

#include "engine/core/Input.h"
#include "engine/platform/Window.h"

#include <array>
#include <map>

namespace fs {

class InputBridge
{
public:
    static constexpr float kStickDeadZone = 0.2f;
    static constexpr float kStickLookDegrees = 3.0f;
    static constexpr float kTriggerPress = 0.5f;
    static constexpr float kTriggerRelease = 0.3f;
    static constexpr int kMaxTouches = 10;
    static constexpr std::size_t kMaxGamepads = 8;

    /// `input` must outlive the bridge.
    explicit InputBridge(Input& input);

    /// The window's size in screen coordinates (touches arrive in fractions of it). Resized
    /// events update it too.
    void SetWindowSize(int width, int height);

    /// Before the window's events of a frame: touches move on (ended ones go, the rest stand).
    void BeginFrame();
    /// One event.
    void Handle(const Event& event);
    /// After the events of a frame: hands the touches to the input layer.
    void EndFrame();

    /// Our key for a window key code (Event::key); Key::None when we have no such key.
    static Key KeyFromCode(int keyCode);

private:
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    struct Pad
    {
        std::array<bool, kKeys> held{};
        float axes[6] = {};
    };
    struct Finger
    {
        int id = 0;
        Vec2 position{0};
        Vec2 delta{0};
        TouchPhase phase = TouchPhase::Began;
        bool liftNextFrame = false;
    };

    Pad* PadOf(int gamepad);
    void Set(std::array<bool, kKeys>& source, Key key, bool down);
    void Refresh(Key key);
    void PadButton(Pad& pad, int button, bool down);
    void PadAxis(Pad& pad, int axis, float value);
    void RefreshPadAxes();

    Input& input_;
    int width_ = 1280;
    int height_ = 720;
    std::array<bool, kKeys> keyboard_{};
    std::array<bool, kKeys> mouse_{};
    std::map<int, Pad> pads_;
    std::map<long long, Finger> fingers_;
};

} // namespace fs
