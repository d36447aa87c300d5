// Resting and waking: agents that stand idle among idle neighbours leave the crowd's steps
// until someone on the move comes near or they are told something new.

#include "engine/nav/NavWorldImpl.h"

namespace fs {

using namespace navworld;

// Queues a resting agent at most once, with the recheck flag barring duplicates; an awake one
// needs no entry, since Step tests it anyway.
void NavWorld::Impl::MarkRecheck(Agent& a)
{
    if (!a.resting || a.recheck)
        return;
    a.recheck = true;
    a.remainingResting = false;
    recheckSlots.push_back(SlotIndex(a));
}

// The caller must drop the slot from awake, as Step does by not copying it into the kept part.
void NavWorld::Impl::Rest(Agent& a, dtCrowdAgent& ag, int slot)
{
    dtVset(ag.vel, 0, 0, 0);
    dtVset(ag.nvel, 0, 0, 0);
    dtVset(ag.dvel, 0, 0, 0);
    ag.active = false;
    a.resting = true;
    a.awakeAt = -1;
    a.position = ToVec(ag.npos);
    crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 1;
    restGrid.Insert(slot, ag.npos[0], ag.npos[2], ag.params.collisionQueryRange + kWakeMargin);
}

void NavWorld::Impl::Wake(Agent& a, int slot)
{
    if (!a.resting)
        return;
    a.remainingResting = false;
    restGrid.Remove(slot);
    crowd->getEditableAgent(a.crowdIndex)->active = true;
    crowdResting[static_cast<std::size_t>(a.crowdIndex)] = 0;
    a.resting = false;
    // Left at kRestAfterSteps, the count would let the next Step put an idle agent straight back
    // to rest.
    a.quietSteps = 0;
    AddAwake(slot);
}

void NavWorld::Impl::RecheckResting()
{
    for (int slot : recheckSlots) {
        Agent& a = agents[static_cast<std::size_t>(slot)];
        // Cleared before the skip below, or MarkRecheck would refuse this agent while it rests.
        a.recheck = false;
        if (!a.used || !a.resting || a.crowdIndex < 0)
            continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex);
        // A cut-short path is continued in Steer, which only awake agents reach.
        if (!Idle(a, *ag) || a.cutShort) {
            Wake(a, slot);
        } else {
            HoldOrArrive(a, ag);
            a.position = ToVec(ag->npos);
        }
    }
    recheckSlots.clear();
}

} // namespace fs
