#pragma once
/// Keyboard and gamepad focus in menus: the arrows (and a gamepad's d-pad and left stick) move the focus
/// between interactable Selectables by where they are on screen, the "Submit" button (Enter, Space, a
/// gamepad's A) presses the focused Button, and the
/// arrows along a focused Slider step its value. When a screen opens (Selectables that were not
/// there last frame) its first one, top left, takes the focus, so Enter acts at once; so does
/// the first one on screen when the focused one goes. Part of fs_ui, not its public API.

#include "engine/core/Input.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace fs {

class Selectable;
class UILayout;

class FocusNavigator
{
public:
    using Actions = std::vector<std::function<void()>>;

    /// Held arrows repeat after this long, then at this interval (real seconds).
    static constexpr float kRepeatDelay = 0.45f;
    static constexpr float kRepeatInterval = 0.12f;

    /// Reads this frame's keys; `realDelta` is the real (unscaled) frame time in seconds.
    void Update(const UILayout& layout, const Input& input, float realDelta, Actions& actions);

    Selectable* Focused() const { return focused_.Get(); }
    /// Focuses `selectable` now; if it is not on screen yet (its screen opens this frame or the
    /// next), it takes the focus when it shows, instead of the new screen's first Selectable.
    void SetFocus(Selectable* selectable);
    /// SetFocus for a move of the player's (the pointer coming over a control): counted.
    void MoveFocus(Selectable* selectable);
    /// How many times the player has moved the focus to another Selectable (arrows, d-pad,
    /// pointer); the focus a screen takes as it opens is not counted.
    std::uint64_t PlayerMoves() const { return moves_; }
    /// Whether "Submit" is held on the focused Selectable.
    bool Submitting() const { return submitting_; }

private:
    Ref<Selectable> focused_;
    Ref<Selectable> requested_;
    int requestFrames_ = 0; ///< Updates left for `requested_` to show up
    /// The Selectables that could take the focus last frame, to tell when a screen opens.
    std::vector<const Selectable*> seen_;
    bool submitting_ = false;
    std::uint64_t moves_ = 0;
    Key heldArrow_ = Key::None;
    Key stickArrow_ = Key::None; ///< where the pads' left sticks pointed last frame
    float heldFor_ = 0;
    float nextRepeat_ = 0;
};

} // namespace fs
