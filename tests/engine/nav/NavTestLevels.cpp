#include "NavTestLevels.h"

#include <gtest/gtest.h>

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
        world.Update(1.0f / 60.0f);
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

LogCapture::~LogCapture()
{
    Log::SetListener({});
    Log::SetEcho(true);
}

int LogCapture::CountContaining(const std::string& text) const
{
    int n = 0;
    for (const auto& w : warnings)
        n += w.find(text) != std::string::npos ? 1 : 0;
    return n;
}

} // namespace fs::navtest
