/*
 * Steps a SpriteRenderer through a picture list against an accumulated clock. Awake shows the
 * picture at the starting index and sets the first due time; Update adds the frame's time and,
 * once the due time is reached, moves on by one picture, wrapping round or destroying the object
 * at the end of the list.
 */
#include "game/enemies/ProceduralAnimation.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderComponents.h"

using namespace fs;

void ProceduralAnimation::Describe(TypeInfo<ProceduralAnimation>& t)
{
    t.Field("sprites", &ProceduralAnimation::sprites)
        .Field("interval", &ProceduralAnimation::interval)
        .Field("destroyAfter", &ProceduralAnimation::destroyAfter)
        .Field("index", &ProceduralAnimation::index)
        .Field("nextTimeChange", &ProceduralAnimation::nextTimeChange)
        .Field("timer", &ProceduralAnimation::timer)
        .Validate([](const ProceduralAnimation& p, ValidateContext& ctx) {
            if (p.sprites.empty())
                ctx.Error("ProceduralAnimation.sprites", "an animation needs at least one picture");
            if (!p.Object().GetComponent<SpriteRenderer>())
                ctx.Error("ProceduralAnimation", "the pictures need a SpriteRenderer on the object");
            if (p.interval < 0)
                ctx.Error("ProceduralAnimation.interval", "the time between pictures cannot be negative");
        });
}

void ProceduralAnimation::Awake()
{
    renderer_ = GetComponent<SpriteRenderer>();
    nextTimeChange = interval;
    Show();
}

void ProceduralAnimation::Show()
{
    // An empty list or an index out of range leaves the renderer's picture alone.
    if (index < 0 || index >= static_cast<int>(sprites.size()))
        return;
    if (SpriteRenderer* r = renderer_.Get())
        r->sprite = sprites[static_cast<std::size_t>(index)];
}

void ProceduralAnimation::Update()
{
    // An empty list has nothing to show and never ends.
    const int count = static_cast<int>(sprites.size());
    if (count == 0)
        return;
    timer += DeltaTime();
    if (timer < nextTimeChange)
        return;
    index += 1;
    if (index == count) {
        if (destroyAfter)
            GetScene().Destroy(&Object());
        else
            index = 0;
    }
    // Counted from the old due time, not from the timer: with an interval of 0.1 and a timer that
    // jumps to 0.35, the due time goes to 0.2, 0.3 and 0.4 on successive ticks, one picture each.
    // An interval of 0 changes the picture every tick.
    nextTimeChange += interval;
    // With destroyAfter the last picture stays until the object goes.
    if (index != count)
        Show();
}
