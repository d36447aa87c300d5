#pragma once
// An enemy's picture by the angle between its facing (its "Vision" child) and the camera's:
// front, back, right side or left side, and the death picture once its body is dead. Works with
// single sprites or with animation states.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fs {
class Animator;
class SpriteRenderer;
} // namespace fs

class Enemy;

class DynamicBillboardChange : public fs::Component
{
public:
    /// By index: 0 front, 1 back, 2 right side, 3 left side.
    std::vector<std::shared_ptr<fs::Sprite>> sprites;
    std::vector<std::string> animStates{"Forward", "Backward", "Right", "Left"};
    std::string deathAnim = "Death";
    std::shared_ptr<fs::Sprite> deathSprite;
    /// The body whose health decides death; may be left empty (never dies).
    fs::Ref<Enemy> enemy;
    bool isAnimated = false;
    fs::Ref<fs::Animator> anim;
    fs::Ref<fs::SpriteRenderer> sr;

    void Awake() override;
    void Update() override;
    void PrefetchUpdate() const override;

    /// The whole frame step: the death picture, or the picture for the angle.
    void GetAngle();
    /// Index 0..3 as above; a negative index shows the death picture.
    void ChangeSprite(int index);

    /// The picture for camera forward `c`, enemy facing `v` and camera right `r` (only x and z
    /// are used, as they are, not made unit length).
    static int IndexFor(fs::Vec3 c, fs::Vec3 v, fs::Vec3 r);

    static void Describe(fs::TypeInfo<DynamicBillboardChange>& t);

private:
    /// The child "Vision", looked up again only when the scene's objects, names or parents have
    /// changed since the last look.
    fs::GameObject* Eyes();

    fs::GameObject* eyes_ = nullptr;
    std::uint64_t eyesVersion_ = 0;
};
