#include "game/weapons/Explosion.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

using namespace fs;

void Explosion::Describe(TypeInfo<Explosion>& t)
{
    t.Field("explosionSound", &Explosion::explosionSound).Field("source", &Explosion::source);
}

void Explosion::Awake()
{
    source = Object().GetComponent<AudioSource>();
}

// Before the first frame tick, so the rocket that made it has handed over its sound.
void Explosion::Start()
{
    if (AudioSource* s = source.Get(); s && explosionSound)
        s->PlayOneShot(explosionSound);
}
