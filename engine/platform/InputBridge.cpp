#include "engine/platform/InputBridge.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fs {

namespace {

// Round dead zone, rescaled so the stick still reaches 1 at full deflection.
Vec2 DeadZone(Vec2 v)
{
    float length = glm::length(v);
    if (!(length > InputBridge::kStickDeadZone))
        return Vec2(0);
    float scaled = std::min(1.0f, (length - InputBridge::kStickDeadZone) / (1 - InputBridge::kStickDeadZone));
    return v * (scaled / length);
}

} // namespace

InputBridge::InputBridge(Input& input) : input_(input) {}

void InputBridge::SetWindowSize(int width, int height)
{
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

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
    if (key == Key::None || key == Key::Count)
        return;
    source[static_cast<std::size_t>(key)] = down;
    Refresh(key);
}

void InputBridge::Refresh(Key key)
{
    auto i = static_cast<std::size_t>(key);
    bool held = keyboard_[i] || mouse_[i];
    for (const auto& [id, pad] : pads_)
        held = held || pad.held[i];
    input_.SetDeviceKey(key, held);
}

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
    Key key = Key::None;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
        key = Key::Space;
        break;
    case SDL_CONTROLLER_BUTTON_B:
        key = Key::E;
        break;
    case SDL_CONTROLLER_BUTTON_X:
        key = Key::R;
        break;
    case SDL_CONTROLLER_BUTTON_Y:
        if (down)
            input_.AddWheel(1); // next weapon, as one notch of the wheel
        return;
    case SDL_CONTROLLER_BUTTON_START:
        key = Key::Escape;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        key = Key::Up;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        key = Key::Down;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        key = Key::Left;
        break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        key = Key::Right;
        break;
    default:
        return;
    }
    Set(pad.held, key, down);
}

void InputBridge::PadAxis(Pad& pad, int axis, float value)
{
    if (axis < 0 || axis >= 6 || !std::isfinite(value))
        return;
    pad.axes[axis] = std::clamp(value, -1.0f, 1.0f);
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        Key key = axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? Key::MouseLeft : Key::MouseRight;
        bool held = pad.held[static_cast<std::size_t>(key)];
        if (!held && value > kTriggerPress)
            Set(pad.held, key, true);
        else if (held && value < kTriggerRelease)
            Set(pad.held, key, false);
        return;
    }
    RefreshPadAxes();
}

void InputBridge::RefreshPadAxes()
{
    Vec2 move(0), look(0);
    for (const auto& [id, pad] : pads_) {
        move += DeadZone({pad.axes[SDL_CONTROLLER_AXIS_LEFTX], pad.axes[SDL_CONTROLLER_AXIS_LEFTY]});
        look += DeadZone({pad.axes[SDL_CONTROLLER_AXIS_RIGHTX], pad.axes[SDL_CONTROLLER_AXIS_RIGHTY]});
    }
    move = glm::clamp(move, Vec2(-1), Vec2(1));
    look = glm::clamp(look, Vec2(-1), Vec2(1));
    // The pad's y axes point down; ours point up (forward, look up).
    input_.SetDeviceAxis("Horizontal", move.x);
    input_.SetDeviceAxis("Vertical", -move.y);
    input_.SetDeviceAxis("Mouse X", look.x * kStickLookDegrees);
    input_.SetDeviceAxis("Mouse Y", -look.y * kStickLookDegrees);
}

void InputBridge::BeginFrame()
{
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
        for (std::size_t i = 0; i < kKeys; ++i) {
            if (keyboard_[i] || mouse_[i]) {
                keyboard_[i] = mouse_[i] = false;
                Refresh(static_cast<Key>(i));
            }
        }
        break;
    case EventType::KeyDown:
    case EventType::KeyUp:
        Set(keyboard_, KeyFromCode(e.key), e.type == EventType::KeyDown);
        input_.NoteKeyboardOrMouseUsed();
        break;
    case EventType::MouseMove:
        input_.SetMousePosition({e.x, e.y});
        input_.AddPointerDelta({e.dx, e.dy});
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
        Vec2 position(e.x * float(width_), e.y * float(height_));
        if (!std::isfinite(position.x) || !std::isfinite(position.y))
            break;
        auto it = fingers_.find(e.finger);
        if (it == fingers_.end()) {
            if (e.type != EventType::TouchDown || int(fingers_.size()) >= kMaxTouches)
                break;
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
        f.delta += position - f.position;
        f.position = position;
        if (e.type == EventType::TouchUp) {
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
            std::array<bool, kKeys> held = it->second.held;
            pads_.erase(it);
            for (std::size_t i = 0; i < kKeys; ++i)
                if (held[i])
                    Refresh(static_cast<Key>(i));
            RefreshPadAxes();
        }
        break;
    case EventType::GamepadButtonDown:
    case EventType::GamepadButtonUp:
        if (Pad* pad = PadOf(e.gamepad)) {
            PadButton(*pad, e.button, e.type == EventType::GamepadButtonDown);
            input_.NoteKeyboardOrMouseUsed();
        }
        break;
    case EventType::GamepadAxis:
        if (Pad* pad = PadOf(e.gamepad))
            PadAxis(*pad, e.axis, e.value);
        break;
    default:
        break;
    }
}

} // namespace fs
