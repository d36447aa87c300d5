#include "game/enemies/Missile.h"

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "game/Messages.h"

using namespace fs;

void Missile::Describe(TypeInfo<Missile>& t)
{
    t.Field("damage", &Missile::damage)
        .Field("speed", &Missile::speed)
        .Field("player", &Missile::player)
        .Field("missileLife", &Missile::missileLife)
        .Field("timer", &Missile::timer);
}

Vec3 MissileAimPoint(const GameObject& player)
{
    if (const CharacterMotor* motor = player.GetComponent<CharacterMotor>())
        return player.TransformPoint(motor->center);
    return player.Position();
}

// The only aim: from here on the missile keeps its direction, past where the player stood.
void Missile::Start()
{
    missileLife = 15;
    player = GetScene().FindWithTag("Player");
    if (GameObject* target = player.Get())
        Object().LookAt(MissileAimPoint(*target), kUp);
}

void Missile::Update()
{
    timer += DeltaTime();
    if (timer > static_cast<float>(missileLife))
        GetScene().Destroy(&Object());
    Object().Translate(Vec3(0, 0, speed * DeltaTime()), Space::Self);
}

// A wall, an enemy, the player: the first thing touched takes the hit and ends the missile. It
// goes at once, so that touching two colliders in one tick cannot hurt twice.
void Missile::OnTriggerEnter(Collider& other)
{
    Ref<GameObject> self(&Object());
    other.Object().SendMessage(msg::TakeDamage, damage);
    if (GameObject* o = self.Get(); o && !o->Removed())
        GetScene().DestroyImmediate(o);
}
