/*
 * Shows one action's bindings and hands its button presses to the page. Update rebuilds the texts
 * each frame from the action table, the current bindings and the menu's listening state, so a
 * rebind or a change of language appears without any notification. The waiting for a control
 * belongs to the ControlsMenu above; the row just names the action and the device.
 */
#include "game/settings/RebindRow.h"

#include "engine/core/Contexts.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "game/settings/ControlBindings.h"
#include "game/settings/ControlsMenu.h"
#include "game/settings/StringLocalization.h"

using namespace fs;

void RebindRow::Describe(TypeInfo<RebindRow>& t)
{
    t.Field("action", &RebindRow::action)
        .Field("caption", &RebindRow::caption)
        .Field("keyboardText", &RebindRow::keyboardText)
        .Field("gamepadText", &RebindRow::gamepadText)
        .Operation("ListenKeyboard", &RebindRow::ListenKeyboard)
        .Operation("ListenGamepad", &RebindRow::ListenGamepad)
        .Validate([](const RebindRow& r, ValidateContext& ctx) {
            // Update leaves the texts of a row with an unknown action untouched, so this error is
            // what points to a mistyped name.
            if (!FindControlAction(r.action))
                ctx.Error("action", "\"" + r.action + "\" is not an action of the Controls page");
        });
}

namespace {

std::string Shown(Engine& engine, const InputBindings& bindings, const std::string& action,
                  ControlDevice device)
{
    std::string out;
    for (Key k : BoundControls(bindings, action, device)) {
        const ControlLabel label = ControlDisplayName(k);
        const std::string name = label.translationKey.empty()
                                     ? label.text
                                     : TranslatedCaption(engine, label.translationKey, label.text);
        // The separator goes in only once something precedes it: controls named "W" and "Up" give
        // "W, Up".
        out += (out.empty() ? "" : ", ") + name;
    }
    return out.empty() ? TranslatedCaption(engine, "controls.none", "(none)") : out;
}

} // namespace

void RebindRow::Update()
{
    const ControlAction* a = FindControlAction(action);
    if (!a)
        return;
    Engine& engine = Context();
    // May be null when no menu lies above the row; the bindings are then still shown.
    const ControlsMenu* menu = Object().GetComponentInParent<ControlsMenu>();
    const InputBindings& bindings = engine.GetInput().Bindings();
    if (Text* t = caption.Get()) {
        std::string text = TranslatedCaption(engine, a->captionKey, a->english);
        // The argument goes in after translation, so each language can place it where its word
        // order needs it: "Weapon {0}" with "3" becomes "Weapon 3". The first placeholder is the
        // one replaced.
        if (auto at = text.find("{0}"); at != std::string::npos)
            text.replace(at, 3, a->captionArg);
        t->text = text;
    }
    const std::string waiting = "...";
    // The device is part of the question, so the other column keeps showing its binding during the
    // wait.
    if (Text* t = keyboardText.Get())
        t->text = menu && menu->ListeningFor(action, ControlDevice::KeyboardMouse)
                      ? waiting
                      : Shown(engine, bindings, action, ControlDevice::KeyboardMouse);
    if (Text* t = gamepadText.Get())
        t->text = menu && menu->ListeningFor(action, ControlDevice::Gamepad)
                      ? waiting
                      : Shown(engine, bindings, action, ControlDevice::Gamepad);
}

void RebindRow::ListenKeyboard()
{
    if (ControlsMenu* menu = Object().GetComponentInParent<ControlsMenu>())
        menu->Listen(action, ControlDevice::KeyboardMouse);
}

void RebindRow::ListenGamepad()
{
    if (ControlsMenu* menu = Object().GetComponentInParent<ControlsMenu>())
        menu->Listen(action, ControlDevice::Gamepad);
}
