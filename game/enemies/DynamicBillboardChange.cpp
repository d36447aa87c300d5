#include "game/enemies/DynamicBillboardChange.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"
#include "game/enemies/Enemy.h"

using namespace fs;

void DynamicBillboardChange::Describe(TypeInfo<DynamicBillboardChange>& t)
{
    t.Field("sprites", &DynamicBillboardChange::sprites)
        .Field("animStates", &DynamicBillboardChange::animStates)
        .Field("deathAnim", &DynamicBillboardChange::deathAnim)
        .Field("deathSprite", &DynamicBillboardChange::deathSprite)
        .Field("enemy", &DynamicBillboardChange::enemy)
        .Field("isAnimated", &DynamicBillboardChange::isAnimated)
        .Field("anim", &DynamicBillboardChange::anim)
        .Field("sr", &DynamicBillboardChange::sr)
        .Validate([](const DynamicBillboardChange& b, ValidateContext& ctx) {
            const GameObject& o = b.Object();
            if (b.isAnimated) {
                if (!o.GetComponent<Animator>())
                    ctx.Error("DynamicBillboardChange.isAnimated",
                              "animated pictures need an Animator on the object");
                if (b.animStates.size() != 4)
                    ctx.Error("DynamicBillboardChange.animStates",
                              "four state names are needed [front, back, right, left], not " +
                                  std::to_string(b.animStates.size()));
            } else {
                if (!o.GetComponent<SpriteRenderer>())
                    ctx.Error("DynamicBillboardChange", "the pictures need a SpriteRenderer on the object");
                if (b.sprites.size() != 4)
                    ctx.Error("DynamicBillboardChange.sprites",
                              "four pictures are needed [front, back, right, left], not " +
                                  std::to_string(b.sprites.size()));
            }
        });
}

void DynamicBillboardChange::Awake()
{
    anim = GetComponent<Animator>();
    sr = GetComponent<SpriteRenderer>();
}

void DynamicBillboardChange::PrefetchUpdate() const
{
    // The animator has no Update of its own; the eyes are the enemy's child.
    anim.Prefetch();
    if (eyes_ && eyesVersion_ == Object().GetScene()->StructureVersion())
        eyes_->PrefetchTransform();
}

void DynamicBillboardChange::Update()
{
    GetAngle();
}

int DynamicBillboardChange::IndexFor(Vec3 c, Vec3 v, Vec3 r)
{
    // Not unit length: a camera pitched up or down makes k small and shows the sides.
    const float k = c.x * v.x + c.z * v.z;
    if (k < -0.5f && k >= -1)
        return 0; // the enemy faces the camera
    if (k > 0.5f && k <= 1)
        return 1; // it faces away
    const float s = v.x * r.x + v.z * r.z;
    return s >= 0 ? 2 : 3;
}

void DynamicBillboardChange::GetAngle()
{
    if (Enemy* body = enemy.Get(); body && body->health <= 0) {
        ChangeSprite(-1);
        return;
    }
    GameObject* camera = GetScene().FindWithTag("MainCamera");
    if (!camera)
        return;
    // Without eyes the enemy's own object gives its facing.
    GameObject* eyes = Eyes();
    const Vec3 v = (eyes ? eyes : &Object())->Forward();
    ChangeSprite(IndexFor(camera->Forward(), v, camera->Right()));
}

GameObject* DynamicBillboardChange::Eyes()
{
    // Ten thousand enemies ask every frame. While the version stands no object has been removed,
    // renamed or moved to another parent, so the child found last time is still the answer.
    const std::uint64_t version = GetScene().StructureVersion();
    if (version != eyesVersion_) {
        eyes_ = Object().FindChild("Vision");
        eyesVersion_ = version;
    }
    return eyes_;
}

void DynamicBillboardChange::ChangeSprite(int index)
{
    if (index < 0) {
        if (isAnimated) {
            if (Animator* a = anim.Get())
                a->Play(deathAnim);
        } else if (SpriteRenderer* r = sr.Get()) {
            r->sprite = deathSprite;
        }
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    // A list too short for the index leaves the picture as it is.
    if (isAnimated) {
        if (Animator* a = anim.Get(); a && i < animStates.size())
            a->Play(animStates[i]);
    } else if (SpriteRenderer* r = sr.Get(); r && i < sprites.size()) {
        r->sprite = sprites[i];
    }
}
