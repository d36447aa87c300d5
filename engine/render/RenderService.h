#pragma once
/// The render service: owns the renderer, mirrors the scene's render components into it and
/// draws each frame.
///
///     auto* ui = engine.AddSubsystem(std::make_unique<UISystem>(engine));  // before, see below
///     auto* render = engine.AddSubsystem(std::make_unique<RenderService>(engine, std::move(renderer)));
///     render->SetTargetSize(window.DrawableWidth(), window.DrawableHeight());
///
/// Every frame, after the Updates (AfterUpdates): F3 toggles the debug overlay
/// (Engine::drawGizmos), and every enabled Animator advances by the frame's game time.
/// At render time (Render): the components' values are compared with what was sent last and
/// only changes go to the renderer (an object's TransformVersion tells whether it moved; field
/// values are compared, so assigning the same sprite every frame costs nothing). Core textures
/// are uploaded once each, nearest filtered, and given back when the Texture asset goes. Then
/// the world is drawn from the main camera (RenderComponents.h) with the engine's debug lines
/// when the overlay is on, then the UI's draw list (UISystem.h), then the overlay's frame-time
/// graph in the top-left corner.
///
/// Static brushes (visible, enabled, on objects that will be active) become one level mesh when
/// a scene is built (OnSceneBuilt); brushes that are not static are drawn as boxes that follow
/// their object, like MeshRenderers. A brush face without a picture shows the brush's colour.
///
/// The scene file's "settings" give the look of a level, each part optional:
///     {"ambient": [r, g, b], "sky": [r, g, b], "fog": {"color": [r, g, b], "start": m, "end": m},
///      "background": [r, g, b]}
/// ("sky" is light from above, by how much each face looks up; none by default).
/// Without them: a dim ambient light, no fog, a near-black background. A malformed part is
/// reported ("render: ...") and left at its default.
///
/// Without a renderer (headless runs) nothing is drawn and nothing needs a graphics context,
/// but animators still advance, so a headless run plays the game exactly as a windowed one.
///
/// The UI's draw list is rebuilt by the UISystem's own Render, so add the UISystem first; when
/// it comes later, this service has it built itself. The UI's screen size follows
/// SetTargetSize.

#include "engine/core/Subsystem.h"
#include "engine/render/Renderer.h"

#include <memory>

namespace fs {

class Animator;
class Camera;
class Engine;
class Light;
class MeshRenderer;
class SpriteRenderer;

/// How a level looks, from the scene's settings.
struct SceneLook
{
    Vec3 ambient{0.2f, 0.2f, 0.22f};
    Vec3 sky{0};
    render::Fog fog{false, Vec3(0.02f, 0.02f, 0.03f), 10, 50};
    Vec3 background{0.02f, 0.02f, 0.03f};
};

/// What the last Render sent to the renderer on behalf of components (tests, benchmarks).
struct RenderSyncStats
{
    int spritesChanged = 0; ///< created or given new values (picture, colour, material)
    int spritesMoved = 0;   ///< only moved
    int boxesChanged = 0;   ///< box meshes built (MeshRenderers, moving brushes)
    int boxesMoved = 0;
    int lightsChanged = 0;
    int texturesUploaded = 0;
    int uiQuads = 0;
};

class RenderService : public Subsystem
{
public:
    /// `renderer` may be null (headless: nothing is drawn). The renderer needs its graphics
    /// context current whenever this service is called, and destroyed with it.
    explicit RenderService(Engine& engine, std::unique_ptr<render::Renderer> renderer = nullptr);
    ~RenderService() override;
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    void OnSceneBuilt(Scene& scene) override;
    void OnSceneUnloading(Scene& scene) override;
    void AfterUpdates(float deltaTime) override;
    void Render() override;

    /// The drawable size in pixels (each clamped to 1..16384); the UI's screen size follows.
    void SetTargetSize(int width, int height);

    /// An index into render::QualityLevels() ("Very Low" 0 ... "Ultra" 5; the game plays at 1,
    /// "Low"). False, and nothing changes, when out of range.
    bool SetQualityLevel(int index);
    int QualityLevel() const;

    /// Whether Render draws (on by default). Off, frames are not drawn at all: headless
    /// screenshot runs draw only their last frames.
    void SetDrawing(bool on);

    /// The scene's main camera (the rule in RenderComponents.h), or null.
    Camera* MainCamera() const;
    const SceneLook& Look() const;

    /// Null when headless.
    render::Renderer* GetRenderer();
    /// The frame drawn last, row 0 at the top; empty without a renderer or before the first
    /// frame. Call before the window swaps its buffers.
    render::Image ReadPixels() const;
    const RenderSyncStats& LastSync() const;

private:
    template <class S, class C> friend void SignUp(C& member);
    void Attach(Camera& c);
    void Attach(SpriteRenderer& c);
    void Attach(MeshRenderer& c);
    void Attach(Light& c);
    void Attach(Animator& c);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace fs
