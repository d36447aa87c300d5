#pragma once
// A still object's picture by the compass side the camera sees it from, in world axes: 0 from
// +z, 1 from +x, 2 from -z, 3 from -x. The object's own turn plays no part.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace fs {
class Animator;
class SpriteRenderer;
} // namespace fs

class StaticBillboardChange : public fs::Component
{
public:
    /// "Sprite List" [Forward, Backward, Right, Left].
    std::vector<std::shared_ptr<fs::Sprite>> sprites;
    /// "Animation List" [Forward, Backward, Right, Left]: names of the Animator's states.
    std::vector<std::string> anims;
    /// "Specifies whether sprites or animations are to be displayed".
    bool isAnimated = false;
    fs::Ref<fs::Animator> anim;
    fs::Ref<fs::SpriteRenderer> sr;
    /// Degrees, 0..360: the viewing direction computed on the last frame tick.
    float angle = 0;

    void Awake() override;
    void Update() override;

    /// 180 + the compass angle from the object to the camera, in degrees.
    float GetAngle();
    void ChangeSprite(int index);

    /// The picture for `angle`, or -1 at exactly 0 or 360 (the picture stays as it is).
    static int IndexFor(float angle);

    static void Describe(fs::TypeInfo<StaticBillboardChange>& t);
};
