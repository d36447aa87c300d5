#pragma once
// A small scene built in code, stepped frame by frame with a fixed frame time.

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "game/GameTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs::test {

class GameFixture : public ::testing::Test
{
protected:
    GameFixture()
    {
        RegisterGameTypes();
        Log::SetEcho(false);
        Log::SetListener([this](Log::Level, std::string_view line) { logLines.emplace_back(line); });
    }
    ~GameFixture() override
    {
        Log::SetListener(nullptr);
        Log::SetEcho(true);
    }

    GameObject* Make(const std::string& name, GameObject* parent = nullptr)
    {
        return engine.GetScene().CreateObject(name, parent);
    }
    /// Adds a component to an object without creating it yet, so fields can be set first; the
    /// component is created (Awake, OnEnable) by Create().
    template <class T> T* Add(GameObject* o)
    {
        bool known = false;
        for (auto& entry : pendingActive)
            known = known || entry.first == o;
        if (!known)
            pendingActive.push_back({o, o->ActiveSelf()});
        o->SetActive(false);
        return o->AddComponent<T>();
    }
    void Create()
    {
        for (auto& [o, active] : pendingActive)
            o->SetActive(active);
        pendingActive.clear();
    }
    void Step(int frames = 1, double dt = 0.02)
    {
        for (int i = 0; i < frames; ++i)
            engine.Frame(dt);
    }
    Input& In() { return engine.GetInput(); }

    Engine engine;
    std::vector<std::string> logLines;
    std::vector<std::pair<GameObject*, bool>> pendingActive;
};

} // namespace fs::test
