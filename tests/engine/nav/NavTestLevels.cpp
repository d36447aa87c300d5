/*
 * Builds the test levels out of axis-aligned boxes, gets them into a world through the real
 * builder, and steps that world at a fixed frame time. The log capture works beside this: while
 * one is alive, it sorts log lines into warnings and the rest, for the tests to count.
 */
#include "NavTestLevels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fs::navtest {

NavGeometry Floor(float halfSize)
{
    NavGeometry g;
    g.AddBox({0, -0.25f, 0}, {halfSize * 2, 0.5f, halfSize * 2});
    return g;
}

NavGeometry WalledFloor()
{
    NavGeometry g = Floor();
    // Centred on x = -2 and 16 m long, it spans -10 to 6 and leaves the gap from 6 to 10.
    g.AddBox({-2, 1.5f, 0}, {16, 3, 0.4f});
    return g;
}

NavGeometry FloorAndIsland()
{
    NavGeometry g = Floor(5);
    g.AddBox({13, -0.25f, 0}, {4, 0.5f, 4});
    return g;
}

NavGeometry FloorWithPlatform(float height)
{
    NavGeometry g = Floor();
    g.AddBox({5, height * 0.5f, 5}, {6, height, 6});
    return g;
}

NavGeometry Rooms(int nx, int nz, float size, bool serpentine)
{
    constexpr float kWall = 0.3f, kHeight = 3.0f, kDoor = 1.6f;
    NavGeometry g;
    g.AddBox({nx * size * 0.5f, -0.25f, nz * size * 0.5f}, {nx * size, 0.5f, nz * size});
    // One wall segment between two rooms, along x (constant z) or along z (constant x).
    auto wall = [&](bool alongX, float fixed, float from, float to, bool door) {
        // Drops slivers under 1 cm, and with them the reversed spans that a doorway wider than its
        // wall would give.
        auto piece = [&](float a, float b) {
            if (b - a < 0.01f)
                return;
            const float m = (a + b) * 0.5f;
            if (alongX)
                g.AddBox({m, kHeight * 0.5f, fixed}, {b - a, kHeight, kWall});
            else
                g.AddBox({fixed, kHeight * 0.5f, m}, {kWall, kHeight, b - a});
        };
        const float mid = (from + to) * 0.5f;
        // In a 6 m room starting at 0 the doorway is centred on 3, so the pieces run from 0 to 2.2
        // and from 3.8 to 6.
        if (door) {
            piece(from, mid - kDoor * 0.5f);
            piece(mid + kDoor * 0.5f, to);
        } else {
            piece(from, to);
        }
    };
    // Runs to nz inclusive, because the rows need one more line of walls than there are rows.
    for (int z = 0; z <= nz; ++z) {
        for (int x = 0; x < nx; ++x) {
            const bool inner = z > 0 && z < nz;
            // Between row z-1 and row z: in a serpentine only at the end the row z-1 finished at.
            const int end = (z - 1) % 2 == 0 ? nx - 1 : 0;
            // With 12 columns, row 0 opens to row 1 at x = 11, row 1 to row 2 at x = 0, and so on.
            // Outer walls get no door.
            wall(true, z * size, x * size, (x + 1) * size, inner && (!serpentine || x == end));
        }
    }
    for (int x = 0; x <= nx; ++x) {
        for (int z = 0; z < nz; ++z)
            wall(false, x * size, z * size, (z + 1) * size, x > 0 && x < nx);
    }
    return g;
}

void Load(NavWorld& world, const NavGeometry& geometry, const NavBuildSettings& settings)
{
    NavMeshBuilder builder(settings);
    NavBuildResult built = builder.Build(geometry);
    ASSERT_TRUE(built.Ok()) << built.error;
    std::string error;
    ASSERT_TRUE(world.LoadMesh(built.mesh, &error)) << error;
}

void Step(NavWorld& world, int frames)
{
    for (int i = 0; i < frames; ++i)
        world.Update(kFrame);
}

void RunUntilSettled(NavWorld& world, NavAgentId agent, float seconds)
{
    // Counts still frames in a row and starts over at any movement, so an agent that is just
    // setting off is not taken for settled.
    int still = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60) && still < 10; ++i) {
        world.Update(kFrame);
        still = glm::length(world.Velocity(agent)) < 1e-3f ? still + 1 : 0;
    }
}

float FlatDistance(Vec3 a, Vec3 b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

LogCapture::LogCapture()
{
    Log::SetEcho(false);
    Log::SetListener([this](Log::Level level, std::string_view line) {
        if (level == Log::Level::Warning)
            warnings.emplace_back(line);
        else
            infos.emplace_back(line);
    });
}

// The listener captures `this`, so it has to go before the object does. It is cleared, not put
// back to an earlier one, so captures must not overlap.
LogCapture::~LogCapture()
{
    Log::SetListener({});
    Log::SetEcho(true);
}

// Looks through warnings alone, and counts a line once however often it holds the text.
int LogCapture::CountContaining(const std::string& text) const
{
    int n = 0;
    for (const auto& w : warnings)
        n += w.find(text) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace fs::navtest
