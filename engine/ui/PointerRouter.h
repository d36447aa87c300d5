#pragma once
/// The mouse and every finger on the screen: what each pressed, what it drags, and what the
/// touch controls it holds give the input layer. Part of fs_ui, not its public API.
///
/// A press goes to the receiver under it (UILayout::Receiver) and stays with it until the
/// button or finger is lifted: a Button clicks when the press ends over it, a Slider follows the
/// drag, a TouchStick gives its axes, a TouchLookArea turns drags into looking, a TouchButton
/// holds its key. One finger at most drives a stick or a look area; a second one is ignored.

#include "engine/core/Input.h"
#include "engine/core/Ref.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs {

class Component;
class Selectable;
class TouchButton;
class UILayout;

class PointerRouter
{
public:
    using Actions = std::vector<std::function<void()>>;

    /// Routes this frame's pointer and touches over `layout`. `mouseUsable`: the cursor is free
    /// and the player is not using touch. Events for game code go to `actions`.
    void Update(const UILayout& layout, Input& input, bool mouseUsable, float pointerScale, Actions& actions);
    /// Drops every press (no clicks) and gives back every key and axis the controls held.
    void ReleaseAll(Input& input);

    /// The Selectable under the mouse, or null.
    Selectable* Hovered() const { return hovered_.Get(); }
    /// Whether a press is on `selectable` and still over it.
    bool IsPressing(const Selectable* selectable) const;
    /// Whether a press began this frame.
    bool PressBegan() const { return pressBegan_; }

private:
    struct Capture
    {
        bool mouse = false;
        int touchId = 0;
        Ref<Component> receiver;
        Vec2 position{0}; ///< pixels, y down
        Vec2 last{0};     ///< at the end of the previous frame
        bool over = true;
        bool began = false;
        bool ended = false;
        Vec3 knobRest{0};
    };

    void Begin(const UILayout& layout, Capture capture, Actions& actions);
    void Move(const UILayout& layout, Input& input, Capture& capture, Vec2 position, Actions& actions);
    void End(const UILayout& layout, Capture& capture, bool click, Actions& actions);
    void FeedInput(Input& input);
    Capture* Find(bool mouse, int touchId);

    std::vector<Capture> captures_;
    Ref<Selectable> hovered_;
    bool pressBegan_ = false;
    std::map<Key, bool> heldKeys_;
    std::map<std::string, float> axes_;
    std::map<std::string, float> pulses_;
    std::vector<Ref<TouchButton>> pressedButtons_;
    /// Fingers lifted last frame: reported as ended once more, they do not press again.
    std::set<int> endedLastFrame_;
};

} // namespace fs
