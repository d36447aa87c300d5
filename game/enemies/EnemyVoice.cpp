/*
 * Turns changes in an enemy's health, current state and attack timer into one-shot sounds. Start
 * looks up the components; each Update then compares the present values with those kept from an
 * earlier frame, plays a clip for a change and stores the new values. Health comes first, because
 * a dead body ends the update before the other two are looked at.
 */
#include "game/enemies/EnemyVoice.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "game/enemies/AttackState.h"
#include "game/enemies/ChaseState.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"

using namespace fs;

void EnemyVoice::Describe(TypeInfo<EnemyVoice>& t)
{
    t.Field("alertSound", &EnemyVoice::alertSound)
        .Field("attackSound", &EnemyVoice::attackSound)
        .Field("hurtSound", &EnemyVoice::hurtSound)
        .Field("deathSound", &EnemyVoice::deathSound)
        .Field("source", &EnemyVoice::source)
        .Validate([](const EnemyVoice& v, ValidateContext& ctx) {
            if (!v.Object().GetComponent<AudioSource>())
                ctx.Error("EnemyVoice", "the sounds need an AudioSource on the object");
        });
}

void EnemyVoice::Start()
{
    source = GetComponent<AudioSource>();
    states_ = GetComponent<EnemyStates>();
    body_ = GetComponent<Enemy>();
    // Seeded here so that damage taken before the first Update still shows as a drop.
    if (Enemy* body = body_.Get())
        health_ = body->health;
}

void EnemyVoice::Play(const std::shared_ptr<AudioClip>& clip)
{
    if (AudioSource* s = source.Get(); s && clip)
        s->PlayOneShot(clip);
}

void EnemyVoice::Update()
{
    if (Enemy* body = body_.Get()) {
        // A fall from 30 to 10 plays the hurt sound, one from 10 to -5 the death sound; once the
        // stored health is 0 or less, further hits are silent.
        if (body->health < health_ && health_ > 0)
            Play(body->health > 0 ? hurtSound : deathSound);
        health_ = body->health;
        if (health_ <= 0)
            return;
    }
    EnemyStates* states = states_.Get();
    if (!states || !states->Enabled())
        return;
    // Chase and attack count as one condition, so switching between them does not repeat the cry.
    const bool hunting =
        states->currentState == states->chaseState.get() || states->currentState == states->attackState.get();
    if (hunting && !hunting_)
        Play(alertSound);
    hunting_ = hunting;
    // The shared attack timer starts over at every strike and every missile.
    if (const AttackState* attack = states->attackState.get()) {
        if (attack->timer < attackTimer_)
            Play(attackSound);
        attackTimer_ = attack->timer;
    }
}
