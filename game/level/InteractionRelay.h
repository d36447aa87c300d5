#pragma once
// Passes the player's interaction on to another object: a door's panel carries the collider the
// player aims at, while the door's script sits on the door object that owns the panel.

#include "engine/core/Component.h"

class InteractionRelay : public fs::Component
{
public:
    /// Where the interaction goes; none: this object's parent.
    fs::Ref<fs::GameObject> target;

    void Interaction();

    static void Describe(fs::TypeInfo<InteractionRelay>& t);
};
