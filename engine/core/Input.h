#pragma once
/// The input layer: keys and buttons held or gone down this frame, named axes and buttons,
/// the pointer, touches, and the cursor.
///
/// Sources feed it (the platform's keyboard, mouse and gamepad; on-screen touch controls;
/// recorded input) and once a frame NewFrame() turns what they hold into this frame's state.
/// Axes: "Horizontal" and "Vertical" (keys, the left stick; -1..1), "Mouse X" and "Mouse Y"
/// (degrees: pointer motion x sensitivity, plus the right stick's turn; up is positive), "Mouse
/// ScrollWheel" (notches x 0.1; "NextWeapon" and "PreviousWeapon" going down add one notch up or
/// down). Buttons (each a list of keys, mouse buttons and gamepad controls, see Defaults()):
/// "Fire1", "Fire2", "Jump", "Run", "Interact", "Reload", "NextWeapon", "PreviousWeapon", "Pause",
/// "Submit", "Cancel", and the keys for everyone: "Restart" (F5, the level starts over),
/// "Screenshot" (F12, and a gamepad's Back and Start pressed together) and "FullScreen" (F11;
/// Alt+Enter too).
///
/// The gamepad's screenshot chord: Back and Start held together are "Screenshot" going down and
/// nothing else (not what Back and Start are bound to, the automap and the pause by default). So
/// that either may come first, a lone Back or Start is kept from everything until it is let go
/// (then it counts as pressed on that frame, for one frame) or until it has been held
/// Input::kChordWait (then it counts as pressed from there on). Every other control, Escape and
/// Tab among them, counts on the frame it goes down.

#include "engine/core/GamepadLook.h"
#include "engine/core/JsonFwd.h"
#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs {

class JsonDocument;

enum class Key : std::uint8_t
{
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Space,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    Escape,
    Enter,
    Tab,
    Backspace,
    Minus,  ///< also the keypad's minus
    Equals, ///< the key with + on it, also the keypad's plus
    Up,
    Down,
    Left,
    Right,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    MouseLeft,
    MouseRight,
    MouseMiddle,
    // A gamepad's controls, by their place on the pad (SDL's game-controller layout, Xbox names):
    // A is the bottom face button, B the right one, X the left one, Y the top one.
    PadA,
    PadB,
    PadX,
    PadY,
    PadBack,
    PadStart,
    PadLeftStick,
    PadRightStick,
    PadLeftShoulder,
    PadRightShoulder,
    PadUp,
    PadDown,
    PadLeft,
    PadRight,
    PadLeftTrigger,
    PadRightTrigger,
    Count
};

/// The control's name in bindings and input files: "A".."Z", "0".."9", "Space", "LeftShift",
/// "Escape", "Enter", "Tab", "Up", "Down", "Left", "Right", "MouseLeft", "MouseRight",
/// "MouseMiddle", "F1".."F12", and the gamepad's "PadA", "PadB", "PadX", "PadY", "PadBack",
/// "PadStart", "PadLeftStick", "PadRightStick", "PadLeftShoulder", "PadRightShoulder", "PadUp",
/// "PadDown", "PadLeft", "PadRight", "PadLeftTrigger", "PadRightTrigger".
const char* KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);
/// True for the gamepad's controls (PadA..PadRightTrigger).
bool IsPadKey(Key key);

enum class TouchPhase
{
    Began,
    Moved,
    Stationary,
    Ended
};

struct Touch
{
    int id = 0;
    /// Pixels from the top-left of the window.
    Vec2 position{0};
    Vec2 delta{0};
    TouchPhase phase = TouchPhase::Began;
};

/// Recorded or hand-written input, frame by frame:
/// {"frames": [{"from": 0, "to": 59, "hold": ["W", "LeftShift"], "axes": {"Mouse X": 1.5}},
///             {"at": 60, "press": ["E"]}]}
/// `hold` keeps controls held over an inclusive range, `press` holds them for one frame,
/// `axes` sets axis values over the range. Frame 0 is the first frame of the run.
class InputScript
{
public:
    struct Frame
    {
        std::vector<Key> held;
        std::map<std::string, float> axes;
    };

    /// Frame numbers go up to this (about 19 days at 60 frames a second).
    static constexpr std::uint64_t kMaxFrame = 100'000'000;
    /// Axis values lie within -kMaxAxis..kMaxAxis.
    static constexpr double kMaxAxis = 1000;
    /// Script files are at most this large (a recording merges runs of identical frames).
    static constexpr std::size_t kMaxFileBytes = 16u << 20;

    /// Reads a script; false with a message naming the entry (and with `doc`, its line) when it is
    /// malformed: unknown keys, controls or axes, frame numbers past kMaxFrame, axis values past
    /// kMaxAxis.
    bool Parse(const Json& root, std::string* error, const JsonDocument* doc = nullptr);
    /// Errors read "path: line N: frames[3].hold: unknown control \"Q1\"".
    bool LoadFile(const std::string& path, std::string* error);
    /// What the script holds at `frame` (empty past its end). Asked frame after frame, each call
    /// costs only what is held at that frame; asking for an earlier frame starts over.
    Frame At(std::uint64_t frame) const;
    std::uint64_t LastFrame() const { return last_; }

private:
    struct Entry
    {
        std::uint64_t from = 0, to = 0;
        std::vector<Key> keys;
        std::map<std::string, float> axes;
        std::size_t order = 0; ///< place in the file: later entries win where they overlap
    };
    void Rewind() const;

    std::vector<Entry> entries_; ///< by first frame
    std::uint64_t last_ = 0;
    // Playback: the next entry to begin, the entries holding now (in file order), the frame asked.
    mutable std::size_t next_ = 0;
    mutable std::vector<std::size_t> active_;
    mutable std::uint64_t at_ = 0;
};

/// Writes what was held frame by frame in the script form above, merging runs of identical frames.
class InputRecorder
{
public:
    void Record(std::uint64_t frame, const std::vector<Key>& held, const std::map<std::string, float>& axes);
    Json ToJson() const;
    bool Save(const std::string& path, std::string* error) const;

private:
    struct Run
    {
        std::uint64_t from = 0, to = 0;
        std::vector<Key> held;
        std::map<std::string, float> axes;
    };
    std::vector<Run> runs_;
};

struct InputBindings
{
    struct Axis
    {
        std::vector<Key> positive;
        std::vector<Key> negative;
    };
    std::map<std::string, Axis> axes;
    std::map<std::string, std::vector<Key>> buttons;
    static constexpr double kMaxMouseSensitivity = 100;
    static constexpr double kMaxWheelScale = 100;
    /// Degrees of turn per pixel of pointer motion, 0..kMaxMouseSensitivity.
    float mouseSensitivity = 0.15f;
    bool invertY = false;
    /// Axis value per wheel notch, -kMaxWheelScale..kMaxWheelScale.
    float wheelScale = 0.1f;

    /// The shape of the file the game writes ("version": 2). A file without "version" is read as
    /// hand-written overrides; any other version is refused.
    static constexpr int kFileVersion = 2;

    static InputBindings Defaults();
    /// Reads bindings over the defaults; false with a message when malformed (defaults kept).
    bool Parse(const Json& root, std::string* error);
    /// Every binding and the mouse block, with "version": kFileVersion; Parse reads it back whole.
    Json ToJson() const;
};

/// How the mouse turns the view: the player's choices, on top of the bindings' "mouse" block.
struct MouseLook
{
    static constexpr float kMinSensitivity = 0.1f;
    static constexpr float kMaxSensitivity = 10;
    /// Multiplies the bindings' degrees per pixel, kMinSensitivity..kMaxSensitivity.
    float sensitivity = 1;
    /// Moving the mouse forward looks down (flips the bindings' invertY).
    bool invertY = false;
    /// Each frame's motion is averaged with the frame before's (steadier, a frame behind).
    bool smoothing = false;
    /// Motion straight from the mouse, without the desktop's pointer speed and acceleration,
    /// where the platform offers relative mouse mode (the platform applies it).
    bool raw = true;

    /// Out-of-range or non-finite sensitivities brought into range (1 when not a number).
    MouseLook Clamped() const;
};

class Input
{
public:
    /// What one press of "NextWeapon" or "PreviousWeapon" adds to "Mouse ScrollWheel".
    static constexpr float kButtonNotch = 0.1f;
    /// Seconds of real time a lone Back or Start waits for the other to make the screenshot chord.
    static constexpr float kChordWait = 0.25f;

    Input();

    // ---- this frame's state ----
    bool GetKey(Key key) const { return held_[Index(key)]; }
    bool GetKeyDown(Key key) const { return held_[Index(key)] && !previous_[Index(key)]; }
    bool GetKeyUp(Key key) const { return !held_[Index(key)] && previous_[Index(key)]; }
    /// 0 left, 1 right, 2 middle.
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    float GetAxis(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    Vec2 MousePosition() const { return mousePosition_; }
    const std::vector<Touch>& Touches() const { return touches_; }
    /// The pads' left sticks together this frame, after the dead zone (up and right positive;
    /// menus move their focus with it). Zero while a script plays.
    Vec2 PadMove() const { return padMove_; }
    /// True when a touch was seen more recently than the keyboard or mouse.
    bool TouchMode() const { return touchMode_; }

    /// Takes this frame's presses of `button`'s controls: later readers this frame see them as
    /// held, not as gone down (one press, one use, where a control serves two buttons).
    void Consume(std::string_view button);

    /// Every control held this frame (for recording and dumps).
    std::vector<Key> HeldKeys() const;

    // ---- cursor ----
    void SetCursorVisible(bool visible);
    bool CursorVisible() const { return cursorVisible_; }
    void SetCursorLocked(bool locked);
    bool CursorLocked() const { return cursorLocked_; }
    /// Told whenever visibility or lock changes (the platform applies it).
    std::function<void(bool visible, bool locked)> onCursorChanged;

    // ---- sources ----
    /// Keyboard, mouse and gamepad as the platform sees them.
    void SetDeviceKey(Key key, bool down);
    void AddPointerDelta(Vec2 pixels) { pointerDelta_ += pixels; }
    void AddWheel(float notches) { wheel_ += notches; }
    void SetMousePosition(Vec2 pixels) { mousePosition_ = pixels; }
    /// A stick's value for an axis (-1..1), kept until changed.
    void SetDeviceAxis(const std::string& axis, float value);
    /// Gamepad `pad`'s sticks as they stand (each axis -1..1, up and right positive), kept until
    /// changed; several pads add up. The dead zone and look curve are applied here.
    void SetPadSticks(int pad, Vec2 left, Vec2 right);
    /// The pad went: its sticks stop counting.
    void RemovePad(int pad);

    // ---- gamepad feel and rumble ----
    void SetGamepadOptions(const GamepadOptions& options) { gamepad_ = options.Clamped(); }
    const GamepadOptions& Gamepad() const { return gamepad_; }
    /// Asks the pad in use to rumble: low- and high-frequency motors 0..1 for `seconds` (a new
    /// request replaces one still running). Nothing happens when rumble is turned off.
    void Rumble(float low, float high, float seconds);
    /// Told every rumble asked for while rumble is on (the platform passes it to the pad).
    std::function<void(float low, float high, float seconds)> onRumble;
    void SetTouches(std::vector<Touch> touches);
    void NoteKeyboardOrMouseUsed() { touchMode_ = false; }

    /// On-screen controls: keys they hold and axis values they give, kept until changed.
    void SetVirtualKey(Key key, bool held);
    void SetVirtualAxis(const std::string& axis, float value);
    /// Look deltas from a touch area, added to the pointer axes this frame (degrees).
    void AddVirtualLook(Vec2 degrees) { virtualLook_ += degrees; }

    /// Plays a script back: while set, device input is ignored.
    void SetScript(std::shared_ptr<const InputScript> script) { script_ = std::move(script); }
    bool HasScript() const { return script_ != nullptr; }
    /// Records every frame's state into `recorder` (not owned; null to stop).
    void SetRecorder(InputRecorder* recorder) { recorder_ = recorder; }

    void SetBindings(InputBindings bindings) { bindings_ = std::move(bindings); }
    const InputBindings& Bindings() const { return bindings_; }
    /// The bindings the game ships with (what "Reset to defaults" goes back to).
    void SetDefaultBindings(InputBindings bindings) { defaults_ = std::move(bindings); }
    const InputBindings& DefaultBindings() const { return defaults_; }

    void SetMouseLook(const MouseLook& look) { mouseLook_ = look.Clamped(); }
    const MouseLook& GetMouseLook() const { return mouseLook_; }

    // ---- listening for the next control (rebinding) ----
    /// From the next frame on, the first control that goes down and that `accept` takes (all
    /// when empty) is kept for TakeHeard() and hidden from everything else (GetKey, buttons,
    /// axes) until it is let go. Controls already held are not heard. Works under scripts too.
    void Listen(std::function<bool(Key)> accept = {});
    void StopListening() { listening_ = false; }
    bool Listening() const { return listening_; }
    /// The control heard since Listen(), once; none while still listening.
    std::optional<Key> TakeHeard();

    /// Turns what the sources hold into frame `frame`'s state, `realSeconds` (>= 0) after the
    /// previous one (the right stick turns by time). Called by the engine at step 1.
    void NewFrame(std::uint64_t frame, float realSeconds = 0);

    /// Tests: hold or release a control directly (as a device would).
    void Hold(Key key) { SetDeviceKey(key, true); }
    void Release(Key key) { SetDeviceKey(key, false); }
    void ReleaseAll();

private:
    static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
    float KeyAxis(const InputBindings::Axis& a) const;
    /// Listening: takes the control that went down, and hides the one heard while it is held.
    void HideHeard();
    /// Turns Back and Start held together into the screenshot chord (see the top of this file).
    void SplitChord(float realSeconds);

    struct PadSticks
    {
        Vec2 left{0}, right{0};
    };
    /// Where one of the chord's buttons stands.
    enum class ChordPress : std::uint8_t
    {
        Up,
        Waiting, ///< down alone, kept back while the other may still join it
        Alone,   ///< counted as a press of its own
        InChord  ///< part of a chord: kept back until let go
    };

    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    std::array<bool, kKeys> device_{};
    std::array<bool, kKeys> virtual_{};
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> previous_{};
    std::map<std::string, float> deviceAxes_;
    std::map<std::string, float> virtualAxes_;
    std::map<std::string, float> axes_;
    std::map<std::string, float> scriptAxes_;
    std::map<int, PadSticks> pads_;
    Vec2 padMove_{0};
    GamepadOptions gamepad_;
    GamepadLook look_;
    Vec2 pointerDelta_{0};
    Vec2 virtualLook_{0};
    float wheel_ = 0;
    Vec2 mousePosition_{0};
    std::vector<Touch> touches_;
    bool touchMode_ = false;
    bool cursorVisible_ = true;
    bool cursorLocked_ = false;
    std::array<bool, kKeys> unhidden_{}; ///< held_ before HideHeard (what a recording keeps)
    std::array<bool, kKeys> hidden_{};
    std::array<ChordPress, 2> chordPress_{}; ///< Back, Start
    std::array<float, 2> chordWaited_{};     ///< seconds each has waited
    bool chordHeld_ = false;                 ///< both were held last frame
    bool chordDown_ = false;                 ///< the chord was made this frame
    bool listening_ = false;
    std::function<bool(Key)> accept_;
    std::optional<Key> heard_;
    MouseLook mouseLook_;
    Vec2 lastPointer_{0}; ///< last frame's pointer motion, for smoothing
    InputBindings bindings_;
    InputBindings defaults_;
    std::shared_ptr<const InputScript> script_;
    InputRecorder* recorder_ = nullptr;
};

} // namespace fs
