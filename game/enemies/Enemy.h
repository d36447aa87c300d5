#pragma once
// An enemy's body: health that damage lowers, a death that swaps the living picture for the dead
// body and switches behaviour and movement off, and a burst of blood when an explosion reaches it.

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace fs {
class BoxCollider;
class NavMeshAgent;
class SpriteRenderer;
class Template;
} // namespace fs

class EnemyStates;

class Enemy : public fs::Component
{
public:
    std::shared_ptr<fs::Sprite> deadBody;
    int maxHealth = 0;
    float health = 0;
    std::vector<std::shared_ptr<fs::Template>> Blood;
    int ExplosionBloodAmount = 0;
    fs::Vec3 DeadBodyCenter{0, 0, 0};
    fs::Vec3 DeadBodySize{1, 1, 0.1f};
    fs::Ref<EnemyStates> es;
    fs::Ref<fs::NavMeshAgent> nma;
    fs::Ref<fs::SpriteRenderer> sr;
    fs::Ref<fs::BoxCollider> bc;

    void Start() override;
    void Update() override;

    void TakeDamage(float damage);
    void ExplosionBlood();

    static void Describe(fs::TypeInfo<Enemy>& t);
};
