#pragma once
// An enemy's sounds, played from the AudioSource on its object: a cry when it first notices the
// player, one for each attack, a grunt when it is hurt and one when it dies. It only listens to
// the behaviour and the body; it changes nothing.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>

namespace fs {
class AudioSource;
}

class Enemy;
class EnemyStates;

class EnemyVoice : public fs::Component
{
public:
    std::shared_ptr<fs::AudioClip> alertSound;
    std::shared_ptr<fs::AudioClip> attackSound;
    std::shared_ptr<fs::AudioClip> hurtSound;
    std::shared_ptr<fs::AudioClip> deathSound;
    fs::Ref<fs::AudioSource> source;

    void Start() override;
    void Update() override;

    static void Describe(fs::TypeInfo<EnemyVoice>& t);

private:
    void Play(const std::shared_ptr<fs::AudioClip>& clip);
    fs::Ref<EnemyStates> states_;
    fs::Ref<Enemy> body_;
    bool hunting_ = false;
    float attackTimer_ = 0;
    float health_ = 0;
};
