#pragma once
// The first-person controller: turns the body and tilts the camera with the pointer, walks or
// runs with the movement axes, falls and jumps, moves through the character motor, sets the
// crosshair spread that matches its motion, and lets the player use what is straight ahead.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"

namespace fs {
class AudioSource;
class CharacterMotor;
} // namespace fs

class FlashScreen;

class PlayerMovement : public fs::Component
{
public:
    float playerWalkingSpeed = 5;
    float playerRunningSpeed = 15;
    float jumpStrength = 20;
    float verticalRotationLimit = 80;
    std::shared_ptr<fs::AudioClip> pickupSound;
    fs::Ref<FlashScreen> flash;
    float interactionDistance = 3;
    fs::LayerMask interactionMask;
    float forwardMovement = 0;
    float sidewaysMovement = 0;
    float verticalVelocity = 0;
    float verticalRotation = 0;
    fs::Ref<fs::CharacterMotor> cc;
    fs::Ref<fs::AudioSource> source;
    fs::Ref<fs::GameObject> interactBtn;

    void Awake() override;
    void Update() override;

    static void Describe(fs::TypeInfo<PlayerMovement>& t);

private:
    fs::GameObject* InteractionTarget();
};
