/*
 * Picks one of four pictures or animation states from where the main camera stands around the
 * object. Each Update turns the camera's offset into an angle, the angle into an index from 0 to
 * 3, and hands that index to the SpriteRenderer or, when animated, to the Animator. Awake has to
 * find those two components first.
 */
#include "game/enemies/StaticBillboardChange.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"

#include <cmath>

using namespace fs;

void StaticBillboardChange::Describe(TypeInfo<StaticBillboardChange>& t)
{
    t.Field("sprites", &StaticBillboardChange::sprites)
        .Field("anims", &StaticBillboardChange::anims)
        .Field("isAnimated", &StaticBillboardChange::isAnimated)
        .Field("anim", &StaticBillboardChange::anim)
        .Field("sr", &StaticBillboardChange::sr)
        .Field("angle", &StaticBillboardChange::angle)
        .Validate([](const StaticBillboardChange& b, ValidateContext& ctx) {
            const GameObject& o = b.Object();
            // Only the list and the component that the chosen mode uses are checked; the other
            // list may be any length.
            if (b.isAnimated) {
                if (!o.GetComponent<Animator>())
                    ctx.Error("StaticBillboardChange.isAnimated",
                              "animated pictures need an Animator on the object");
                if (b.anims.size() != 4)
                    ctx.Error("StaticBillboardChange.anims",
                              "four animation states are needed [Forward, Backward, "
                              "Right, Left], not " +
                                  std::to_string(b.anims.size()));
            } else {
                if (!o.GetComponent<SpriteRenderer>())
                    ctx.Error("StaticBillboardChange", "the pictures need a SpriteRenderer on the object");
                if (b.sprites.size() != 4)
                    ctx.Error("StaticBillboardChange.sprites",
                              "four pictures are needed [Forward, Backward, Right, "
                              "Left], not " +
                                  std::to_string(b.sprites.size()));
            }
        });
}

void StaticBillboardChange::Awake()
{
    anim = GetComponent<Animator>();
    sr = GetComponent<SpriteRenderer>();
}

float StaticBillboardChange::GetAngle()
{
    GameObject* camera = GetScene().FindWithTag("MainCamera");
    const Vec3 c = camera ? camera->Position() : Object().Position();
    const Vec3 o = Object().Position();
    // Height plays no part. The factor turns radians into degrees, and adding 180 moves the range
    // from -180..180 to 0..360: a camera 5 units toward +z gives 90 + 180 = 270, which is picture
    // 0.
    return 180 + Atan2(c.z - o.z, c.x - o.x) * 57.29578f;
}

int StaticBillboardChange::IndexFor(float a)
{
    // The ranges for 0 and 2 include their edges and those for 1 and 3 do not, so 225 gives 0 and
    // 135 gives 2, with no gap or overlap at the corners.
    if (a >= 225 && a <= 315)
        return 0;
    if (a > 135 && a < 225)
        return 1;
    if (a >= 45 && a <= 135)
        return 2;
    // This side straddles the point where the angle wraps, so it needs two ranges: 350 and 10 both
    // give 3.
    if ((a > 0 && a < 45) || (a > 315 && a < 360))
        return 3;
    return -1;
}

void StaticBillboardChange::Update()
{
    // Without a camera the last angle and picture stay; GetAngle alone would fall back to a zero
    // offset.
    if (!GetScene().FindWithTag("MainCamera"))
        return;
    angle = GetAngle();
    if (int index = IndexFor(angle); index >= 0)
        ChangeSprite(index);
}

void StaticBillboardChange::ChangeSprite(int index)
{
    // A list too short for the index changes nothing.
    const auto i = static_cast<std::size_t>(index);
    if (!isAnimated) {
        if (SpriteRenderer* r = sr.Get(); r && i < sprites.size())
            r->sprite = sprites[i];
    } else if (Animator* a = anim.Get(); a && i < anims.size()) {
        a->Play(anims[i]);
    }
}
