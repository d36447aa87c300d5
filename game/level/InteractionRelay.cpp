/*
 * Forwards an Interaction message to a chosen object or to the parent.
 */
#include "game/level/InteractionRelay.h"

#include "engine/core/GameObject.h"
#include "game/Messages.h"

using namespace fs;

void InteractionRelay::Describe(TypeInfo<InteractionRelay>& t)
{
    t.Field("target", &InteractionRelay::target).Message(msg::Interaction, &InteractionRelay::Interaction);
}

void InteractionRelay::Interaction()
{
    GameObject* to = target.WasSet() ? target.Get() : Object().Parent();
    if (to && to != &Object())
        to->SendMessage(msg::Interaction);
}
