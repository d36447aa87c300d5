#pragma once
// A lift: glides its platform to each waypoint in turn, waits there, and after the last starts
// again with the first. Bodies standing on the platform ride with it (the character motor carries
// the player; enemies' agents are carried by the lift itself while they stand on it).

#include "engine/core/Assets.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace fs {
class NavMeshAgent;
}

class ElevatorScript : public fs::Component
{
public:
    fs::Ref<fs::GameObject> platform;
    std::vector<fs::Ref<fs::GameObject>> Waypoints;
    /// Both the smoothing time (speed x frame time) and the speed limit (speed, m/s) of the glide.
    float speed = 0;
    float stayTime = 1; ///< seconds of game time at each stop
    int waypointIndex = 0;
    fs::Vec3 velocity{0};
    float timeLeft = 0; ///< seconds; the platform moves only while it is negative
    /// Played from the AudioSource of the lift's object: once as a glide starts, looped while
    /// it glides, once as it arrives.
    std::shared_ptr<fs::AudioClip> startSound;
    std::shared_ptr<fs::AudioClip> moveSound;
    std::shared_ptr<fs::AudioClip> stopSound;

    void Update() override;
    void OnDisable() override;

    static void Describe(fs::TypeInfo<ElevatorScript>& t);

private:
    void StartGlide();
    void EndGlide();
    /// Moves the enemies standing on the platform by `moved` (their agents are off the mesh
    /// while they ride) and lets those who arrived or stepped off walk again.
    void Carry(fs::Vec3 moved);
    void SetDown();
    bool gliding_ = false;
    std::vector<fs::Ref<fs::NavMeshAgent>> riders_;
};
