#pragma once
/// Feeds the window's events (Window.h) to the engine's input layer (engine/core/Input.h):
/// keys by our Key names, mouse buttons, the wheel, pointer motion and position, touches, and
/// gamepads.
///
///     InputBridge bridge(engine.GetInput());
///     window->SetEventListener([&](const Event& e) { bridge.Handle(e); });
///     engine.pollInput = [&](Engine&) { bridge.BeginFrame(); window->PollEvents(); bridge.EndFrame(); };
///
/// Gamepads: buttons hold the input layer's pad controls (Key::PadA...; the bindings say what
/// they do), the triggers hold PadLeftTrigger/PadRightTrigger past kTriggerPress and let go
/// below kTriggerRelease, and the sticks go to the input layer as they stand (it applies the
/// dead zone and the look curve). Any number of pads up to kMaxGamepads count together.
/// PadInUse() is the pad played with last, for rumble: none once the keyboard or mouse is used.
///
/// A key held through two devices (Space and the south button) stays held until both let go.
/// Losing the window's focus lets go of every key, mouse button and pad control and centres the
/// sticks, so none sticks.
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

    /// The instance id of the pad pressed or pushed last, while it is connected and nothing has
    /// been typed or clicked since; -1 otherwise.
    int PadInUse() const;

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
    void PadAxis(int id, Pad& pad, int axis, float value);
    void UsePad(int id);

    Input& input_;
    int width_ = 1280;
    int height_ = 720;
    std::array<bool, kKeys> keyboard_{};
    std::array<bool, kKeys> mouse_{};
    std::map<int, Pad> pads_;
    int activePad_ = -1;
    bool padInUse_ = false;
    std::map<long long, Finger> fingers_;
};

} // namespace fs
