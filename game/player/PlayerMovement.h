#pragma once
// The first-person controller: turns the body and tilts the camera with the pointer, walks or
// runs with the movement axes, falls and jumps, moves through the character motor, sets the
// crosshair spread that matches its motion, lets the player use what is straight ahead, and
// collects the pickups the body walks into.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"

#include <vector>

namespace fs {
class AudioSource;
class CharacterMotor;
class Collider;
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
    /// Collects a pickup the body walks into, by the pickup object's tag.
    void OnTriggerEnter(fs::Collider& other) override;

    static void Describe(fs::TypeInfo<PlayerMovement>& t);

private:
    fs::GameObject* InteractionTarget();
    /// Pickups taken and not yet removed (removal waits for the end of the frame): a pickup with
    /// two trigger volumes is still taken once.
    std::vector<fs::Ref<fs::GameObject>> taken_;
};
