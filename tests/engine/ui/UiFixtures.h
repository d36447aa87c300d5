#pragma once
// A headless engine with the UI service, and small builders for screens of UI made in code.

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs::test {

inline constexpr double kFrame = 1.0 / 60.0;

struct RectLayout
{
    Vec2 anchorMin{0.5f};
    Vec2 anchorMax{0.5f};
    Vec2 pivot{0.5f};
    Vec2 position{0};
    Vec2 size{100, 100};
};

/// Centred at `position` (canvas units from the parent's centre), `size` big.
inline RectLayout At(Vec2 position, Vec2 size)
{
    return RectLayout{Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), position, size};
}

class UiScene : public ::testing::Test
{
protected:
    UiScene()
    {
        RegisterUITypes();
        EngineConfig config;
        config.contentDir = std::string(FLATSHOT_SOURCE_DIR) + "/content";
        engine = std::make_unique<Engine>(config);
        ui = engine->AddSubsystem(std::make_unique<UISystem>(*engine));
    }

    Scene& GetScene() { return engine->GetScene(); }
    Input& In() { return engine->GetInput(); }

    void Step(int frames = 1, double seconds = kFrame)
    {
        for (int i = 0; i < frames; ++i)
            engine->Frame(seconds);
    }

    GameObject* MakeCanvas(const std::string& name = "Canvas", int sortOrder = 0,
                           GameObject* parent = nullptr)
    {
        GameObject* o = GetScene().CreateObject(name, parent);
        auto* c = o->AddComponent<Canvas>();
        c->sortOrder = sortOrder;
        return o;
    }

    GameObject* MakeRect(GameObject* parent, const std::string& name, const RectLayout& layout)
    {
        GameObject* o = GetScene().CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = layout.anchorMin;
        rt->anchorMax = layout.anchorMax;
        rt->pivot = layout.pivot;
        rt->sizeDelta = layout.size;
        o->SetLocalPosition(Vec3(layout.position, 0));
        return o;
    }

    /// A button with an image; `clicks` counts its onClick.
    Button* MakeButton(GameObject* parent, const std::string& name, const RectLayout& layout,
                       int* clicks = nullptr)
    {
        GameObject* o = MakeRect(parent, name, layout);
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        if (clicks)
            b->onClick.AddListener([clicks](const MessageArg&) { ++*clicks; });
        return b;
    }

    /// The centre of an object's rectangle in pixels (top-left, y down), from the last layout.
    Vec2 CentreOf(const GameObject& o)
    {
        auto r = ui->RectOf(o);
        EXPECT_TRUE(r) << o.Name() << " was not laid out";
        return r ? Vec2(r->x + r->width / 2, r->y + r->height / 2) : Vec2(-1);
    }

    /// Presses the left mouse button at `pixel` for one frame and lets go in the next.
    void Click(Vec2 pixel)
    {
        In().SetMousePosition(pixel);
        In().Hold(Key::MouseLeft);
        Step();
        In().Release(Key::MouseLeft);
        Step();
    }

    void Press(Key key)
    {
        In().Hold(key);
        Step();
        In().Release(key);
        Step();
    }

    void SetTouch(int id, Vec2 pixel, TouchPhase phase)
    {
        Touch t;
        t.id = id;
        t.position = pixel;
        t.phase = phase;
        In().SetTouches({t});
    }

    std::unique_ptr<Engine> engine;
    UISystem* ui = nullptr;
};

} // namespace fs::test
