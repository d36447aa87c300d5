/*
 * Slides a door's panel between its starting place and an offset from it, and keeps enemies' paths
 * out of the doorway until the panel is nearly clear. Interaction messages, the player entering or
 * leaving the trigger volume, and the three operations all go through SetOpen, which sets isOpen
 * and plays the sound; Update then does the moving, frame by frame. Awake must have found the
 * panel first, as Update does nothing without it.
 */
#include "game/level/DoorScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Contexts.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"
#include "game/level/LevelManager.h"

using namespace fs;

void DoorScript::Describe(TypeInfo<DoorScript>& t)
{
    t.Field("type", &DoorScript::type)
        .Field("trigger", &DoorScript::trigger)
        .Field("keyType", &DoorScript::keyType)
        .Field("interactionDistance", &DoorScript::interactionDistance)
        .Field("speed", &DoorScript::speed)
        .Field("endPosition", &DoorScript::endPosition)
        .Field("Base", &DoorScript::Base)
        .Field("Red", &DoorScript::Red)
        .Field("Blue", &DoorScript::Blue)
        .Field("Yellow", &DoorScript::Yellow)
        .Field("Green", &DoorScript::Green)
        .Field("startPosition", &DoorScript::startPosition)
        .Field("doors", &DoorScript::doors)
        .Field("isOpen", &DoorScript::isOpen)
        .Field("isMoving", &DoorScript::isMoving)
        .Field("anim", &DoorScript::anim)
        .Field("velocity", &DoorScript::velocity)
        .Field("openSound", &DoorScript::openSound)
        .Field("closeSound", &DoorScript::closeSound)
        .Message(msg::Interaction, &DoorScript::Interaction)
        .Operation("OpenDoor", &DoorScript::OpenDoor)
        .Operation("CloseDoor", &DoorScript::CloseDoor)
        .Operation("MoveDoor", &DoorScript::MoveDoor)
        .Validate([](const DoorScript& d, ValidateContext& ctx) {
            GameObject* panel = nullptr;
            for (GameObject* c : d.Object().Children())
                if (c->Name() == "Door") {
                    panel = c;
                    break;
                }
            if (!panel)
                ctx.Error("DoorScript", "a door needs its panel: a direct child named \"Door\"");
            else if (!panel->GetComponent<MeshRenderer>())
                ctx.Error("DoorScript", "the door's panel \"" + panel->Path() + "\" needs a MeshRenderer");
            // An interaction door ignores trigger events, so it needs no volume; for an automatic
            // one, a single trigger collider among several is enough.
            if (d.trigger == DoorTrigger::Automatic) {
                bool volume = false;
                for (Collider* c : d.Object().GetComponents<Collider>())
                    volume = volume || c->IsTrigger();
                if (!volume)
                    ctx.Error("DoorScript.trigger",
                              "an automatic door needs a trigger collider (isTrigger: true) on its object");
            }
        });
}

void DoorScript::Awake()
{
    doorway_ = GetComponent<NavMeshObstacle>();
    doors = Object().FindChild("Door");
    GameObject* panel = doors.Get();
    if (!panel)
        return;
    // The panel's placed position is the closed one; a startPosition set in the level data is
    // overwritten here.
    startPosition = panel->LocalPosition();
    anim = panel->GetComponent<Animator>();
    if (auto* mesh = panel->GetComponent<MeshRenderer>())
        mesh->material = GetMaterial();
}

std::shared_ptr<Material> DoorScript::GetMaterial() const
{
    switch (keyType) {
    case KeyType::RedKey:
        return Red;
    case KeyType::BlueKey:
        return Blue;
    case KeyType::YellowKey:
        return Yellow;
    case KeyType::GreenKey:
        return Green;
    default:
        return Base;
    }
}

// The key is looked up at each attempt and not taken away, so one red key opens every red door.
bool DoorScript::CheckKey() const
{
    if (keyType == KeyType::None)
        return true;
    // The keys held are the level manager's; a level without one keeps its key doors shut.
    const LevelManager* level = LevelManager::Instance();
    if (!level)
        return false;
    switch (keyType) {
    case KeyType::RedKey:
        return level->redKeys;
    case KeyType::BlueKey:
        return level->blueKeys;
    case KeyType::YellowKey:
        return level->yellowKeys;
    case KeyType::GreenKey:
        return level->greenKeys;
    default:
        return false;
    }
}

// Asking for the state the door is already in plays no sound. A missing AudioSource or clip leaves
// the door silent but still moving.
void DoorScript::SetOpen(bool open)
{
    if (open != isOpen)
        if (auto* source = GetComponent<AudioSource>())
            if (const auto& clip = open ? openSound : closeSound)
                source->PlayOneShot(clip);
    isOpen = open;
    velocity = Vec3(0); // also when nothing changed: a panel in mid-slide starts again from rest
}

void DoorScript::Interaction()
{
    if (trigger != DoorTrigger::Interaction || !CheckKey() || type != DoorType::Slide)
        return;
    SetOpen(!isOpen);
}

void DoorScript::OnTriggerEnter(Collider& other)
{
    if (!other.Object().CompareTag("Player") || trigger != DoorTrigger::Automatic || !CheckKey() ||
        type != DoorType::Slide)
        return;
    SetOpen(true);
}

void DoorScript::OnTriggerExit(Collider& other)
{
    if (!other.Object().CompareTag("Player") || trigger != DoorTrigger::Automatic || !CheckKey() ||
        type != DoorType::Slide)
        return;
    SetOpen(false);
}

// Opens without looking at the trigger kind, the key or the door type, and CloseDoor and MoveDoor
// skip them too; those tests sit in Interaction and the trigger handlers.
void DoorScript::OpenDoor()
{
    SetOpen(true);
}

void DoorScript::CloseDoor()
{
    SetOpen(false);
}

void DoorScript::MoveDoor()
{
    SetOpen(!isOpen);
}

void DoorScript::Update()
{
    GameObject* panel = doors.Get();
    if (!panel)
        return;
    // endPosition is an offset, not a place: from (1, 0, 0) with endPosition (0, 3, 0) the open
    // panel rests at (1, 3, 0).
    const Vec3 target = isOpen ? startPosition + endPosition : startPosition;
    // The smoothing time is what `speed` gives at 60 frames a second, so a door takes as long to
    // open at any frame rate.
    const float smoothTime = speed / kSmoothingFrameTime;
    const Vec3 at = panel->LocalPosition();
    // SmoothDamp carries the panel's pace from frame to frame in velocity, which is why SetOpen
    // clears it. The smoothing time grows with `speed`, so a larger value makes a slower door.
    const Vec3 next = SmoothDamp(at, target, velocity, smoothTime, kInfinity, DeltaTime());
    if (next != at)
        panel->SetLocalPosition(next);
    // Enemies' paths go through the doorway only once the panel is nearly out of the way, and
    // stop as soon as it starts to close.
    if (NavMeshObstacle* doorway = doorway_.Get()) {
        const float travel = glm::dot(endPosition, endPosition);
        // Both sides carry the squared length of endPosition, so no square root is needed: for (0,
        // 3, 0) travel is 9, and a panel moved 2.4 along gives 7.2, the 80 percent mark. A zero
        // endPosition leaves nothing to slide, so the doorway counts as clear once the door is
        // open.
        const bool clear =
            isOpen && (travel <= 0 || glm::dot(next - startPosition, endPosition) >= 0.8f * travel);
        // The obstacle is enabled while the doorway is blocked, so equal values mean it is due to
        // switch; in other frames it is left alone.
        if (doorway->Enabled() == clear)
            doorway->SetEnabled(!clear);
    }
}
