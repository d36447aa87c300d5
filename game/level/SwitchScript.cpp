/*
 * Flips isOpen on each Interaction message, plays the click and fires the matching event list;
 * Start fires TurnOff without a click.
 */
#include "game/level/SwitchScript.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "game/Messages.h"

using namespace fs;

void SwitchScript::Describe(TypeInfo<SwitchScript>& t)
{
    t.Field("TurnOff", &SwitchScript::TurnOff)
        .Field("TurnOn", &SwitchScript::TurnOn)
        .Field("isOpen", &SwitchScript::isOpen)
        .Field("clickSound", &SwitchScript::clickSound)
        .Message(msg::Interaction, &SwitchScript::Interaction);
}

void SwitchScript::Start()
{
    TurnOff.Invoke();
}

void SwitchScript::Interaction()
{
    const bool was = isOpen;
    // Stored before the events fire, so a handler reading isOpen sees the new state.
    isOpen = !was;
    if (auto* source = GetComponent<AudioSource>(); source && clickSound)
        source->PlayOneShot(clickSound);
    if (was)
        TurnOff.Invoke();
    else
        TurnOn.Invoke();
}
