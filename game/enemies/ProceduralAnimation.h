#pragma once
// Flips through a list of sprites at a fixed interval, looping, or removing its object after one
// pass. The schedule keeps its phase: after a long frame it catches up one picture per tick.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace fs {
class SpriteRenderer;
}

class ProceduralAnimation : public fs::Component
{
public:
    /// "Sprite List".
    std::vector<std::shared_ptr<fs::Sprite>> sprites;
    /// "Time between changes to the animation", seconds.
    float interval = 0;
    /// "If true, the object will be destroyed after one animation".
    bool destroyAfter = false;
    /// The frame shown now.
    int index = 0;
    /// The value of `timer` at which the next frame is due.
    float nextTimeChange = 0;
    /// Game seconds since creation.
    float timer = 0;

    void Awake() override;
    void Update() override;

    static void Describe(fs::TypeInfo<ProceduralAnimation>& t);

private:
    void Show();
    fs::Ref<fs::SpriteRenderer> renderer_;
};
