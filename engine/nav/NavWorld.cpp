/*
 * Puts the engine's navigation calls on top of a Detour mesh, path query and crowd. Agents live in
 * reusable slots found through an id, and exist with or without a mesh; while one is in the crowd
 * its crowdIndex is not negative. Positions and goals are snapped to the mesh first, a new goal is
 * marked pending, and Update advances the world and then collects the walkers. Const calls also
 * write to remembered figures, scratch buffers and Detour's search state, so they must not run at
 * the same time on several threads.
 */
#include "engine/nav/LibraryChecks.h"
#include "engine/nav/NavMeshBlob.h"
#include "engine/nav/NavWorldImpl.h"

#include <cfloat>
#include <cstring>

namespace fs {

using namespace navworld;

// ---- construction and mesh --------------------------------------------------------------------

NavWorld::NavWorld() : impl(std::make_unique<Impl>())
{
    InstallLibraryChecks();
}

NavWorld::~NavWorld() = default;

// Parses the bytes and builds the new mesh and query in locals, so a failure up to that point
// leaves the old mesh in use. Failing to create the crowd comes later and leaves the world with no
// mesh. Agents survive a change of mesh and are placed on the new one at the end.
bool NavWorld::LoadMesh(const std::vector<std::uint8_t>& bytes, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "nav: " + why;
        return false;
    };
    std::string why;
    auto contents = NavMeshBlob::Read(bytes.data(), bytes.size(), &why);
    if (!contents)
        return fail(why);

    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh)
        return fail("out of memory for the navigation mesh");
    dtNavMeshParams params = {};
    dtVcopy(params.orig, contents->origin);
    params.tileWidth = contents->tileWidth;
    params.tileHeight = contents->tileHeight;
    // At least one tile and one polygon, so that an empty mesh can be initialised as well.
    params.maxTiles = std::max(1, static_cast<int>(contents->tiles.size()));
    params.maxPolys = std::max(1, contents->maxTilePolygons);
    if (dtStatusFailed(mesh->init(&params)))
        return fail("the navigation mesh has too many tiles or polygons");
    for (const auto& tile : contents->tiles) {
        // Detour gets its own copy, since tile.data points into the caller's buffer. It must come
        // from dtAlloc because DT_TILE_FREE_DATA makes the mesh release it with dtFree.
        auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size), DT_ALLOC_PERM));
        if (!data)
            return fail("out of memory for the navigation mesh");
        std::copy(tile.data, tile.data + tile.size, data);
        if (dtStatusFailed(mesh->addTile(data, static_cast<int>(tile.size), DT_TILE_FREE_DATA, 0, nullptr))) {
            // Ownership passes to the mesh only when addTile succeeds, so a refused copy is
            // released here.
            dtFree(data);
            return fail("a navigation mesh tile was refused");
        }
    }
    // The query keeps a plain pointer to the mesh. Moving the unique_ptr further down does not
    // move the mesh itself, so that pointer stays good.
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kSearchNodes)))
        return fail("out of memory for path searches");

    Impl& w = *impl;
    // The old mesh goes only now that its replacement and the query are ready.
    w.DropMesh();
    w.mesh = std::move(mesh);
    w.query = std::move(query);
    w.meshClimb = 0;
    if (!contents->tiles.empty()) {
        dtMeshHeader h;
        // Copied out byte by byte because the buffer need not be aligned for dtMeshHeader. The
        // first tile speaks for the whole mesh: NavMeshBuilder builds all tiles of a level with
        // one climb.
        std::copy(contents->tiles[0].data, contents->tiles[0].data + sizeof h,
                  reinterpret_cast<std::uint8_t*>(&h));
        w.meshClimb = h.walkableClimb;
    }
    // Bounds on the ground plane, so index 1 holds z. A mesh without tiles leaves them at their
    // inverted starting values.
    float bmin[2] = {FLT_MAX, FLT_MAX}, bmax[2] = {-FLT_MAX, -FLT_MAX};
    // Through a const reference because Detour's public getTile(int) is the const one.
    const dtNavMesh& loaded = *w.mesh;
    for (int t = 0; t < loaded.getMaxTiles(); ++t) {
        const dtMeshTile* tile = loaded.getTile(t);
        if (!tile || !tile->header)
            continue;
        bmin[0] = std::min(bmin[0], tile->header->bmin[0]);
        bmin[1] = std::min(bmin[1], tile->header->bmin[2]);
        bmax[0] = std::max(bmax[0], tile->header->bmax[0]);
        bmax[1] = std::max(bmax[1], tile->header->bmax[2]);
    }
    w.restGrid.Reset(bmin[0], bmin[1], bmax[0], bmax[1]);

    // A crowd's largest radius is fixed when it is initialised, so it has to cover the widest
    // agent, including those switched off now that may be switched on later.
    float maxRadius = 0.5f;
    for (const auto& a : w.agents) {
        if (a.used)
            maxRadius = std::max(maxRadius, a.settings.radius);
    }
    // Grows in the same steps as GrownCapacity until there is room for every agent or the limit is
    // reached.
    int capacity = kFirstCrowdCapacity;
    while (capacity < w.agentCount && capacity < kMaxAgents)
        capacity = GrownCapacity(capacity);
    w.crowd.reset(dtAllocCrowd());
    if (!w.crowd || !w.crowd->init(capacity, maxRadius, w.mesh.get())) {
        w.DropMesh();
        return fail("out of memory for the crowd");
    }
    Impl::ConfigureAvoidance(*w.crowd);
    w.crowdCapacity = capacity;
    w.crowdMaxRadius = maxRadius;
    // The new crowd starts with nobody resting.
    w.crowdResting.assign(static_cast<std::size_t>(capacity), 0);
    w.warnedNoMesh = false;

    // Puts the enabled agents on the new mesh. One that cannot be placed stays outside the crowd
    // and keeps its slot and id.
    for (std::size_t slot = 0; slot < w.agents.size(); ++slot) {
        Impl::Agent& a = w.agents[slot];
        if (!a.used || !a.enabled)
            continue;
        Vec3 where;
        if (!w.SnapAgent(a, a.position, where, "placed") || !w.Enter(static_cast<int>(slot), where))
            continue;
        // Polygon references belong to one mesh, so the goal is snapped again for a fresh one and
        // the path planned anew. A goal with no mesh in reach is given up.
        dtPolyRef ref = 0;
        Vec3 goal;
        if (a.hasGoal && w.Snap(a.goal, kGoalReach, ref, goal)) {
            a.goal = goal;
            a.goalRef = ref;
            a.destination = goal;
            w.MarkPending(a);
        } else {
            a.hasGoal = false;
        }
    }
    return true;
}

void NavWorld::UnloadMesh()
{
    impl->DropMesh();
}

bool NavWorld::HasMesh() const
{
    return impl->mesh != nullptr;
}

// ---- agents ------------------------------------------------------------------------------------

NavAgentId NavWorld::AddAgent(std::string_view name, Vec3 position, const NavAgentSettings& settings,
                              float yawDegrees)
{
    // Refuses only a full world or a position that is not finite. Without a mesh, or too far from
    // it, the agent still gets an id and waits outside the crowd; a later LoadMesh or Warp tries
    // again.
    Impl& w = *impl;
    const std::string agentName(name);
    if (w.agentCount >= kMaxAgents) {
        Log::Warning("nav: agent '" + agentName + "' refused: already " + std::to_string(kMaxAgents) +
                     " agents");
        return kNoNavAgent;
    }
    if (!Finite(position)) {
        Log::Warning("nav: agent '" + agentName + "' refused: its position " + Describe(position) +
                     " is not finite");
        return kNoNavAgent;
    }
    int slot;
    // The slot freed last is used first. Growing the vector can move the agents, so the reference
    // is taken afterwards, and one held from before must not be used.
    if (!w.freeSlots.empty()) {
        slot = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        slot = static_cast<int>(w.agents.size());
        w.agents.emplace_back();
    }
    Impl::Agent& a = w.agents[static_cast<std::size_t>(slot)];
    // The generation outlives the reset of the slot; ids include it, so those of the slot's former
    // agent do not reach the new one.
    const std::uint16_t generation = a.generation;
    a = Impl::Agent();
    a.used = true;
    a.generation = generation;
    a.name = agentName;
    // Two copies: settings is the clamped version in use, given is what the caller passed.
    // SetAgentSettings compares with given, or a value that was clamped would look like a change
    // on every call.
    a.settings = Impl::Clamped(agentName, settings);
    a.given = settings;
    a.position = position;
    a.held = position;
    a.yaw = std::isfinite(yawDegrees) ? WrapDegrees(yawDegrees) : 0.0f;
    ++w.agentCount;
    if (w.mesh) {
        Vec3 where;
        if (w.SnapAgent(a, position, where, "created"))
            w.Enter(slot, where);
    }
    return w.IdOf(slot);
}

// Unknown and outdated ids are ignored. The agent leaves the crowd while its slot is still its
// own; only then is the slot offered for reuse.
void NavWorld::RemoveAgent(NavAgentId id)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return;
    w.Leave(*a);
    a->used = false;
    a->generation = static_cast<std::uint16_t>(a->generation + 1 == 0 ? 1 : a->generation + 1);
    a->name.clear();
    // The distance from the start of the vector is the slot number.
    w.freeSlots.push_back(static_cast<int>(a - w.agents.data()));
    --w.agentCount;
}

bool NavWorld::IsAgent(NavAgentId id) const
{
    return impl->SlotOf(id) >= 0;
}

int NavWorld::AgentCount() const
{
    return impl->agentCount;
}

void NavWorld::SetAgentSettings(NavAgentId id, const NavAgentSettings& settings)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    // Components hand over their settings on every frame; the same again changes nothing.
    if (!a || std::memcmp(&a->given, &settings, sizeof settings) == 0)
        return;
    // Stored even when the agent is outside the crowd; the rest of the method only concerns one
    // that is in it.
    a->given = settings;
    a->settings = Impl::Clamped(a->name, settings);
    if (a->crowdIndex < 0)
        return;
    // The crowd cannot take a radius above the one it was initialised with, so a wider agent needs
    // a new crowd. If that fails, the agent is held to the widest radius the present crowd allows.
    if (a->settings.radius > w.crowdMaxRadius && !w.RebuildCrowd(w.crowdCapacity, a->settings.radius))
        a->settings.radius = w.crowdMaxRadius;
    const dtCrowdAgentParams params = Impl::CrowdParams(a->settings);
    w.crowd->updateAgentParameters(a->crowdIndex, &params);
    if (a->resting) {
        // Its reach for movers follows its radius; a new stopping distance may send it on.
        const dtCrowdAgent* ag = w.crowd->getAgent(a->crowdIndex);
        w.restGrid.Insert(w.SlotIndex(*a), ag->npos[0], ag->npos[2],
                          ag->params.collisionQueryRange + kWakeMargin);
        w.MarkRecheck(*a);
    }
}

NavAgentSettings NavWorld::AgentSettings(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a ? a->settings : NavAgentSettings{};
}

// Switching off takes the agent out of the crowd and forgets its goal, so after switching on again
// it stands still until it is given a new destination. If it cannot be placed when switched on, it
// counts as enabled but stays outside the crowd.
void NavWorld::SetEnabled(NavAgentId id, bool enabled)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a || a->enabled == enabled)
        return;
    a->enabled = enabled;
    if (!enabled) {
        w.Leave(*a);
        a->hasGoal = false;
        a->pending = false;
        return;
    }
    a->warnedRefused = false;
    Vec3 where;
    if (w.mesh && w.SnapAgent(*a, a->position, where, "switched on"))
        w.Enter(static_cast<int>(a - w.agents.data()), where);
}

bool NavWorld::IsEnabled(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a && a->enabled;
}

// ---- destinations ------------------------------------------------------------------------------

bool NavWorld::SetDestination(NavAgentId id, Vec3 position)
{
    // Returns whether the destination was accepted, not whether it can be reached; the path is
    // planned later. The tests go from cheap to costly, since game code calls this on every frame.
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return false;
    auto refuse = [&](const std::string& why) {
        // Game code sets destinations every frame: say it once until a destination is accepted.
        if (!a->warnedRefused)
            Log::Warning("nav: agent '" + a->name + "': destination " + Describe(position) +
                         " refused: " + why);
        a->warnedRefused = true;
        return false;
    };
    if (!Finite(position))
        return refuse("not a finite position");
    if (!a->enabled)
        return refuse("the agent is switched off");
    if (a->crowdIndex < 0)
        return refuse(w.mesh ? "the agent is not on the navigation mesh" : "no navigation mesh is loaded");
    // asked holds the point exactly as the caller gave it and goal the point on the mesh.
    // Repeating the same request ends here, before the search for the nearest polygon.
    if (a->hasGoal && a->askedValid && position == a->asked)
        return true;
    dtPolyRef ref = 0;
    Vec3 goal;
    // The distance in the message is written out by hand, so change it together with kGoalReach.
    if (!w.Snap(position, kGoalReach, ref, goal))
        return refuse("no navigation mesh within 100 m of it");
    a->warnedRefused = false;
    a->askedValid = true;
    a->asked = position;
    // Another request that lands within kSameGoal of the present goal keeps the path as it is.
    // asked has been updated by then, so repeating it takes the short way out above.
    if (a->hasGoal && Distance(goal, a->goal) < kSameGoal)
        return true;
    w.MarkRecheck(*a);
    // Where Stretch can take up the new goal by itself, no new plan is asked for. Otherwise the
    // goal is replaced and the agent marked for planning.
    if (w.Stretch(*a, goal, ref))
        return true;
    a->hasGoal = true;
    a->goal = goal;
    a->goalRef = ref;
    a->destination = goal;
    w.MarkPending(*a);
    // What was found out about the old goal says nothing about the new one.
    a->unreachable = false;
    return true;
}

// Forgets the goal, the route and the crowd's target, whether or not a plan was under way. asked
// may keep its old value, because SetDestination looks at it only while there is a goal.
void NavWorld::ResetPath(NavAgentId id)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return;
    a->hasGoal = false;
    a->pending = false;
    a->route.Clear();
    if (a->crowdIndex >= 0)
        w.crowd->resetMoveTarget(a->crowdIndex);
    a->crowdPending = false;
    w.MarkRecheck(*a);
}

// An agent without a goal reports its own position, and an unknown id the zero vector.
Vec3 NavWorld::Destination(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a)
        return {};
    return a->hasGoal ? a->destination : Position(id);
}

// Looks at the crowd's state alone, so it can still be true for the old path while PathPending
// reports that a new one is wanted.
bool NavWorld::HasPath(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a && a->hasGoal && a->crowdIndex >= 0 &&
           impl->crowd->getAgent(a->crowdIndex)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavWorld::PathPending(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a || !a->hasGoal || a->crowdIndex < 0)
        return false;
    return a->pending || a->crowdPending;
}

// Length of the path still ahead, worked out at most once per step and then remembered. It is 0
// for an unknown id, without a goal, off the mesh or without a valid path, so 0 alone does not
// mean the agent has arrived. While a plan is pending it is the straight line to the goal.
float NavWorld::RemainingDistance(NavAgentId id) const
{
    const Impl& w = *impl;
    const Impl::Agent* a = w.Find(id);
    if (!a)
        return 0;
    // Remembers how large a distance callers compare with. An exact figure was asked for here, so
    // no bound is large enough; RemainingDistanceAtMost notes its own limit instead.
    a->mostAsked = INFINITY;
    if (!a->hasGoal || a->crowdIndex < 0)
        return 0;
    // Known this step already: the crowd's target was valid then, and only a new plan (which
    // forgets the figure) changes that between steps. A resting agent's figure holds till it is
    // told something or wakes.
    if (!a->pending && a->remainingStamp != 0 &&
        (a->remainingStamp == w.stepCount || (a->resting && a->remainingResting)))
        return w.Remaining(*a);
    const dtCrowdAgent* ag = w.crowd->getAgent(a->crowdIndex);
    if (a->pending || Pending(ag))
        return Distance(ToVec(ag->npos), a->goal);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return 0;
    // A stamp from an earlier step means the agent may have moved since, so the path is measured
    // again.
    if (a->remainingStamp != w.stepCount) {
        a->remaining = w.PathLength(*a, ag);
        a->remainingKept = false;
        a->remainingStamp = w.stepCount;
    }
    a->remainingResting = a->resting;
    return w.Remaining(*a);
}

// Same answer as comparing RemainingDistance with metres, but often without walking the path. No
// path is shorter than the straight line: if that is 10 m and metres is 2, the answer is no at
// once. If the line is 1.5 m the path may still wind for 6 m, so the full figure is needed.
bool NavWorld::RemainingDistanceAtMost(NavAgentId id, float metres) const
{
    const Impl& w = *impl;
    const int slot = w.SlotOf(id);
    // An unknown id counts as distance 0, so it is within any limit that is not negative.
    // Comparing with NaN gives false.
    if (slot < 0 || std::isnan(metres))
        return RemainingDistance(id) <= metres;
    const Impl::Agent& a = w.agents[static_cast<std::size_t>(slot)];
    a.mostAsked = std::max(a.mostAsked, metres);
    // Only where RemainingDistance would walk the path afresh (a resting agent's figure is kept).
    // The figure RemainingDistance works out holds for the rest of the step: once skipped, the
    // straight line of that moment decides until the step ends (see KeepFigure).
    if (a.hasGoal && a.crowdIndex >= 0 && !a.pending && !a.resting && a.remainingStamp != w.stepCount) {
        const dtCrowdAgent* ag = w.crowd->getAgent(a.crowdIndex);
        if (!Pending(ag) && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            // The lower bound is kept for the step too, so several limits asked of one agent
            // measure it once. Without a bound the full figure decides.
            if (a.leastStamp != w.stepCount) {
                const std::optional<float> least = a.route.LeastLength(*ag, *w.query, w.endMemo);
                if (!least)
                    return RemainingDistance(id) <= metres;
                a.least = *least;
                a.leastStamp = w.stepCount;
            }
            // The slack covers the rounding of a sum of hundreds of corner-to-corner lengths.
            if (a.least > metres + LengthSlack(a.least))
                return false;
        }
    } else if (a.remainingKept && a.remainingStamp == w.stepCount && a.leastStamp == w.stepCount &&
               a.hasGoal && a.crowdIndex >= 0 && !a.pending && a.least > metres + LengthSlack(a.least)) {
        // This step's figure was kept from the path the straight line was measured on (nothing
        // changed between the two), so the line still tells, as it would have told RemainingDistance.
        a.mostAsked = INFINITY;
        return false;
    }
    return RemainingDistance(id) <= metres;
}

// The goal and the path are kept, so an agent that is let go again carries on towards the same
// destination.
void NavWorld::SetStopped(NavAgentId id, bool stopped)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a || a->stopped == stopped)
        return;
    // Settle has to come before the flag changes and before the position is read into held below.
    if (stopped)
        w.Settle(*a);
    a->stopped = stopped;
    w.MarkRecheck(*a);
    if (stopped && a->crowdIndex >= 0) {
        dtCrowdAgent* ag = w.crowd->getEditableAgent(a->crowdIndex);
        a->held = ToVec(ag->npos);
        // The crowd's actual, desired and avoidance-adjusted velocities are all cleared, so
        // nothing left over from walking carries the agent on.
        dtVset(ag->vel, 0, 0, 0);
        dtVset(ag->dvel, 0, 0, 0);
        dtVset(ag->nvel, 0, 0, 0);
    }
}

bool NavWorld::IsStopped(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a && a->stopped;
}

// Moves an agent at once, without walking. Its goal survives and is planned again from the new
// place. Without a mesh the position is taken as given.
bool NavWorld::Warp(NavAgentId id, Vec3 position)
{
    Impl& w = *impl;
    Impl::Agent* a = w.Find(id);
    if (!a)
        return false;
    if (!Finite(position)) {
        Log::Warning("nav: agent '" + a->name + "': warp to " + Describe(position) + " refused: not finite");
        return false;
    }
    if (!w.mesh) {
        a->position = position;
        a->held = position;
        return true;
    }
    Vec3 where;
    // Snapped before the agent leaves the crowd, so a refused warp changes nothing.
    if (!w.SnapAgent(*a, position, where, "warped"))
        return false;
    // Leaving and entering again gives the agent a fresh place in the crowd, with nothing left of
    // its old corridor.
    w.Leave(*a);
    a->position = where;
    a->held = where;
    // Somewhere else, among others: seen by them until it has stood there a while.
    a->quietSteps = 0;
    if (a->enabled && w.Enter(static_cast<int>(a - w.agents.data()), where) && a->hasGoal)
        w.MarkPending(*a);
    return true;
}

Vec3 NavWorld::Position(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a)
        return {};
    return impl->Shown(*a);
}

// Zero for unknown agents and for those outside the crowd.
Vec3 NavWorld::Velocity(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    if (!a || a->crowdIndex < 0)
        return {};
    return ToVec(impl->crowd->getAgent(a->crowdIndex)->vel);
}

float NavWorld::Yaw(NavAgentId id) const
{
    const Impl::Agent* a = impl->Find(id);
    return a ? a->yaw : 0.0f;
}

Quat NavWorld::Facing(NavAgentId id) const
{
    return AngleAxis(Yaw(id), kUp);
}

const std::vector<NavWalker>& NavWorld::Walkers() const
{
    return impl->walkers;
}

void NavWorld::SetUser(NavAgentId id, std::uint32_t user)
{
    if (Impl::Agent* a = impl->Find(id))
        a->user = user;
}

// The walkers are collected after the advance, so Walkers() shows the state this call left behind.
void NavWorld::Update(float dt)
{
    impl->Advance(dt);
    impl->CollectWalkers();
}

// Values that are not finite or not above zero become 0; others are held between 1/240 s and
// kMaxStep, so 0.001 becomes about 0.0042. Setting the interval already in use returns early and
// leaves the agents and the running step alone.
void NavWorld::SetStepInterval(float seconds)
{
    Impl& w = *impl;
    const float interval =
        std::isfinite(seconds) && seconds > 0 ? std::clamp(seconds, 1.0f / 240, kMaxStep) : 0.0f;
    if (interval == w.stepInterval)
        return;
    // Agents continue from where they are shown.
    for (Impl::Agent& a : w.agents) {
        if (a.used)
            w.Settle(a);
    }
    w.stepInterval = interval;
    // Time gathered towards a step of the old length does not count towards the new one.
    w.sinceStep = 0;
}

float NavWorld::StepInterval() const
{
    return impl->stepInterval;
}

// ---- queries -----------------------------------------------------------------------------------

std::optional<Vec3> NavWorld::SamplePosition(Vec3 position, float maxDistance) const
{
    // A negative, infinite or NaN reach finds nothing.
    if (!std::isfinite(maxDistance) || maxDistance < 0)
        return std::nullopt;
    dtPolyRef ref = 0;
    Vec3 out;
    // Snap's reach is capped at 1000 m, and the distance is then measured again, so no point
    // further away than maxDistance is returned.
    if (!impl->Snap(position, std::min(maxDistance, 1000.0f), ref, out) ||
        Distance(out, position) > maxDistance)
        return std::nullopt;
    return out;
}

// Plans a path at once, independent of any agent. Both ends must have mesh within a reach of 5 m,
// or there is no result.
std::optional<NavPath> NavWorld::FindPath(Vec3 from, Vec3 to) const
{
    const Impl& w = *impl;
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    if (!w.Snap(from, 5.0f, startRef, start) || !w.Snap(to, 5.0f, endRef, end))
        return std::nullopt;
    std::vector<dtPolyRef> polys(kMaxQueryPathPolys);
    int n = 0;
    const dtStatus status = w.query->findPath(startRef, endRef, &start.x, &end.x, &w.filter, polys.data(), &n,
                                              kMaxQueryPathPolys);
    if (dtStatusFailed(status) || n <= 0)
        return std::nullopt;
    NavPath path;
    // When the goal cannot be reached, or the polygon list is full, Detour returns the way to the
    // polygon it got closest with. The last polygon then differs from the goal's, and the end is
    // pulled to the nearest point on it so that the corners stop inside the path.
    if (polys[static_cast<std::size_t>(n - 1)] != endRef) {
        path.partial = true;
        float closest[3];
        if (dtStatusSucceed(w.query->closestPointOnPoly(polys[static_cast<std::size_t>(n - 1)], &end.x,
                                                        closest, nullptr)))
            end = ToVec(closest);
    }
    std::vector<float> points(static_cast<std::size_t>(kMaxQueryPathPolys) * 3);
    int count = 0;
    // Pulls the path tight through the row of polygons, leaving the points where it turns, three
    // floats each.
    if (dtStatusFailed(w.query->findStraightPath(&start.x, &end.x, polys.data(), n, points.data(), nullptr,
                                                 nullptr, &count, kMaxQueryPathPolys)) ||
        count <= 0)
        return std::nullopt;
    for (int i = 0; i < count; ++i) {
        path.corners.push_back(ToVec(&points[static_cast<std::size_t>(i) * 3]));
        // Sums the pieces between corners: (0,0,0), (3,0,0), (3,0,4) gives 3 + 4 = 7.
        if (i > 0)
            path.length += Distance(path.corners[static_cast<std::size_t>(i) - 1], path.corners.back());
    }
    return path;
}

// Follows the walkable surface in a straight line on the ground plane and stops at the first edge
// that cannot be crossed. Heights between the two ends do not block it.
NavRayHit NavWorld::Raycast(Vec3 from, Vec3 to) const
{
    const Impl& w = *impl;
    NavRayHit result;
    dtPolyRef startRef = 0;
    Vec3 start;
    if (!Finite(to) || !w.Snap(from, 2.0f, startRef, start)) {
        // Nowhere to walk from: blocked at once.
        result.hit = true;
        result.point = from;
        result.fraction = 0;
        return result;
    }
    dtRaycastHit hit = {};
    // A failed cast counts as blocked at the start, like a start off the mesh, so callers do not
    // take it for a clear way.
    if (dtStatusFailed(w.query->raycast(startRef, &start.x, &to.x, &w.filter, 0, &hit))) {
        result.hit = true;
        result.point = start;
        result.fraction = 0;
        return result;
    }
    // Detour leaves t at FLT_MAX when the ray reaches its end without meeting a wall. The point is
    // then the target as given, not snapped to the mesh.
    if (hit.t == FLT_MAX || hit.t >= 1.0f) {
        result.point = to;
        return result;
    }
    result.hit = true;
    result.fraction = std::clamp(hit.t, 0.0f, 1.0f);
    // A t of 0.25 on an 8 m ray puts the hit 2 m from the snapped start. The height is
    // interpolated between the two ends and not read from the mesh.
    result.point = start + (to - start) * result.fraction;
    result.normal = ToVec(hit.hitNormal);
    return result;
}

// Sends the mesh edges and the paths of walking agents to sink as line segments. Does nothing
// without a sink or a mesh.
void NavWorld::DrawDebug(const NavLineSink& sink) const
{
    const Impl& w = *impl;
    if (!sink || !w.mesh)
        return;
    // Raised 5 cm so that the lines do not flicker within the floor they lie on.
    const Vec3 lift(0, 0.05f, 0);
    const Vec4 inner(0.3f, 0.6f, 1.0f, 0.35f);
    const Vec4 boundary(0.1f, 0.4f, 1.0f, 1.0f);
    const dtNavMesh& mesh = *w.mesh;
    for (int t = 0; t < mesh.getMaxTiles(); ++t) {
        const dtMeshTile* tile = mesh.getTile(t);
        if (!tile || !tile->header)
            continue;
        for (int i = 0; i < tile->header->polyCount; ++i) {
            const dtPoly& poly = tile->polys[i];
            for (int j = 0; j < poly.vertCount; ++j) {
                // 0 marks an outer edge, DT_EXT_LINK an edge on the tile's border, and other
                // values are the neighbour's index plus one. In polygon 3 a value of 2 means
                // polygon 1, which has drawn the edge already.
                const unsigned short nei = poly.neis[j];
                // Shared inner edges once, from the lower-numbered polygon.
                if (nei != 0 && !(nei & DT_EXT_LINK) && nei - 1 < i)
                    continue;
                const Vec3 a = ToVec(&tile->verts[poly.verts[j] * 3]) + lift;
                // The remainder joins the last vertex to the first and closes the outline.
                const Vec3 b = ToVec(&tile->verts[poly.verts[(j + 1) % poly.vertCount] * 3]) + lift;
                sink(a, b, nei == 0 ? boundary : inner);
            }
        }
    }
    const Vec4 walking(1.0f, 0.85f, 0.1f, 1.0f);
    const Vec4 partial(1.0f, 0.35f, 0.1f, 1.0f);
    for (const auto& a : w.agents) {
        if (!a.used || a.crowdIndex < 0 || !a.hasGoal)
            continue;
        const dtCrowdAgent* ag = w.crowd->getAgent(a.crowdIndex);
        if (ag->targetState != DT_CROWDAGENT_TARGET_VALID)
            continue;
        a.route.Corners(*ag, *w.query, w.cornerScratch, w.routeScratch);
        // The second colour marks agents whose goal was found to be out of reach.
        const Vec4 colour = a.unreachable ? partial : walking;
        for (std::size_t i = 1; i < w.cornerScratch.size(); ++i)
            sink(w.cornerScratch[i - 1] + lift, w.cornerScratch[i] + lift, colour);
    }
}

// Opens or shuts the gate polygons in a box and returns how many changed. 0 also covers a missing
// mesh and bounds that are not finite.
int NavWorld::SetGatesOpen(Vec3 boundsMin, Vec3 boundsMax, bool open)
{
    Impl& w = *impl;
    if (!w.mesh || !w.query || !Finite(boundsMin) || !Finite(boundsMax))
        return 0;
    // Detour wants a centre and half sizes. Corners (2,0,0) and (4,2,1) give centre (3,1,0.5) and
    // half sizes (1,1,0.5); the absolute value lets the corners come in either order.
    const Vec3 centre = (boundsMin + boundsMax) * 0.5f;
    const Vec3 half = glm::abs(boundsMax - boundsMin) * 0.5f;
    dtQueryFilter all; // shut ones included
    all.setIncludeFlags(0xffff);
    all.setExcludeFlags(0);
    dtPolyRef polys[256];
    int n = 0;
    // Finds polygons whose bounds touch the box, up to 256 in one call.
    w.query->queryPolygons(&centre.x, &half.x, &all, polys, &n, 256);
    int changed = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char area = 0;
        unsigned short flags = 0;
        // Ordinary floor that reaches into the box is passed over; gates are told apart by their
        // area.
        if (dtStatusFailed(w.mesh->getPolyArea(polys[i], &area)) || area != kGateArea ||
            dtStatusFailed(w.mesh->getPolyFlags(polys[i], &flags)))
            continue;
        // Just the shut bit is set or cleared, so the polygon's other flags survive.
        const unsigned short wanted =
            static_cast<unsigned short>(open ? flags & ~kShutFlag : flags | kShutFlag);
        if (wanted != flags) {
            w.mesh->setPolyFlags(polys[i], wanted);
            ++changed;
        }
    }
    // Asking for the state a gate already has ends here, so repeated calls do not set the agents
    // planning again.
    if (changed == 0)
        return 0;
    // Paths planned before may cross a gate just shut, or end short of one just opened.
    w.snapMemo.valid = false;
    w.endMemo.valid = false;
    for (Impl::Agent& a : w.agents)
        if (a.used && a.hasGoal && a.crowdIndex >= 0)
            w.MarkPending(a);
    return changed;
}

} // namespace fs
