/*
 * Maps the page's action ids onto the key lists inside InputBindings and edits those lists. SlotOf
 * splits an id into a name and an axis side, and KeysOf turns that into the list to read or
 * change. BoundControls and BindControl share both, with OfDevice separating keyboard and mouse
 * keys from gamepad keys, since one list holds both kinds. The fixed table from ControlActions
 * sets the page order and also the order in which BindControl looks for clashes.
 */
#include "game/settings/ControlBindings.h"

#include "engine/core/JsonDocument.h"

#include <algorithm>
#include <cctype>

using namespace fs;

namespace {

struct Slot
{
    std::string name;
    int side = 0; ///< +1 / -1 for an axis, 0 for a button
};

// "Vertical+" gives {"Vertical", +1} and "Turn-" gives {"Turn", -1}; "Fire1" has no sign and stays
// a button with side 0. A button whose name ended in a sign would be taken for an axis.
Slot SlotOf(const std::string& action)
{
    if (!action.empty() && (action.back() == '+' || action.back() == '-'))
        return {action.substr(0, action.size() - 1), action.back() == '+' ? 1 : -1};
    return {action, 0};
}

// Creates an empty button or axis when the name is absent, so the result is never null. Use the
// const overload to look without adding entries.
std::vector<Key>* KeysOf(InputBindings& b, const Slot& slot)
{
    if (slot.side == 0)
        return &b.buttons[slot.name];
    InputBindings::Axis& axis = b.axes[slot.name];
    return slot.side > 0 ? &axis.positive : &axis.negative;
}

// Null means that the bindings have no such button or axis at all; an entry with no keys gives an
// empty list instead.
const std::vector<Key>* KeysOf(const InputBindings& b, const Slot& slot)
{
    if (slot.side == 0) {
        auto it = b.buttons.find(slot.name);
        return it == b.buttons.end() ? nullptr : &it->second;
    }
    auto it = b.axes.find(slot.name);
    if (it == b.axes.end())
        return nullptr;
    return slot.side > 0 ? &it->second.positive : &it->second.negative;
}

// Both sides are booleans: a keyboard key gives false == false for KeyboardMouse, hence true, and
// false for Gamepad.
bool OfDevice(Key k, ControlDevice device)
{
    return IsGamepadControl(k) == (device == ControlDevice::Gamepad);
}

} // namespace

// Built on the first call and never changed afterwards, so pointers handed out by
// FindControlAction stay valid for the rest of the run.
const std::vector<ControlAction>& ControlActions()
{
    static const std::vector<ControlAction> actions = [] {
        std::vector<ControlAction> a = {
            {"Vertical+", "controls.forward", "Move forward", ""},
            {"Vertical-", "controls.back", "Move back", ""},
            {"Horizontal-", "controls.left", "Strafe left", ""},
            {"Horizontal+", "controls.right", "Strafe right", ""},
            {"Turn-", "controls.turn_left", "Turn left", ""},
            {"Turn+", "controls.turn_right", "Turn right", ""},
            {"Run", "controls.run", "Run", ""},
            {"Jump", "controls.jump", "Jump", ""},
            {"Interact", "controls.interact", "Use", ""},
            {"Fire1", "controls.fire", "Fire", ""},
            {"Fire2", "controls.aim", "Aim", ""},
            {"Reload", "controls.reload", "Reload", ""},
            {"NextWeapon", "controls.next", "Next weapon", ""},
            {"PreviousWeapon", "controls.previous", "Previous weapon", ""},
        };
        // Adds "Weapon1" to "Weapon9", which share one caption and differ by its argument:
        // "Weapon3" carries "3" for the {0}.
        for (int slot = 1; slot <= 9; ++slot)
            a.push_back(
                {"Weapon" + std::to_string(slot), "controls.weapon", "Weapon {0}", std::to_string(slot)});
        a.insert(a.end(), {{"Pause", "controls.pause", "Pause", ""},
                           {"Restart", "controls.restart", "Restart level", ""},
                           {"Screenshot", "controls.screenshot", "Screenshot", ""},
                           {"Automap", "controls.automap", "Map", ""},
                           {"FullScreen", "controls.fullscreen", "Full screen on / off", ""}});
        return a;
    }();
    return actions;
}

// The id must match whole, sign included: "Vertical" alone finds nothing, "Vertical+" does.
const ControlAction* FindControlAction(const std::string& id)
{
    for (const ControlAction& a : ControlActions())
        if (a.id == id)
            return &a;
    return nullptr;
}

bool IsGamepadControl(Key key)
{
    return IsPadKey(key);
}

std::vector<Key> BoundControls(const InputBindings& bindings, const std::string& action, ControlDevice device)
{
    std::vector<Key> out;
    if (const std::vector<Key>* keys = KeysOf(bindings, SlotOf(action)))
        for (Key k : *keys)
            if (OfDevice(k, device))
                out.push_back(k);
    return out;
}

// Clears `key` from the other listed actions first, then replaces this action's keys of the same
// device. Example: if Reload holds only R on the keyboard, binding R to Fire1 empties Reload's
// keyboard binding, returns {"Reload", true} and leaves R as Fire1's only keyboard or mouse key;
// gamepad keys of both stay.
std::optional<ControlClash> BindControl(InputBindings& bindings, const std::string& action, Key key)
{
    const ControlDevice device =
        IsGamepadControl(key) ? ControlDevice::Gamepad : ControlDevice::KeyboardMouse;
    std::optional<ControlClash> clash;
    for (const ControlAction& other : ControlActions()) {
        if (other.id == action)
            continue;
        const Slot slot = SlotOf(other.id);
        // The const overload is asked first because the other one would add an empty entry for
        // each listed action the bindings lack.
        if (!KeysOf(std::as_const(bindings), slot))
            continue;
        std::vector<Key>& keys = *KeysOf(bindings, slot);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            continue;
        keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
        // Counted after the removal and for this device only: an action that still has a gamepad
        // button is nevertheless unbound in the keyboard column.
        const bool left = std::any_of(keys.begin(), keys.end(), [&](Key k) { return OfDevice(k, device); });
        // Only the first loser in page order is reported, though the loop goes on and takes the
        // key from any further holder.
        if (!clash)
            clash = ControlClash{other.id, !left};
    }
    // Removing before adding means that binding a key the action already has leaves it there once,
    // not twice.
    std::vector<Key>& mine = *KeysOf(bindings, SlotOf(action));
    mine.erase(std::remove_if(mine.begin(), mine.end(), [&](Key k) { return OfDevice(k, device); }),
               mine.end());
    mine.push_back(key);
    return clash;
}

ControlLabel ControlDisplayName(Key key)
{
    switch (key) {
    case Key::MouseLeft:
        return {"Left mouse button", "controls.mouse_left"};
    case Key::MouseRight:
        return {"Right mouse button", "controls.mouse_right"};
    case Key::MouseMiddle:
        return {"Middle mouse button", "controls.mouse_middle"};
    default:
        break;
    }
    std::string name = KeyName(key);
    // Gamepad controls by the names printed on the pad.
    static const std::pair<const char*, const char*> pad[] = {
        {"PadLeftShoulder", "LB"},  {"PadRightShoulder", "RB"}, {"PadLeftTrigger", "LT"},
        {"PadRightTrigger", "RT"},  {"PadLeftStick", "LS"},     {"PadRightStick", "RS"},
        {"PadUp", "D-pad Up"},      {"PadDown", "D-pad Down"},  {"PadLeft", "D-pad Left"},
        {"PadRight", "D-pad Right"}};
    // Must come before the prefix is cut below, or "PadUp" would read "Up" and look like a
    // keyboard arrow.
    for (const auto& [from, to] : pad)
        if (name == from)
            return {to, ""};
    if (name.rfind("Pad", 0) == 0)
        return {name.substr(3), ""};
    // "LeftShift" -> "Left Shift"
    std::string spaced;
    // A space goes in only where a capital follows a small letter, so "F5" stays whole. The casts
    // matter because the character tests are undefined for negative char values.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && std::isupper(static_cast<unsigned char>(name[i])) &&
            std::islower(static_cast<unsigned char>(name[i - 1])))
            spaced += ' ';
        spaced += name[i];
    }
    return {spaced, ""};
}
