/*
 * Steers a missile straight at the tagged player each frame, ages it and moves it, then removes it
 * on timeout or on first contact. Without a player it keeps its last heading.
 */
#include "game/enemies/AutoMissile.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"
#include "game/enemies/Missile.h"

using namespace fs;

void AutoMissile::Describe(TypeInfo<AutoMissile>& t)
{
    t.Field("damage", &AutoMissile::damage)
        .Field("speed", &AutoMissile::speed)
        .Field("player", &AutoMissile::player)
        .Field("missileLife", &AutoMissile::missileLife)
        .Field("timer", &AutoMissile::timer);
}

void AutoMissile::Start()
{
    // Overwrites any value loaded from level data.
    missileLife = 7;
    player = GetScene().FindWithTag("Player");
}

void AutoMissile::Update()
{
    // An instant turn, with no turning rate.
    if (GameObject* target = player.Get())
        Object().LookAt(MissileAimPoint(*target), kUp);
    timer += DeltaTime();
    if (timer > static_cast<float>(missileLife))
        GetScene().Destroy(&Object());
    // Moves along its own forward axis, so the turn comes first.
    Object().Translate(Vec3(0, 0, speed * DeltaTime()), Space::Self);
}

void AutoMissile::OnTriggerEnter(Collider& other)
{
    // The message handler may remove this missile, hence the recheck below.
    Ref<GameObject> self(&Object());
    if (other.Object().CompareTag("Player"))
        other.Object().SendMessage(msg::EnemyHit, damage);
    if (GameObject* o = self.Get(); o && !o->Removed())
        GetScene().DestroyImmediate(o);
}
