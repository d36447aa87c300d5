#pragma once
// The player's own sounds, from the AudioSource on the player: footsteps that follow the walking
// pace (quicker when running), a grunt on a jump, a thud on landing after a fall, and the click of
// a weapon being changed. It only listens to the body and the weapon holder; it changes nothing.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace fs {
class AudioSource;
class CharacterMotor;
} // namespace fs

class PlayerMovement;
class WeaponSwitch;

class PlayerSounds : public fs::Component
{
public:
    /// Played in turn, one every `strideLength` metres walked on the ground.
    std::vector<std::shared_ptr<fs::AudioClip>> footsteps;
    std::shared_ptr<fs::AudioClip> jumpSound;
    std::shared_ptr<fs::AudioClip> landSound;
    std::shared_ptr<fs::AudioClip> switchSound;
    /// Metres between footsteps, > 0.
    float strideLength = 2.4f;
    /// A landing is heard after this many seconds in the air (>= 0), or after a drop of
    /// `landDrop` metres (>= 0) however quick: steps down a stair are neither.
    float landAfter = 0.3f;
    float landDrop = 0.6f;
    /// Volume of the footsteps, 0..1 (the other sounds play at full volume).
    float footstepVolume = 0.45f;
    fs::Ref<WeaponSwitch> weapons;

    void Start() override;
    void Update() override;

    static void Describe(fs::TypeInfo<PlayerSounds>& t);

private:
    void Play(const std::shared_ptr<fs::AudioClip>& clip, float volume = 1);

    fs::Ref<fs::AudioSource> source_;
    fs::Ref<fs::CharacterMotor> motor_;
    fs::Ref<PlayerMovement> movement_;
    fs::Vec3 last_{0};
    float walked_ = 0;
    float airborne_ = 0;
    float groundY_ = 0; // where the body last stood
    float fallTop_ = 0; // the top of the current time in the air
    bool grounded_ = true;
    int nextStep_ = 0;
    int weapon_ = -1;
};
