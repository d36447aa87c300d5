#pragma once
// What every weapon the player holds has in common: the fire, aim and reload controls, the
// magazine and the weapon's copy of its ammunition pool, the reload, the ammunition label, the
// icon, and the field of view it eases the camera towards. The frame tick only reads the
// controls and raises a shot request; the next physics tick fires it (Fire, in each kind).

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "game/flow/AmmoType.h"
#include "game/weapons/FireModes.h"

#include <memory>
#include <string>

namespace fs {
class Animator;
class AudioSource;
class Image;
class Text;
} // namespace fs

class Weapon : public fs::Component
{
public:
    PrimaryFireMode PrimaryMode = PrimaryFireMode::Single;
    SecondaryFireMode SecondaryMode = SecondaryFireMode::None;
    float weaponSpread = 0;
    float baseFOV = 0;
    float weaponAimSpread = 0;
    float aimFOV = 0;
    float timeBetweenShot = 0;
    int magazineSize = 0;
    AmmoType ammoType = AmmoType::Bullet;
    std::shared_ptr<fs::AudioClip> shotSound;
    std::shared_ptr<fs::AudioClip> reloadSound;
    std::shared_ptr<fs::AudioClip> emptyGunSound;
    std::shared_ptr<fs::Sprite> UISprite;
    fs::Ref<fs::Text> ammoText;
    fs::Ref<fs::Image> WeaponUIImage;
    fs::Ref<fs::GameObject> mainCamera;
    int ammoLeft = 0;
    /// A weapon without a magazine keeps 666 here for ever: it only lets the magazine test pass
    /// and is never shown.
    int ammoClipLeft = 666;
    bool isShot = false;
    bool isReloading = false;
    float timer = 0;
    float currentSpread = 0;
    fs::Ref<fs::AudioSource> source;
    fs::Ref<fs::Animator> anim;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void FixedUpdate() override;

    /// Moves ammunition from the reserve into the magazine and starts ReloadWeapon, or clicks
    /// empty. Its callers check isReloading.
    void Reload();
    virtual fs::Routine ReloadWeapon();
    fs::Routine shot();

    /// The ammunition label's text.
    std::string AmmoLabel() const;

    /// The fields every weapon has; each kind takes them with t.Base<Weapon>().
    static void Describe(fs::TypeInfo<Weapon>& t);

protected:
    /// Whether the frame tick stands still while the game is paused.
    virtual bool PausedStandsStill() const = 0;
    /// The shot itself, once the physics tick has found one due.
    virtual void Fire() = 0;

    /// Takes one round: from the magazine, or from the pool when there is none.
    void UseRound();
    void PlayOnce(const std::shared_ptr<fs::AudioClip>& clip);
    /// Shows the state from its beginning.
    void PlayAnimation(const std::string& state);
    bool AimHeld() const;
    /// True once the player has died or finished the level (their health is switched off).
    bool PlayerDown() const;

private:
    void ReadPool();
    void WritePool(int amount);
    /// Adds what others put into or took from the pool since the weapon last looked (pickups),
    /// so the enabled weapon shows it at once and a reload does not write it away.
    void FollowPool();

    int poolSeen_ = 0;
};
