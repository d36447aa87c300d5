#pragma once
// One row of the Controls page: an action's caption, its keyboard and mouse binding and its
// gamepad binding, each on a button that, chosen, waits for the next control to bind (the page,
// ControlsMenu above the row, does the listening).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

namespace fs {
class Text;
}

class RebindRow : public fs::Component
{
public:
    /// The action, as ControlActions() names it ("Fire1", "Vertical+").
    std::string action;
    fs::Ref<fs::Text> caption;
    fs::Ref<fs::Text> keyboardText;
    fs::Ref<fs::Text> gamepadText;

    void Update() override;
    void ListenKeyboard();
    void ListenGamepad();

    static void Describe(fs::TypeInfo<RebindRow>& t);
};
