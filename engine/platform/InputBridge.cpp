/*
 * Turns window events into state for the input layer: held keys, pointer, sticks and touches. Each
 * keyboard, mouse or pad event changes its own device's array, and Refresh then combines all the
 * devices into the one state the input layer sees for that key. Touches instead gather in fingers_
 * between BeginFrame, which ages them, and EndFrame, which hands them over, so Handle has to run
 * between those two calls. activePad_ and padInUse_ follow which pad was played with last.
 */
#include "engine/platform/InputBridge.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fs {

InputBridge::InputBridge(Input& input) : input_(input) {}

void InputBridge::SetWindowSize(int width, int height)
{
    // At least 1, so a window reported with no size still gives touch positions a positive scale.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

// The three ranges are mapped by offset, so 'c' becomes Key::A + 2; this needs the Key enumerators
// for letters, digits and F1 to F12 to stand in the same unbroken order as SDL's codes. Keypad
// Enter, plus and minus share the main keys' values.
Key InputBridge::KeyFromCode(int keyCode)
{
    if (keyCode >= SDLK_a && keyCode <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (keyCode - SDLK_a));
    if (keyCode >= SDLK_0 && keyCode <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + (keyCode - SDLK_0));
    if (keyCode >= SDLK_F1 && keyCode <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (keyCode - SDLK_F1));
    switch (keyCode) {
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_LSHIFT:
        return Key::LeftShift;
    case SDLK_RSHIFT:
        return Key::RightShift;
    case SDLK_LCTRL:
        return Key::LeftControl;
    case SDLK_RCTRL:
        return Key::RightControl;
    case SDLK_LALT:
        return Key::LeftAlt;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        return Key::Minus;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
        return Key::Equals;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    default:
        return Key::None;
    }
}

void InputBridge::Set(std::array<bool, kKeys>& source, Key key, bool down)
{
    // Key::None stands for an unmapped key or button, and Key::Count would index one past the end
    // of the array.
    if (key == Key::None || key == Key::Count)
        return;
    source[static_cast<std::size_t>(key)] = down;
    Refresh(key);
}

// A key is down while any source holds it. Recomputing from all the sources, rather than passing
// on the last event, keeps Space down when one of two devices lets go.
void InputBridge::Refresh(Key key)
{
    auto i = static_cast<std::size_t>(key);
    bool held = keyboard_[i] || mouse_[i];
    for (const auto& [id, pad] : pads_)
        held = held || pad.held[i];
    input_.SetDeviceKey(key, held);
}

// Finds the pad or makes room for it, so a pad whose first event is a button press works without a
// GamepadAdded before it. Returns null for a new pad once kMaxGamepads are known. Map entries do
// not move, so the pointer holds until that pad is erased.
InputBridge::Pad* InputBridge::PadOf(int gamepad)
{
    if (auto it = pads_.find(gamepad); it != pads_.end())
        return &it->second;
    if (pads_.size() >= kMaxGamepads)
        return nullptr;
    return &pads_[gamepad];
}

void InputBridge::PadButton(Pad& pad, int button, bool down)
{
    // SDL's controller buttons, in its order; the guide button belongs to the system.
    static const Key keys[] = {Key::PadA,
                               Key::PadB,
                               Key::PadX,
                               Key::PadY,
                               Key::PadBack,
                               Key::None,
                               Key::PadStart,
                               Key::PadLeftStick,
                               Key::PadRightStick,
                               Key::PadLeftShoulder,
                               Key::PadRightShoulder,
                               Key::PadUp,
                               Key::PadDown,
                               Key::PadLeft,
                               Key::PadRight};
    // The table is indexed by SDL's button number, 0 to 14, so this stops the build if the
    // numbering shifts. Button 5 gives Key::None, which Set ignores.
    static_assert(SDL_CONTROLLER_BUTTON_DPAD_RIGHT == 14 && SDL_CONTROLLER_BUTTON_START == 6);
    if (button < 0 || button >= int(std::size(keys)))
        return;
    Set(pad.held, keys[button], down);
}

void InputBridge::PadAxis(int id, Pad& pad, int axis, float value)
{
    // NaN would pass through clamp unchanged and stay in the stored axes, so it is dropped here.
    if (axis < 0 || axis >= 6 || !std::isfinite(value))
        return;
    pad.axes[axis] = std::clamp(value, -1.0f, 1.0f);
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        Key key = axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? Key::PadRightTrigger : Key::PadLeftTrigger;
        bool held = pad.held[static_cast<std::size_t>(key)];
        // Two thresholds keep a trigger resting near one value from flickering: 0.6 presses it,
        // 0.4 leaves it held, 0.29 lets it go. Exactly 0.5 does not press.
        if (!held && value > kTriggerPress) {
            Set(pad.held, key, true);
            UsePad(id);
        } else if (held && value < kTriggerRelease) {
            Set(pad.held, key, false);
        }
        return;
    }
    // The pad's y axes point down; ours point up (forward, look up).
    const Vec2 left(pad.axes[SDL_CONTROLLER_AXIS_LEFTX], -pad.axes[SDL_CONTROLLER_AXIS_LEFTY]);
    // An event carries one axis, so both sticks are rebuilt from the stored axes each time.
    const Vec2 right(pad.axes[SDL_CONTROLLER_AXIS_RIGHTX], -pad.axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    input_.SetPadSticks(id, left, right);
    // The raw sticks have already gone to the input layer; the dead zone here only decides whether
    // the pad counts as played with, so slight drift does not claim it.
    const float zone = input_.Gamepad().deadZone;
    if (StickDeadZone(left, zone) != Vec2(0) || StickDeadZone(right, zone) != Vec2(0))
        UsePad(id);
}

void InputBridge::UsePad(int id)
{
    activePad_ = id;
    padInUse_ = true;
    input_.NoteKeyboardOrMouseUsed();
}

// The pad may have been removed since its last use, so its id is looked up again before it is
// returned.
int InputBridge::PadInUse() const
{
    return padInUse_ && pads_.count(activePad_) ? activePad_ : -1;
}

void InputBridge::BeginFrame()
{
    // Ended touches were handed over by the last EndFrame and go now. A finger with liftNextFrame
    // was reported as Began last frame, so it becomes Ended now and is erased one BeginFrame
    // later.
    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        if (f.phase == TouchPhase::Ended) {
            it = fingers_.erase(it);
            continue;
        }
        f.delta = Vec2(0);
        f.phase = f.liftNextFrame ? TouchPhase::Ended : TouchPhase::Stationary;
        f.liftNextFrame = false;
        ++it;
    }
}

void InputBridge::EndFrame()
{
    std::vector<Touch> touches;
    touches.reserve(fingers_.size());
    for (const auto& [finger, f] : fingers_)
        touches.push_back({f.id, f.position, f.delta, f.phase});
    // The map is ordered by the window's finger number, so sort by our small ids to give a steady
    // order.
    std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.id < b.id; });
    input_.SetTouches(std::move(touches));
}

void InputBridge::Handle(const Event& e)
{
    switch (e.type) {
    case EventType::Resized:
        SetWindowSize(e.width, e.height);
        break;
    case EventType::FocusLost:
        // Unfocused, SDL drops what the pads do too, so a button let go meanwhile would stick.
        for (auto& [id, pad] : pads_) {
            pad.held.fill(false);
            std::fill(std::begin(pad.axes), std::end(pad.axes), 0.0f);
            input_.SetPadSticks(id, Vec2(0), Vec2(0));
        }
        // The pads are cleared first because Refresh reads them; after that, one pass over the
        // keys releases everything.
        for (std::size_t i = 0; i < kKeys; ++i) {
            keyboard_[i] = mouse_[i] = false;
            Refresh(static_cast<Key>(i));
        }
        break;
    case EventType::KeyDown:
    case EventType::KeyUp:
        Set(keyboard_, KeyFromCode(e.key), e.type == EventType::KeyDown);
        input_.NoteKeyboardOrMouseUsed();
        padInUse_ = false;
        break;
    case EventType::MouseMove:
        input_.SetMousePosition({e.x, e.y});
        input_.AddPointerDelta({e.dx, e.dy});
        // Motion tells the input layer the mouse is in use but leaves padInUse_ alone; a key or
        // mouse button event clears it.
        if (e.dx != 0 || e.dy != 0)
            input_.NoteKeyboardOrMouseUsed();
        break;
    case EventType::MouseButtonDown:
    case EventType::MouseButtonUp: {
        Key key = e.button == int(MouseButton::Left)     ? Key::MouseLeft
                  : e.button == int(MouseButton::Right)  ? Key::MouseRight
                  : e.button == int(MouseButton::Middle) ? Key::MouseMiddle
                                                         : Key::None;
        input_.SetMousePosition({e.x, e.y});
        Set(mouse_, key, e.type == EventType::MouseButtonDown);
        input_.NoteKeyboardOrMouseUsed();
        padInUse_ = false;
        break;
    }
    case EventType::MouseWheel:
        if (std::isfinite(e.dy))
            input_.AddWheel(e.dy);
        input_.NoteKeyboardOrMouseUsed();
        break;
    case EventType::TouchDown:
    case EventType::TouchMove:
    case EventType::TouchUp: {
        // Touches arrive as fractions of the window: at 1280 by 720, (0.5, 0.25) becomes (640,
        // 180).
        Vec2 position(e.x * float(width_), e.y * float(height_));
        if (!std::isfinite(position.x) || !std::isfinite(position.y))
            break;
        auto it = fingers_.find(e.finger);
        if (it == fingers_.end()) {
            // Only a TouchDown starts a finger, so later moves and lifts of one that was turned
            // away are ignored too.
            if (e.type != EventType::TouchDown || int(fingers_.size()) >= kMaxTouches)
                break;
            // Lowest free id: with 0 and 2 taken, the new finger gets 1. Ended fingers keep theirs
            // until the next BeginFrame.
            int id = 0;
            while (std::any_of(fingers_.begin(), fingers_.end(),
                               [&](const auto& f) { return f.second.id == id; }))
                ++id;
            Finger f;
            f.id = id;
            f.position = position;
            fingers_[e.finger] = f;
            break;
        }
        Finger& f = it->second;
        // Adds up over the frame: moves from 100 to 110 to 125 give 25.
        f.delta += position - f.position;
        f.position = position;
        if (e.type == EventType::TouchUp) {
            // Going straight to Ended would hide the Began phase from this frame, so the lift
            // waits for BeginFrame.
            if (f.phase == TouchPhase::Began)
                f.liftNextFrame = true;
            else
                f.phase = TouchPhase::Ended;
        } else if (f.phase != TouchPhase::Began) {
            f.phase = TouchPhase::Moved;
        }
        break;
    }
    case EventType::GamepadAdded:
        PadOf(e.gamepad);
        break;
    case EventType::GamepadRemoved:
        if (auto it = pads_.find(e.gamepad); it != pads_.end()) {
            // Refresh must no longer see this pad, so it is erased first, and the copy tells which
            // keys need recomputing. A key another device still holds stays down.
            std::array<bool, kKeys> held = it->second.held;
            pads_.erase(it);
            for (std::size_t i = 0; i < kKeys; ++i)
                if (held[i])
                    Refresh(static_cast<Key>(i));
            input_.RemovePad(e.gamepad);
        }
        break;
    case EventType::GamepadButtonDown:
    case EventType::GamepadButtonUp:
        if (Pad* pad = PadOf(e.gamepad)) {
            PadButton(*pad, e.button, e.type == EventType::GamepadButtonDown);
            // Letting go of a button does not make a pad the one in use.
            if (e.type == EventType::GamepadButtonDown)
                UsePad(e.gamepad);
        }
        break;
    case EventType::GamepadAxis:
        if (Pad* pad = PadOf(e.gamepad))
            PadAxis(e.gamepad, *pad, e.axis, e.value);
        break;
    default:
        break;
    }
}

} // namespace fs
