/*
 * Ends the level through its event list when an object tagged "Player" enters the trigger. The
 * used flag lets this happen once, and validation reports an exit that could not be entered or
 * would call nothing.
 */
#include "game/level/LevelExit.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Contexts.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

using namespace fs;

void LevelExit::Describe(TypeInfo<LevelExit>& t)
{
    t.Field("onExit", &LevelExit::onExit)
        .Field("exitSound", &LevelExit::exitSound)
        .Field("used", &LevelExit::used)
        .Validate([](const LevelExit& exit, ValidateContext& ctx) {
            // One trigger among the object's colliders is enough; the others may be solid.
            bool trigger = false;
            for (const Collider* c : exit.Object().GetComponents<Collider>())
                trigger = trigger || c->IsTrigger();
            if (!trigger)
                ctx.Error("LevelExit", "the exit needs a trigger collider (isTrigger true) to walk into");
            if (exit.onExit.Empty())
                ctx.Error("LevelExit.onExit",
                          "the exit calls nothing: add the level manager's GenerateEndStats");
        });
}

void LevelExit::OnTriggerEnter(Collider& other)
{
    if (used || !other.Object().CompareTag("Player"))
        return;
    // Set before the events run, so a second trigger entry caused by them cannot invoke the list
    // again.
    used = true;
    if (auto* source = GetComponent<AudioSource>())
        source->PlayOneShot(exitSound);
    onExit.Invoke();
}
