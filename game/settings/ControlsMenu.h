#pragma once
// The Controls page of the settings: its rows (RebindRow) show every action's bindings; choosing
// one waits for the next key, mouse button or gamepad button (Escape cancels) and binds it at
// once, taking it from the action that had it, which the page's message line names. "Reset to
// defaults" brings back the game's own bindings. Every change is written to input.json in the
// data folder (atomically) and applies at once. The list of rows scrolls inside its viewport to
// keep the focused row in view, and with the mouse wheel.

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Ref.h"
#include "game/settings/ControlBindings.h"

#include <string>

namespace fs {
class Selectable;
class Text;
} // namespace fs

class ControlsMenu : public fs::Component
{
public:
    /// The line that says what happened (or what the page waits for).
    fs::Ref<fs::Text> message;
    /// The rows' holder, moved up and down inside `viewport` (a RectClip) to scroll.
    fs::Ref<fs::GameObject> list;
    fs::Ref<fs::GameObject> viewport;
    /// Canvas units one wheel notch scrolls.
    float wheelStep = 44;
    /// Real seconds the page waits for a control before it gives up (a player with only a pad
    /// has no Escape to press).
    float listenSeconds = 10;

    /// Run-time: how far the list is scrolled down, canvas units (0 = its top row first).
    float scroll = 0;

    void Start() override;
    void OnDisable() override;
    void Update() override;

    /// Waits for the next control of `device` for `action` (a row's button calls this).
    void Listen(const std::string& action, ControlDevice device);
    /// Whether the page is waiting for a control for `action`'s `device` binding.
    bool ListeningFor(const std::string& action, ControlDevice device) const;
    void ResetToDefaults();

    /// The Controls menu's file in the data folder.
    static constexpr const char* kFileName = "input.json";

    static void Describe(fs::TypeInfo<ControlsMenu>& t);

private:
    void Heard(fs::Key key);
    bool Store(const fs::InputBindings& bindings);
    void Say(const std::string& text);
    std::string Caption(const std::string& key, const std::string& english) const;
    std::string ActionName(const std::string& action) const;
    std::string ControlName(fs::Key key) const;
    void FollowFocus();
    void ApplyScroll();

    std::string listeningAction_;
    ControlDevice listeningDevice_ = ControlDevice::KeyboardMouse;
    bool listening_ = false;
    double listenedAt_ = 0; ///< real time the wait began
    float listTop_ = 0;     ///< the list's local y when not scrolled
    bool placed_ = false;
    fs::Ref<fs::Selectable> followed_;
};
