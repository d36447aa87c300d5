// Delivery of the world's contact events to the components of both objects.
//
// Contact messages run game code, which may make, disable, remove or re-layer colliders and
// objects, even the ones being told. So nothing is held across a message: each call looks the
// receiver and the other collider up again through their handles, and stops when the receiving
// object has gone or gone inactive.

#include "engine/core/GameObject.h"
#include "engine/physics/Physics.h"
#include "engine/physics/ServiceState.h"

#include <algorithm>
#include <cassert>

namespace fs {

using physics::ColliderEntry;

const ContactPoint& Collision::GetContact(int i) const
{
    assert(i >= 0 && i < contactCount && "contact index out of range");
    return contacts[std::size_t(std::clamp(i, 0, int(contacts.size()) - 1))];
}

Collider* PhysicsService::State::Other(std::uint64_t handle)
{
    ColliderEntry* e = Find(handle);
    if (!e)
        return nullptr;
    if (e->collider)
        return e->collider;
    physics::RemovedCollider& gone = *e->removed;
    if (!gone.standIn) {
        auto object = std::make_unique<physics::StandInObject>(gone.name);
        object->SetTag(gone.tag);
        object->SetLayer(gone.layer);
        object->SetPositionAndRotation(gone.position, gone.rotation);
        auto collider = std::make_unique<physics::StandInCollider>();
        collider->fields = e->fields;
        collider->isTrigger_ = e->trigger;
        gone.standInCollider = collider.get();
        object->AttachComponent(std::move(collider), &TypeOf<physics::StandInCollider>());
        gone.standIn = std::move(object);
    }
    return gone.standInCollider;
}

GameObject* PhysicsService::State::Receiver(std::uint64_t handle)
{
    ColliderEntry* e = Find(handle);
    if (!e)
        return nullptr;
    // A removed collider's object may still be there (only the collider went).
    GameObject* object = e->collider ? e->object : e->objectRef.Get();
    return object && object->ActiveInHierarchy() ? object : nullptr;
}

namespace {

enum class Message
{
    TriggerEnter,
    TriggerExit,
    CollisionEnter
};

} // namespace

void PhysicsService::State::Deliver()
{
    // Our own copy: the messages below may make and remove bodies.
    std::span<const ContactEvent> fromWorld = world.ContactEvents();
    events.assign(fromWorld.begin(), fromWorld.end());

    auto tell = [this](std::uint64_t receiver, std::uint64_t other, Message message, const ContactEvent& ev,
                       bool receiverIsA) {
        GameObject* object = Receiver(receiver);
        if (!object)
            return;
        Ref<GameObject> alive(object);
        // Components added by the messages themselves hear from the next contact on.
        const std::size_t count = object->Components().size();
        for (std::size_t i = 0; i < count && i < object->Components().size(); ++i) {
            if (!alive || !object->ActiveInHierarchy())
                return;
            Component* c = object->Components()[i].get();
            if (!c->IsActiveAndEnabled())
                continue;
            Collider* otherCollider = Other(other);
            if (!otherCollider)
                return;
            switch (message) {
            case Message::TriggerEnter:
                c->OnTriggerEnter(*otherCollider);
                break;
            case Message::TriggerExit:
                c->OnTriggerExit(*otherCollider);
                break;
            case Message::CollisionEnter: {
                Collision collision;
                collision.collider = otherCollider;
                collision.rigidBody =
                    otherCollider->IsDestroyed() ? nullptr : otherCollider->AttachedRigidBody();
                collision.gameObject =
                    collision.rigidBody ? &collision.rigidBody->Object() : &otherCollider->Object();
                // The world's normal points from b towards a.
                collision.normal = receiverIsA ? ev.normal : -ev.normal;
                collision.contactCount = ev.pointCount;
                collision.contacts = ev.points;
                for (ContactPoint& p : collision.contacts)
                    p.point = receiverIsA ? p.onB : p.onA;
                c->OnCollisionEnter(collision);
                break;
            }
            }
        }
    };

    for (const ContactEvent& ev : events) {
        switch (ev.kind) {
        case ContactKind::TriggerEnter:
            tell(ev.userDataA, ev.userDataB, Message::TriggerEnter, ev, true);
            tell(ev.userDataB, ev.userDataA, Message::TriggerEnter, ev, false);
            break;
        case ContactKind::TriggerExit:
            tell(ev.userDataA, ev.userDataB, Message::TriggerExit, ev, true);
            tell(ev.userDataB, ev.userDataA, Message::TriggerExit, ev, false);
            break;
        case ContactKind::CollisionEnter:
            tell(ev.userDataA, ev.userDataB, Message::CollisionEnter, ev, true);
            tell(ev.userDataB, ev.userDataA, Message::CollisionEnter, ev, false);
            break;
        }
    }
}

} // namespace fs
