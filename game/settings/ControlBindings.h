#pragma once
// The actions the Controls page lists, and how a binding is changed: each action has a keyboard
// and mouse binding and a gamepad binding. Binding a control takes it from any other action on
// the list (that one says so on the page; with nothing left it is unbound). Menu keys ("Submit",
// "Cancel") are not on the list and keep theirs.

#include "engine/core/Input.h"

#include <optional>
#include <string>
#include <vector>

enum class ControlDevice
{
    KeyboardMouse,
    Gamepad,
};

struct ControlAction
{
    /// A button's name ("Fire1"), or an axis's name and side ("Vertical+").
    std::string id;
    /// Its caption in the translation table ("controls.fire"), and in English.
    std::string captionKey;
    std::string english;
    /// Caption argument: the slot number of "Weapon {0}", else empty.
    std::string captionArg;
};

/// Every action on the page, in page order.
const std::vector<ControlAction>& ControlActions();
const ControlAction* FindControlAction(const std::string& id);

/// Whether a control belongs to the gamepad column.
bool IsGamepadControl(fs::Key key);

/// The controls of `device` bound to `action`, in the order bound.
std::vector<fs::Key> BoundControls(const fs::InputBindings& bindings, const std::string& action,
                                   ControlDevice device);

/// What binding a control took from another action.
struct ControlClash
{
    std::string action;  ///< the action that lost it
    bool unbound = true; ///< and has no control of that device left
};

/// Binds `action`'s `device` binding to `key` alone (the other device's binding stays), taking
/// `key` from every other listed action. Returns the action it was taken from, if any.
std::optional<ControlClash> BindControl(fs::InputBindings& bindings, const std::string& action, fs::Key key);

/// How a control reads on the page: "W", "Left Shift", "F5", "A" (gamepad), ... Mouse buttons
/// are translated: `translationKey` ("controls.mouse_left") is set and `text` is the English.
struct ControlLabel
{
    std::string text;
    std::string translationKey;
};
ControlLabel ControlDisplayName(fs::Key key);
