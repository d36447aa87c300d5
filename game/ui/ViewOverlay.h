#pragma once
// The screen overlay of the player's comfort options: the frame-rate counter and the captions.
// It is put up (from templates/view_overlay.json, kept across scene loads) only while one of
// the two is on, so a run with the default options has no trace of it, and it follows the
// options from one frame to the next, in menus and levels alike.

#include "engine/core/Ref.h"
#include "engine/core/Subsystem.h"

namespace fs {
class GameObject;
}

class ViewOverlayService : public fs::Subsystem
{
public:
    static constexpr const char* kTemplate = "templates/view_overlay.json";

    explicit ViewOverlayService(fs::Engine& engine) : engine_(engine) {}

    void AfterUpdates(float deltaTime) override;

    /// The overlay's root while it is up, else null.
    fs::GameObject* Root() const;

private:
    fs::Engine& engine_;
    fs::Ref<fs::GameObject> root_;
    bool failed_ = false;
};
