#include "game/level/LevelExit.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"

using namespace fs;

void LevelExit::Describe(TypeInfo<LevelExit>& t)
{
    t.Field("onExit", &LevelExit::onExit)
        .Field("exitSound", &LevelExit::exitSound)
        .Field("used", &LevelExit::used);
}

void LevelExit::OnTriggerEnter(Collider& other)
{
    if (used || !other.Object().CompareTag("Player"))
        return;
    used = true;
    if (auto* source = GetComponent<AudioSource>())
        source->PlayOneShot(exitSound);
    onExit.Invoke();
}
