#pragma once
// A gamepad for tests: a virtual joystick of SDL's, mapped as a game controller in SDL's own
// button and axis order, plugged in and pulled out at will. Needs SDL's game-controller layer
// running (a Window made). The triggers are mapped on the axes' upper half, so a fresh pad
// rests with them released.

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

namespace fs::test {

class VirtualPad
{
public:
    /// Plugs the pad in. With `motors` it rumbles, and its last request is kept in low/high.
    explicit VirtualPad(bool motors = false, const char* name = "Test Pad")
    {
        // The offscreen window never has the focus, and SDL drops pad input without it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        desc.userdata = this;
        if (motors)
            desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
                auto* pad = static_cast<VirtualPad*>(self);
                pad->low = low;
                pad->high = high;
                ++pad->rumbles;
                return 0;
            };
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return;
        char guid[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
        const std::string mapping = std::string(guid) + "," + name +
                                    ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                                    "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,"
                                    "dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,"
                                    "righty:a3,lefttrigger:+a4,righttrigger:+a5,";
        SDL_GameControllerAddMapping(mapping.c_str());
        joystick_ = SDL_JoystickOpen(index);
        if (joystick_)
            id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Plugged() const { return joystick_ != nullptr; }
    /// The instance id the window's events give.
    int Id() const { return id_; }
    /// An axis in SDL's controller order, -1..1 (sticks: down and right positive; triggers 0..1).
    void Axis(int axis, float value)
    {
        if (joystick_)
            SDL_JoystickSetVirtualAxis(joystick_, axis,
                                       static_cast<Sint16>(std::clamp(value, -1.0f, 1.0f) * 32767));
    }
    void Button(int button, bool down)
    {
        if (joystick_)
            SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
    }
    /// Pulls the pad out (the window hears of it at its next PollEvents).
    void Unplug()
    {
        if (!joystick_)
            return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // Device indices move as pads come and go: find ours by its id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_)
                SDL_JoystickDetachVirtual(i);
    }

    Uint16 low = 0, high = 0;
    int rumbles = 0;

private:
    SDL_Joystick* joystick_ = nullptr;
    int id_ = -1;
};

} // namespace fs::test
