#include "game/weapons/Weapon.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerHealth.h"
#include "game/settings/ViewOptions.h"

#include <algorithm>
#include <climits>

using namespace fs;

namespace {

// Counts come from level data; sums of extreme values saturate instead of overflowing.
int Saturate(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

void Weapon::Describe(TypeInfo<Weapon>& t)
{
    t.Field("PrimaryMode", &Weapon::PrimaryMode)
        .Field("SecondaryMode", &Weapon::SecondaryMode)
        .Field("weaponSpread", &Weapon::weaponSpread)
        .Field("baseFOV", &Weapon::baseFOV)
        .Field("weaponAimSpread", &Weapon::weaponAimSpread)
        .Field("aimFOV", &Weapon::aimFOV)
        .Field("timeBetweenShot", &Weapon::timeBetweenShot)
        .Field("magazineSize", &Weapon::magazineSize)
        .Field("ammoType", &Weapon::ammoType)
        .Field("shotSound", &Weapon::shotSound)
        .Field("reloadSound", &Weapon::reloadSound)
        .Field("emptyGunSound", &Weapon::emptyGunSound)
        .Field("UISprite", &Weapon::UISprite)
        .Field("ammoText", &Weapon::ammoText)
        .Field("WeaponUIImage", &Weapon::WeaponUIImage)
        .Field("mainCamera", &Weapon::mainCamera)
        .Field("ammoLeft", &Weapon::ammoLeft)
        .Field("ammoClipLeft", &Weapon::ammoClipLeft)
        .Field("isShot", &Weapon::isShot)
        .Field("isReloading", &Weapon::isReloading)
        .Field("timer", &Weapon::timer)
        .Field("currentSpread", &Weapon::currentSpread)
        .Field("source", &Weapon::source)
        .Field("anim", &Weapon::anim)
        .Operation("Reload", &Weapon::Reload);
}

// A magazine of exactly one round is a magazine like any other: it is filled on creation and
// by a reload, as from two rounds up.

void Weapon::Awake()
{
    source = Object().GetComponent<AudioSource>();
    anim = Object().GetComponent<Animator>();
    if (ammoType != AmmoType::InfinityAmmo)
        ReadPool();
    if (magazineSize >= 1)
        ammoClipLeft = magazineSize;
}

void Weapon::OnEnable()
{
    // A reload cut short by a switch is over; its rounds are already in the magazine.
    isReloading = false;
    mainCamera = GetScene().FindWithTag("MainCamera");
    if (ammoType != AmmoType::InfinityAmmo)
        ReadPool();
    if (Image* icon = WeaponUIImage.Get())
        icon->sprite = UISprite;
    // The count shows the weapon in hand at once, even when it was picked while paused.
    if (Text* label = ammoText.Get())
        label->text = AmmoLabel();
    // The first shot after a switch is never held back.
    timer = 666;
}

bool Weapon::PlayerDown() const
{
    GameObject* player = GetScene().FindWithTag("Player");
    PlayerHealth* health = player ? player->GetComponent<PlayerHealth>() : nullptr;
    return health && !health->Enabled();
}

void Weapon::Update()
{
    GameManager* gm = GameManager::Instance();
    if (PausedStandsStill() && gm && gm->paused)
        return;
    FollowPool();
    if (Text* label = ammoText.Get())
        label->text = AmmoLabel();
    timer += DeltaTime();

    // The weapons hang under the camera, which stays on after the player dies: a dead player (or one
    // on the end screen) must not go on firing and reloading.
    if (PlayerDown())
        return;

    const Input& input = Context().GetInput();
    const bool automatic = PrimaryMode == PrimaryFireMode::Automatic;
    if (automatic || PrimaryMode == PrimaryFireMode::Single) {
        bool fire = automatic ? input.GetButton("Fire1") : input.GetButtonDown("Fire1");
        if (fire && !isReloading && timer > timeBetweenShot) {
            if (magazineSize <= 0 && ammoLeft < 1) {
                PlayOnce(emptyGunSound);
                timer = 0;
            } else {
                // With an empty magazine the request stands too: the physics tick reloads instead.
                isShot = true;
            }
        }
        bool reload = automatic ? input.GetButton("Reload") : input.GetButtonDown("Reload");
        if (reload && !isReloading && ammoClipLeft != magazineSize)
            Reload();
    }

    const bool aiming = AimHeld() && !isReloading;
    if (Animator* a = anim.Get())
        a->SetBool("aim", aiming);
    if (GameObject* cameraObject = mainCamera.Get())
        if (Camera* camera = cameraObject->GetComponent<Camera>()) {
            // Half the remaining way each frame tick, whatever the frame time. The player's
            // field of view scales rest and aim alike, so aiming narrows by the same ratio.
            float target = (aiming ? aimFOV : baseFOV) * ViewOptions::Current().FieldOfViewScale();
            camera->fieldOfView += (target - camera->fieldOfView) * 0.5f;
        }
    currentSpread = aiming ? weaponAimSpread : weaponSpread;
}

void Weapon::FixedUpdate()
{
    if (!isShot)
        return;
    if (ammoClipLeft < 1) {
        if (isReloading)
            return;
        isShot = false;
        Reload();
        return;
    }
    // A shot asked for before a reload began goes off once the reload is over.
    if (isReloading)
        return;
    // The pad kicks with the shot: slow, heavy weapons harder and longer than quick ones.
    const float kick = std::clamp(0.25f + 0.5f * timeBetweenShot, 0.25f, 0.8f);
    Context().GetInput().Rumble(kick, kick, std::clamp(0.5f * timeBetweenShot, 0.06f, 0.2f));
    Fire();
}

void Weapon::Reload()
{
    if (magazineSize < 1)
        return;
    if (ammoType == AmmoType::InfinityAmmo) {
        StartRoutine(ReloadWeapon(), "ReloadWeapon");
        ammoClipLeft = magazineSize;
        return;
    }
    FollowPool();
    const long long need = static_cast<long long>(magazineSize) - ammoClipLeft;
    if (ammoLeft >= need) {
        StartRoutine(ReloadWeapon(), "ReloadWeapon");
        ammoLeft = Saturate(ammoLeft - need);
        ammoClipLeft = magazineSize;
        WritePool(ammoLeft);
    } else if (ammoLeft >= 1) {
        StartRoutine(ReloadWeapon(), "ReloadWeapon");
        ammoClipLeft = Saturate(static_cast<long long>(ammoClipLeft) + ammoLeft);
        ammoLeft = 0;
        WritePool(0);
    } else if (timer > timeBetweenShot) {
        PlayOnce(emptyGunSound);
        timer = 0;
    }
}

// The rounds have moved already; the reload only keeps the weapon from firing and aiming.
Routine Weapon::ReloadWeapon()
{
    isReloading = true;
    PlayOnce(reloadSound);
    PlayAnimation("Reload");
    co_await WaitForSeconds(2);
    isReloading = false;
}

Routine Weapon::shot()
{
    PlayAnimation(AimHeld() ? "Aim_Shot" : "Shot");
    co_await WaitForSeconds(0.1);
}

std::string Weapon::AmmoLabel() const
{
    // The size tag is never closed: everything after the magazine count is small.
    if (ammoType == AmmoType::InfinityAmmo)
        return magazineSize >= 1 ? std::to_string(ammoClipLeft) + "<size=8> / Infinity" : "Infinity";
    if (magazineSize >= 1)
        return std::to_string(ammoClipLeft) + "<size=8> / " + std::to_string(ammoLeft);
    return std::to_string(ammoLeft);
}

void Weapon::UseRound()
{
    if (magazineSize > 0) {
        ammoClipLeft -= 1;
    } else if (ammoType != AmmoType::InfinityAmmo) {
        if (GameManager* gm = GameManager::Instance())
            gm->AddAmmo(ammoType, -1);
        ammoLeft = Saturate(ammoLeft - 1LL);
        poolSeen_ = Saturate(poolSeen_ - 1LL);
    }
}

void Weapon::PlayOnce(const std::shared_ptr<AudioClip>& clip)
{
    if (AudioSource* s = source.Get(); s && clip)
        s->PlayOneShot(clip);
}

void Weapon::PlayAnimation(const std::string& state)
{
    if (Animator* a = anim.Get())
        a->Play(state, true);
}

bool Weapon::AimHeld() const
{
    return Context().GetInput().GetButton("Fire2") && SecondaryMode == SecondaryFireMode::Aim;
}

void Weapon::ReadPool()
{
    GameManager* gm = GameManager::Instance();
    ammoLeft = gm ? gm->AmmoLeft(ammoType) : 0;
    poolSeen_ = ammoLeft;
}

void Weapon::WritePool(int amount)
{
    if (GameManager* gm = GameManager::Instance())
        gm->SetNewAmmoAmount(ammoType, amount);
    poolSeen_ = amount;
}

void Weapon::FollowPool()
{
    if (ammoType == AmmoType::InfinityAmmo)
        return;
    GameManager* gm = GameManager::Instance();
    if (!gm)
        return;
    int pool = gm->AmmoLeft(ammoType);
    ammoLeft = Saturate(static_cast<long long>(ammoLeft) + pool - poolSeen_);
    poolSeen_ = pool;
}
