#pragma once
// A screen opened over a menu (the settings, a page of them): Escape or "Cancel" (a gamepad's B) closes it
// as its Back button does (only the innermost one open: a page placed inside the settings screen
// closes, the settings screen stays), and when what holds it goes (the pause screen, as the game resumes) it
// closes too, so it is not still open when that comes back. Closing gives the keyboard focus back
// to the button that opened it, so a player using keys or a pad carries on where they were.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <cstdint>

class ClosableScreen : public fs::Component
{
public:
    /// The button that opens this screen; it takes the focus when the screen closes. None: the
    /// focus goes where the menu puts it (its first button).
    fs::Ref<fs::GameObject> returnFocusTo;

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    static void Describe(fs::TypeInfo<ClosableScreen>& t);

private:
    /// Whether a screen placed inside this one is open, or closed this frame.
    bool InnerScreenOpen() const;

    std::uint64_t openedFrame_ = 0;
    std::uint64_t closedFrame_ = 0;
};
