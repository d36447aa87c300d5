#pragma once
// A weapon whose shot is an instant ray from the camera: it damages what it hits, bleeds enemies,
// tells a patrolling or alert enemy where the shot came from, and leaves bullet holes on
// everything else.

#include "engine/core/LayerMask.h"
#include "game/weapons/Weapon.h"

#include <deque>

namespace fs {
class Template;
}

class HitscanWeapon : public Weapon
{
public:
    float weaponDamage = 0;
    float weaponRange = 0;
    fs::LayerMask raycastMask;
    std::shared_ptr<fs::Template> bulletHole;

    /// Adds to the weapon's own reserve; the pool is not touched.
    void AddAmmo(int value);

    /// How long a bullet hole or a splash of blood stays, in seconds of game time, and how many
    /// of them one weapon keeps at most (the oldest goes first).
    static constexpr double kMarkLifetime = 30;
    static constexpr std::size_t kMaxMarks = 64;

    static void Describe(fs::TypeInfo<HitscanWeapon>& t);

protected:
    bool PausedStandsStill() const override { return true; }
    void Fire() override;

private:
    void Mark(fs::GameObject* mark);

    std::deque<fs::Ref<fs::GameObject>> marks_;
};
