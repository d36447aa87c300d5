#include "game/player/PlayerMovement.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"
#include "game/flow/GameManager.h"
#include "game/flow/Progression.h"
#include "game/level/BonusScript.h"
#include "game/level/LevelManager.h"
#include "game/player/FlashScreen.h"
#include "game/player/PlayerHealth.h"
#include "game/weapons/DynamicCrosshair.h"

#include <algorithm>

using namespace fs;

namespace {
/// How fast the turning keys ("Turn") turn the player, degrees per second.
constexpr float kKeyTurnDegrees = 150;
} // namespace

void PlayerMovement::Describe(TypeInfo<PlayerMovement>& t)
{
    t.Field("playerWalkingSpeed", &PlayerMovement::playerWalkingSpeed)
        .Field("playerRunningSpeed", &PlayerMovement::playerRunningSpeed)
        .Field("jumpStrength", &PlayerMovement::jumpStrength)
        .Field("verticalRotationLimit", &PlayerMovement::verticalRotationLimit)
        .Field("pickupSound", &PlayerMovement::pickupSound)
        .Field("flash", &PlayerMovement::flash)
        .Field("interactionDistance", &PlayerMovement::interactionDistance)
        .Field("interactionMask", &PlayerMovement::interactionMask)
        .Field("forwardMovement", &PlayerMovement::forwardMovement)
        .Field("sidewaysMovement", &PlayerMovement::sidewaysMovement)
        .Field("verticalVelocity", &PlayerMovement::verticalVelocity)
        .Field("verticalRotation", &PlayerMovement::verticalRotation)
        .Field("cc", &PlayerMovement::cc)
        .Field("source", &PlayerMovement::source)
        .Field("interactBtn", &PlayerMovement::interactBtn);
}

void PlayerMovement::Awake()
{
    cc = Object().GetComponent<CharacterMotor>();
    source = Object().GetComponent<AudioSource>();
}

GameObject* PlayerMovement::InteractionTarget()
{
    GameObject* camera = nullptr;
    for (GameObject* c : Object().Children())
        if (c->CompareTag("MainCamera")) {
            camera = c;
            break;
        }
    PhysicsService* physics = Context().Get<PhysicsService>();
    if (!camera || !physics)
        return nullptr;
    // Through the centre of the view: straight along the camera's forward axis.
    RaycastHit hit;
    if (!physics->RayCast(camera->Position(), camera->Forward(), interactionDistance, interactionMask, &hit))
        return nullptr;
    return hit.object;
}

void PlayerMovement::Update()
{
    GameManager* gm = GameManager::Instance();
    if (gm && gm->paused)
        return;
    const Input& input = Context().GetInput();
    CharacterMotor* motor = cc.Get();

    // Turning and tilting take the pointer axes as degrees, with no frame-time factor; the
    // turning keys turn at a steady rate.
    Object().Rotate(kUp, input.GetAxis("Mouse X") + input.GetAxis("Turn") * kKeyTurnDegrees * DeltaTime());
    verticalRotation = std::clamp(verticalRotation - input.GetAxis("Mouse Y"), -verticalRotationLimit,
                                  verticalRotationLimit);
    for (GameObject* c : Object().Children())
        if (c->CompareTag("MainCamera")) {
            c->SetLocalRotation(AngleAxis(verticalRotation, kRight));
            break;
        }

    const float v = input.GetAxis("Vertical");
    const float h = input.GetAxis("Horizontal");
    const bool running = input.GetButton("Run");
    const bool grounded = motor && motor->IsGrounded();
    if (grounded) {
        forwardMovement = v * playerWalkingSpeed;
        sidewaysMovement = h * playerWalkingSpeed;
        if (running) {
            forwardMovement = v * playerRunningSpeed;
            sidewaysMovement = h * playerRunningSpeed;
        }
        if (v != 0 || h != 0)
            DynamicCrosshair::spread =
                static_cast<float>(running ? DynamicCrosshair::RUN_SPREAD : DynamicCrosshair::WALK_SPREAD);
    } else {
        // In the air the speed of the last grounded tick carries on; there is no steering.
        DynamicCrosshair::spread = static_cast<float>(DynamicCrosshair::JUMP_SPREAD);
    }

    PhysicsService* physics = Context().Get<PhysicsService>();
    Vec3 gravity = physics ? physics->Gravity() : Context().World().gravity;
    verticalVelocity += gravity.y * DeltaTime();
    if (input.GetButton("Jump") && grounded)
        verticalVelocity = jumpStrength;

    bool aimingAtSomething = InteractionTarget() != nullptr;
    if (GameObject* button = interactBtn.Get())
        button->SetActive(aimingAtSomething);
    if (input.GetButtonDown("Interact"))
        if (GameObject* target = InteractionTarget())
            target->SendMessage(msg::Interaction);

    // The axes are not normalised: both at full deflection move sqrt(2) times as fast.
    Vec3 displacement =
        Object().Rotation() * Vec3(sidewaysMovement, verticalVelocity, forwardMovement) * DeltaTime();
    if (motor)
        motor->Move(displacement);
}

// A pickup is never refused: at full health, with a key already held or with ammunition that has
// no pool it is still used up, with its flash and sound. A key flashes like ammunition.
void PlayerMovement::OnTriggerEnter(Collider& other)
{
    GameObject& pickup = other.Object();
    BonusScript* bonus = pickup.GetComponent<BonusScript>();
    if (!bonus)
        return; // the level checks name any tagged pickup without one
    std::erase_if(taken_, [](const Ref<GameObject>& r) { return !r; });
    for (const Ref<GameObject>& r : taken_)
        if (r.Get() == &pickup)
            return;
    FlashScreen* screen = flash.Get();
    if (pickup.CompareTag("HealthBonus")) {
        if (auto* h = Object().GetComponent<PlayerHealth>())
            h->AddHealth(static_cast<float>(bonus->Health), bonus->godBonus);
        if (screen)
            screen->HealthBonus();
    } else if (pickup.CompareTag("ArmorBonus")) {
        if (auto* h = Object().GetComponent<PlayerHealth>())
            h->AddArmor(static_cast<float>(bonus->Armor), bonus->godBonus);
        if (screen)
            screen->ArmorBonus();
    } else if (pickup.CompareTag("AmmoBonus")) {
        if (GameManager* gm = GameManager::Instance())
            gm->AddAmmo(bonus->ammoType, bonus->AmmoAmount * Progression::AmmoFactor());
        if (screen)
            screen->AmmoBonus();
    } else if (pickup.CompareTag("KeyBonus")) {
        if (LevelManager* level = LevelManager::Instance())
            level->GiveKey(bonus->keyType);
        if (screen)
            screen->AmmoBonus();
    } else {
        return;
    }
    if (AudioSource* s = source.Get())
        s->PlayOneShot(bonus->pickupSound ? bonus->pickupSound : pickupSound);
    if (LevelManager* level = LevelManager::Instance())
        level->CollectItem(bonus);
    taken_.push_back(Ref<GameObject>(&pickup));
    GetScene().Destroy(&pickup);
}
