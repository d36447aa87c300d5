#include "game/weapons/HitscanWeapon.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Template.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/Messages.h"
#include "game/enemies/Enemy.h"
#include "game/enemies/EnemyStates.h"
#include "game/weapons/DynamicCrosshair.h"

using namespace fs;

void HitscanWeapon::Describe(TypeInfo<HitscanWeapon>& t)
{
    t.Base<Weapon>()
        .Field("weaponDamage", &HitscanWeapon::weaponDamage)
        .Field("weaponRange", &HitscanWeapon::weaponRange)
        .Field("raycastMask", &HitscanWeapon::raycastMask)
        .Field("bulletHole", &HitscanWeapon::bulletHole)
        .Operation("AddAmmo", &HitscanWeapon::AddAmmo);
}

void HitscanWeapon::AddAmmo(int value)
{
    ammoLeft += value;
}

void HitscanWeapon::Fire()
{
    isShot = false;
    DynamicCrosshair::spread += currentSpread;
    UseRound();
    PlayOnce(shotSound);
    StartRoutine(shot(), "shot");

    // Straight along the view: the spread only widens the crosshair.
    GameObject* cameraObject = mainCamera.Get();
    PhysicsService* physics = Context().Get<PhysicsService>();
    RaycastHit hit;
    const Vec3 from = cameraObject ? cameraObject->Position() : Vec3(0);
    const Vec3 along = cameraObject ? cameraObject->Forward() : Vec3(0, 0, 1);
    if (cameraObject && physics && physics->RayCast(from, along, weaponRange, raycastMask, &hit)) {
        Ref<GameObject> target = &hit.collider->Object();
        Ref<GameObject> body = hit.object;
        Ref<Collider> surface = hit.collider;
        const Collider::ShapeFields shape = hit.collider->Shape();
        target->SendMessage(msg::TakeDamage, weaponDamage);
        // What was hit may change shape under the shot (a barrel bursts into its lower wreck): the
        // hole goes only where the shot still meets it.
        bool holeFits = surface && surface->Shape() == shape;
        if (surface && !holeFits) {
            RaycastHit again;
            holeFits = physics->RayCast(from, along, weaponRange, raycastMask, &again) &&
                       again.collider == surface.Get();
            if (holeFits)
                hit = again;
        }
        // The tag and the body are those of the rigid body's object when the collider has one.
        if (body && body->CompareTag("Enemy")) {
            Enemy* enemy = body->GetComponent<Enemy>();
            if (enemy && !enemy->Blood.empty()) {
                int pick = Context().GetRandom().Range(0, static_cast<int>(enemy->Blood.size()));
                if (const std::shared_ptr<Template>& blood = enemy->Blood[pick]; blood && blood->Root())
                    Mark(GetScene().Instantiate(*blood, hit.point, Identity()));
            }
            EnemyStates* states = target ? target->GetComponent<EnemyStates>() : nullptr;
            if (states && states->HearsShots()) {
                GameObject* holder = Object().Parent();
                target->SendMessage(msg::HiddenShot, holder ? holder->Position() : Object().Position());
            }
        } else if (bulletHole && bulletHole->Root() && target && holeFits) {
            // Parented to what it hit, so a hole in a door moves with the door.
            GameObject* hole =
                GetScene().Instantiate(*bulletHole, hit.point, FromToRotation(kUp, hit.normal));
            hole->SetParent(target.Get(), true);
            Mark(hole);
        }
    }
    timer = 0;
}

// Bullet holes and blood go after a while, and the oldest goes first when there are too many,
// so a long fight does not fill the level with them.
void HitscanWeapon::Mark(GameObject* mark)
{
    if (!mark)
        return;
    std::erase_if(marks_, [](const Ref<GameObject>& m) { return !m; });
    while (marks_.size() >= kMaxMarks) {
        GetScene().Destroy(marks_.front().Get());
        marks_.pop_front();
    }
    marks_.push_back(mark);
    GetScene().Destroy(mark, kMarkLifetime);
}
