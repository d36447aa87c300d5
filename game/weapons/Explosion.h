#pragma once
// The effect a burst leaves: it plays the burst sound. How long it stays is up to its template.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>

namespace fs {
class AudioSource;
}

class Explosion : public fs::Component
{
public:
    std::shared_ptr<fs::AudioClip> explosionSound;
    fs::Ref<fs::AudioSource> source;

    void Awake() override;
    void Start() override;

    static void Describe(fs::TypeInfo<Explosion>& t);
};
