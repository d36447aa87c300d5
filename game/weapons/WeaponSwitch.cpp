#include "game/weapons/WeaponSwitch.h"

#include "game/ui/Automap.h"

#include "engine/core/Engine.h"

#include <cstdlib>

using namespace fs;

void WeaponSwitch::Describe(TypeInfo<WeaponSwitch>& t)
{
    t.Field("initialWeapon", &WeaponSwitch::initialWeapon)
        .Field("weapons", &WeaponSwitch::weapons)
        .Field("autoFill", &WeaponSwitch::autoFill)
        .Field("selectedWeapon", &WeaponSwitch::selectedWeapon)
        .Operation("UpdateWeapon", &WeaponSwitch::UpdateWeapon)
        .Validate([](const WeaponSwitch& w, ValidateContext& ctx) {
            bool any = w.autoFill ? !w.Object().Children().empty() : !w.weapons.empty();
            if (!any)
                ctx.Error(w.autoFill ? "WeaponSwitch.autoFill" : "WeaponSwitch.weapons",
                          w.autoFill ? "the holder has no children to take as weapons"
                                     : "the holder needs at least one weapon");
            for (std::size_t i = 0; i < w.weapons.size(); ++i)
                if (!w.autoFill && !w.weapons[i])
                    ctx.Error("WeaponSwitch.weapons", "weapon " + std::to_string(i) + " is empty");
        });
}

void WeaponSwitch::Awake()
{
    // Direct children only, in their order, enabled or not.
    if (autoFill) {
        weapons.clear();
        for (GameObject* child : Object().Children())
            weapons.emplace_back(child);
    }
}

// A negative initialWeapon keeps its sign through the remainder and selects no weapon until the
// player picks one.
void WeaponSwitch::Start()
{
    if (weapons.empty())
        return;
    selectedWeapon = initialWeapon % static_cast<int>(weapons.size());
    UpdateWeapon();
}

namespace {
// The weapon slots' buttons in the bindings (keys 1 to 9 unless the player chose others).
const char* const kSlotButtons[] = {"Weapon1", "Weapon2", "Weapon3", "Weapon4", "Weapon5",
                                    "Weapon6", "Weapon7", "Weapon8", "Weapon9"};
} // namespace

// No pause test: weapons can be changed while the game is paused.
void WeaponSwitch::Update()
{
    const int count = static_cast<int>(weapons.size());
    if (count == 0)
        return;
    const Input& input = Context().GetInput();
    // The full-screen map takes the wheel for its zoom.
    const float wheel = Automap::TakesWheel() ? 0.0f : input.GetAxis("Mouse ScrollWheel");
    if (wheel > 0)
        selectedWeapon = (selectedWeapon + 1) % count;
    // From the first weapon this goes to the second, not round to the last.
    if (wheel < 0)
        selectedWeapon = std::abs(selectedWeapon - 1) % count;
    for (int k = 1; k <= 9; ++k)
        if (input.GetButtonDown(kSlotButtons[k - 1]) && (k == 1 || count >= k))
            selectedWeapon = k - 1;
    UpdateWeapon();
}

void WeaponSwitch::UpdateWeapon()
{
    for (std::size_t i = 0; i < weapons.size(); ++i)
        if (GameObject* w = weapons[i].Get())
            w->SetActive(static_cast<int>(i) == selectedWeapon);
}
