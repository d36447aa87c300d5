#pragma once
// The weapon holder: keeps exactly the selected weapon of its list enabled, and changes the
// selection with the scroll wheel and the digit keys 1 to 9. It knows nothing of what the
// weapons are; they react to being enabled and disabled.

#include "engine/core/Component.h"

#include <vector>

class WeaponSwitch : public fs::Component
{
public:
    int initialWeapon = 0;
    std::vector<fs::Ref<fs::GameObject>> weapons;
    bool autoFill = false;
    int selectedWeapon = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

    /// Enables the selected weapon object and disables every other one, in list order.
    void UpdateWeapon();

    static void Describe(fs::TypeInfo<WeaponSwitch>& t);
};
