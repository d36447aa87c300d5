#pragma once
// A sliding door: its panel, the child named "Door", glides between where it was placed (closed)
// and that place plus `endPosition` (open), in the panel's local coordinates so the door works
// wherever its object stands. It opens on the player's interaction, automatically while the
// player stands in its trigger volume, or only through OpenDoor, CloseDoor and MoveDoor (a
// switch's event lists). A door may need a coloured key; its panel wears that key's colour.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/FieldCodecs.h"
#include "game/level/KeyType.h"

#include <memory>

namespace fs {
class Animator;
class NavMeshObstacle;
} // namespace fs

enum class DoorType : int
{
    Slide = 0,
};

inline const fs::EnumTable& DescribeEnum(DoorType)
{
    static const fs::EnumTable t{{"Slide", 0}};
    return t;
}

enum class DoorTrigger : int
{
    None = -1,
    Interaction = 0,
    Automatic = 1,
};

inline const fs::EnumTable& DescribeEnum(DoorTrigger)
{
    static const fs::EnumTable t{{"None", -1}, {"Interaction", 0}, {"Automatic", 1}};
    return t;
}

class DoorScript : public fs::Component
{
public:
    DoorType type = DoorType::Slide;
    DoorTrigger trigger = DoorTrigger::Interaction;
    KeyType keyType = KeyType::None;
    /// Declared reach; the player's own reach decides.
    float interactionDistance = 2.5f;
    /// Smoothing of the slide: the panel takes about speed x 60 seconds to reach its goal.
    float speed = 0;
    fs::Vec3 endPosition{0}; ///< metres, from closed to open, in the panel's local coordinates
    std::shared_ptr<fs::Material> Base;
    std::shared_ptr<fs::Material> Red;
    std::shared_ptr<fs::Material> Blue;
    std::shared_ptr<fs::Material> Yellow;
    std::shared_ptr<fs::Material> Green;
    fs::Vec3 startPosition{0}; ///< the panel's local position on creation: closed
    fs::Ref<fs::GameObject> doors;
    bool isOpen = false; ///< wanted: the panel travels to (or stays at) the open place
    bool isMoving = false;
    fs::Ref<fs::Animator> anim;
    fs::Vec3 velocity{0};
    /// Played from the AudioSource of the door's object when it starts to open or to close.
    std::shared_ptr<fs::AudioClip> openSound;
    std::shared_ptr<fs::AudioClip> closeSound;

    void Awake() override;
    void Update() override;
    void OnTriggerEnter(fs::Collider& other) override;
    void OnTriggerExit(fs::Collider& other) override;

    void Interaction();
    void OpenDoor();
    void CloseDoor();
    void MoveDoor();
    /// Whether the player holds the key this door needs (a key door without a LevelManager in
    /// the level stays shut).
    bool CheckKey() const;
    std::shared_ptr<fs::Material> GetMaterial() const;

    /// The frame time the slide's smoothing is worked out for, whatever the frame rate.
    static constexpr float kSmoothingFrameTime = 1.0f / 60.0f;

    static void Describe(fs::TypeInfo<DoorScript>& t);

private:
    void SetOpen(bool open);
    /// The doorway on the navigation mesh, shut while the door is closed (found on creation).
    fs::Ref<fs::NavMeshObstacle> doorway_;
};
