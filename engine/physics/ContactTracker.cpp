/*
 * Turns the touches of each physics step into enter and exit events. BeginStep comes first, then
 * Observe for the touches found, then EndStep, which drops the pairs not seen in this step and
 * writes out the sorted events. The pairs live on between steps.
 */
#include "engine/physics/ContactTracker.h"

#include <algorithm>

namespace fs::physics {

namespace {

ContactEvent MakeEvent(ContactKind kind, const ContactTracker::Touch& t)
{
    ContactEvent e;
    e.kind = kind;
    e.a = t.a;
    e.b = t.b;
    e.userDataA = t.userDataA;
    e.userDataB = t.userDataB;
    if (kind == ContactKind::CollisionEnter) {
        e.normal = t.normal;
        e.pointCount = t.pointCount;
        e.points = t.points;
    }
    return e;
}

} // namespace

void ContactTracker::BeginStep()
{
    ++step;
    enters.clear();
    exits.clear();
}

void ContactTracker::Observe(const Touch& touch)
{
    // Ordering the serials makes (7, 3) and (3, 7) the same pair.
    Key key{std::min(touch.serialA, touch.serialB), std::max(touch.serialA, touch.serialB)};
    auto it = pairs.find(key);
    if (it != pairs.end()) {
        // A known pair further apart than kStay is not marked as seen, so EndStep ends it.
        if (touch.minSeparation <= kStay)
            it->second.seenStep = step;
        return;
    }
    float enter = touch.trigger ? kTriggerEnter : kCollisionEnter;
    if (touch.minSeparation > enter)
        return;
    pairs.emplace(key, Pair{touch, step});
    ContactKind kind = touch.trigger ? ContactKind::TriggerEnter : ContactKind::CollisionEnter;
    enters.push_back({MakeEvent(kind, touch), touch.serialA, touch.serialB});
}

void ContactTracker::EndStep(std::vector<ContactEvent>& events)
{
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.seenStep == step) {
            ++it;
            continue;
        }
        const Touch& t = it->second.first;
        // Only triggers report an exit; collision pairs are dropped silently.
        if (t.trigger)
            exits.push_back({MakeEvent(ContactKind::TriggerExit, t), t.serialA, t.serialB});
        it = pairs.erase(it);
    }
    // Sorting by serials makes the event order independent of the order in which touches were
    // observed.
    auto byBodies = [](const Pending& x, const Pending& y) {
        if (x.serialA != y.serialA)
            return x.serialA < y.serialA;
        return x.serialB < y.serialB;
    };
    std::sort(exits.begin(), exits.end(), byBodies);
    std::sort(enters.begin(), enters.end(), byBodies);
    events.clear();
    for (const Pending& p : exits)
        events.push_back(p.event);
    for (const Pending& p : enters)
        events.push_back(p.event);
}

} // namespace fs::physics
