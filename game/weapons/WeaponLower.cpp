/*
 * Each frame looks up the player's health and, once that is disabled, hides the HUD canvas and
 * slides the children of the view canvas down until they have sunk by the full drop.
 */
#include "game/weapons/WeaponLower.h"

#include "engine/core/Engine.h"
#include "game/player/HeadBobbing.h"
#include "game/player/PlayerHealth.h"

#include <algorithm>

using namespace fs;

void WeaponLower::Describe(TypeInfo<WeaponLower>& t)
{
    t.Field("view", &WeaponLower::view)
        .Field("hud", &WeaponLower::hud)
        .Field("drop", &WeaponLower::drop)
        .Field("lowerTime", &WeaponLower::lowerTime)
        .Field("lowered", &WeaponLower::lowered);
}

void WeaponLower::Update()
{
    // Down is what the weapons themselves go by: the player's health switched off.
    GameObject* player = GetScene().FindWithTag("Player");
    const PlayerHealth* health = player ? player->GetComponent<PlayerHealth>() : nullptr;
    if (!health || health->Enabled())
        return;
    if (GameObject* h = hud.Get())
        h->SetActive(false);
    GameObject* v = view.Get();
    if (!v || !v->ActiveSelf())
        return;
    const float step = lowerTime > 0 ? drop / lowerTime * DeltaTime() : drop;
    // Clamped so the last step lands exactly on the drop: 420 units over 0.4 s is 17.5 a frame at
    // 60 frames a second.
    const float move = std::min(step, std::max(0.0f, drop - lowered));
    lowered += move;
    for (GameObject* weapon : v->Children()) {
        // The bob would put the weapon back at its height every frame.
        if (auto* bob = weapon->GetComponent<HeadBobbing>())
            bob->SetEnabled(false);
        Vec3 p = weapon->LocalPosition();
        p.y -= move;
        weapon->SetLocalPosition(p);
    }
    // Switching the view off also ends the work, since later frames return at the ActiveSelf test.
    if (lowered >= drop)
        v->SetActive(false);
}
