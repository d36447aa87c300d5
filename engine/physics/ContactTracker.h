#pragma once
/// Turns the contacts seen after each step into events: a trigger pair enters once when it
/// starts touching and exits once when it stops (or when either body leaves the world); a
/// solid pair reports collision enter once per contact start.

#include "engine/physics/PhysicsWorld.h"

#include <unordered_map>
#include <vector>

namespace fs::physics {

class ContactTracker
{
public:
    /// One touching pair as seen after a step, already ordered: in a trigger pair `a` is the
    /// trigger (the older body when both are); in a solid pair `a` is the older body.
    struct Touch
    {
        BodyId a, b;
        std::uint64_t serialA = 0, serialB = 0;
        std::uint64_t userDataA = 0, userDataB = 0;
        bool trigger = false;
        float minSeparation = 0;
        Vec3 normal{0, 1, 0}; ///< from b towards a
        int pointCount = 0;
        std::array<ContactPoint, 4> points{};
    };

    /// A new pair starts once its bodies are this close (metres); trigger volumes must overlap.
    static constexpr float kTriggerEnter = 0.0f;
    static constexpr float kCollisionEnter = 0.001f;
    /// An open pair stays open while its bodies are this close.
    static constexpr float kStay = 0.02f;

    void BeginStep();
    /// May be called several times for one pair in a step (several manifolds).
    void Observe(const Touch& touch);
    /// Closes the pairs not seen since BeginStep and writes this step's events into `events`.
    void EndStep(std::vector<ContactEvent>& events);

private:
    struct Key
    {
        std::uint64_t lo, hi;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const
        {
            return std::size_t(k.lo * 0x9E3779B97F4A7C15ull ^ (k.hi + 0x632BE59BD9B4E019ull + (k.lo << 6)));
        }
    };
    struct Pair
    {
        Touch first; // as seen when it started
        std::uint32_t seenStep = 0;
    };
    struct Pending
    {
        ContactEvent event;
        std::uint64_t serialA, serialB;
    };

    std::unordered_map<Key, Pair, KeyHash> pairs;
    std::vector<Pending> enters;
    std::vector<Pending> exits;
    std::uint32_t step = 0;
};

} // namespace fs::physics
