#pragma once
// A two-state wall switch: each interaction flips it and fires TurnOn or TurnOff, which the level
// binds to what it controls (a door's OpenDoor, the switch's own pictures). It fires TurnOff once
// before its first frame so that everything it controls starts off.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"

#include <memory>

class SwitchScript : public fs::Component
{
public:
    fs::EventList TurnOff;
    fs::EventList TurnOn;
    bool isOpen = false; ///< on
    /// Played from the AudioSource of the switch's object on every interaction.
    std::shared_ptr<fs::AudioClip> clickSound;

    void Start() override;
    void Interaction();

    static void Describe(fs::TypeInfo<SwitchScript>& t);
};
