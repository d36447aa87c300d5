#pragma once
// A walk-in way out of the level: when the player walks into its trigger volume it plays its
// sound and calls its event list (usually the level manager's GenerateEndStats), once.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"

class LevelExit : public fs::Component
{
public:
    fs::EventList onExit;                     ///< called when the player first walks in
    std::shared_ptr<fs::AudioClip> exitSound; ///< played once on the exit's audio source, if any
    bool used = false;                        ///< set once the player has gone through

    void OnTriggerEnter(fs::Collider& other) override;

    static void Describe(fs::TypeInfo<LevelExit>& t);
};
