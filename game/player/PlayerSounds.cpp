/*
 * Picks the moment for each one-shot sound by comparing this frame's position, ground contact and
 * selected weapon with what the previous frame stored. Start takes the first readings; Update then
 * tests for a weapon change, a landing, a jump and a stride, in that order. The landing and jump
 * tests need the previous frame's state, so they have to run before it is overwritten.
 */
#include "game/player/PlayerSounds.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "game/flow/GameManager.h"
#include "game/player/PlayerMovement.h"
#include "game/weapons/WeaponSwitch.h"

#include <algorithm>
#include <cmath>

using namespace fs;

void PlayerSounds::Describe(TypeInfo<PlayerSounds>& t)
{
    t.Field("footsteps", &PlayerSounds::footsteps)
        .Field("jumpSound", &PlayerSounds::jumpSound)
        .Field("landSound", &PlayerSounds::landSound)
        .Field("switchSound", &PlayerSounds::switchSound)
        .Field("strideLength", &PlayerSounds::strideLength)
        .Field("landAfter", &PlayerSounds::landAfter)
        .Field("landDrop", &PlayerSounds::landDrop)
        .Field("footstepVolume", &PlayerSounds::footstepVolume)
        .Field("weapons", &PlayerSounds::weapons)
        .Validate([](const PlayerSounds& s, ValidateContext& ctx) {
            if (!s.Object().GetComponent<AudioSource>())
                ctx.Error("PlayerSounds", "the sounds need an AudioSource on the object");
        });
}

void PlayerSounds::Start()
{
    source_ = GetComponent<AudioSource>();
    motor_ = GetComponent<CharacterMotor>();
    movement_ = GetComponent<PlayerMovement>();
    last_ = Object().Position();
    groundY_ = last_.y;
    if (const WeaponSwitch* w = weapons.Get())
        weapon_ = w->selectedWeapon;
}

void PlayerSounds::Play(const std::shared_ptr<AudioClip>& clip, float volume)
{
    if (AudioSource* s = source_.Get(); s && clip)
        s->PlayOneShot(clip, volume);
}

void PlayerSounds::Update()
{
    // Runs ahead of the pause check, so a change made while movement is disabled still clicks. A
    // negative `weapon_` means no selection is known yet: the first one seen is stored in silence.
    if (const WeaponSwitch* w = weapons.Get()) {
        if (weapon_ >= 0 && w->selectedWeapon != weapon_)
            Play(switchSound);
        weapon_ = w->selectedWeapon;
    }
    const Vec3 at = Object().Position();
    const float moved = std::hypot(at.x - last_.x, at.z - last_.z);
    // Stored before the early return, so ground covered while the sounds are held back does not
    // reach the stride count.
    last_ = at;
    const GameManager* gm = GameManager::Instance();
    const PlayerMovement* movement = movement_.Get();
    const CharacterMotor* motor = motor_.Get();
    if (!motor || !movement || !movement->Enabled() || (gm && gm->paused))
        return;

    // A fall is measured in metres as well as in time: the body keeps its downward speed while it
    // stands, so after a while on the ground a drop off a ledge takes a frame, or none at all.
    const bool grounded = motor->IsGrounded();
    if (!grounded)
        fallTop_ = grounded_ ? std::max(groundY_, at.y) : std::max(fallTop_, at.y);
    // With no frame in the air, the drop counts from the last standing height: 3 down to 2.2 gives
    // 0.8, past a `landDrop` of 0.6, so it thuds although `grounded_` stayed true.
    const float drop = (grounded_ ? groundY_ : fallTop_) - at.y;
    if (grounded && moved <= 2 && ((!grounded_ && airborne_ >= landAfter) || drop >= landDrop))
        Play(landSound);
    if (grounded)
        groundY_ = at.y;
    if (!grounded && grounded_ && movement->verticalVelocity > 0)
        Play(jumpSound);
    airborne_ = grounded ? 0 : airborne_ + DeltaTime();
    grounded_ = grounded;

    // A teleport or a lift is no walk: only plausible strides on the ground count.
    if (!grounded || moved > 2)
        return;
    walked_ += moved;
    if (walked_ >= strideLength && !footsteps.empty()) {
        // Keeps the overshoot: 2.5 m walked with a stride of 2.4 leaves 0.1 toward the next step.
        walked_ = std::fmod(walked_, strideLength);
        Play(footsteps[static_cast<std::size_t>(nextStep_) % footsteps.size()], footstepVolume);
        nextStep_ = (nextStep_ + 1) % static_cast<int>(footsteps.size());
    }
}
