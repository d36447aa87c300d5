/*
 * Mirrors the scene's cameras, sprites, boxes and lights into the renderer. Attach puts a
 * component in a list beside a record of what was last sent for it; AfterUpdates advances the
 * animators, and Render compares records with components, sends the differences and draws. Moving
 * brushes have no Attach and are found by a scan, while static brushes become merged meshes when a
 * scene is built. The camera is the exception to the comparing: it is sent anew on each drawn
 * frame. Without a renderer the lists, settings and animators still work, and drawing is skipped.
 */
#include "engine/render/RenderService.h"

#include "engine/core/Brush.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/Log.h"
#include "engine/render/LevelGeometry.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/TextureCache.h"
#include "engine/render/UiPass.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

namespace fs {

using render::AppendLevelBoxes;
using render::BuildBoxMesh;
using render::LevelBox;
using render::LightId;
using render::MaterialId;
using render::MeshData;
using render::MeshId;
using render::MeshInstance;
using render::MeshInstanceId;
using render::PointLight;
using render::QualityLevels;
using render::Renderer;
using render::SpriteId;
using render::TextureCache;
using render::TextureId;

namespace {

constexpr int kMaxTargetSide = 16384;
// Length of the frame time ring, about two seconds at 60 frames per second.
constexpr std::size_t kFrameSamples = 120;

Vec4 ToVec4(Color c)
{
    return {c.r, c.g, c.b, c.a};
}

Vec3 Rgb(Color c)
{
    return {c.r, c.g, c.b};
}

Color Multiply(Color a, Color b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// ---- scene settings ---------------------------------------------------------------------------

bool ReadColour(const Json& settings, const char* key, Vec3& out)
{
    // Callers have checked contains(key) first, so the entry exists here.
    const Json& j = settings[key];
    // [r, g, b]; an alpha after them is allowed and ignored.
    if (j.is_array() && (j.size() == 3 || j.size() == 4) && j[0].is_number() && j[1].is_number() &&
        j[2].is_number()) {
        Vec3 v(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
        if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) {
            // Finite numbers out of range are clamped, not rejected: [5, -1, 0.5] becomes (4, 0,
            // 0.5).
            out = glm::clamp(v, Vec3(0), Vec3(4));
            return true;
        }
    }
    // Reached for a wrong shape, a non-number or a non-finite value. `out` has not been touched,
    // so the caller's default stands.
    Log::Warning(std::string("render: scene settings: \"") + key +
                 "\" must be [red, green, blue] with numbers from 0 to 1; keeping the default");
    return false;
}

// Starts from a default SceneLook, so nothing carries over from the previous scene. A bad colour
// falls back on its own, but the fog block is taken whole or not at all.
SceneLook ReadLook(const Json& settings)
{
    SceneLook look;
    if (!settings.is_object())
        return look;
    if (settings.contains("ambient"))
        ReadColour(settings, "ambient", look.ambient);
    if (settings.contains("sky"))
        ReadColour(settings, "sky", look.sky);
    if (settings.contains("background"))
        ReadColour(settings, "background", look.background);
    // Has to follow the background: fog without a colour of its own fades into the clear colour,
    // so distant things blend into the backdrop.
    look.fog.colour = look.background;
    if (settings.contains("fog")) {
        const Json& fog = settings["fog"];
        if (!fog.is_object()) {
            Log::Warning("render: scene settings: \"fog\" must be {\"color\": [r, g, b], \"start\": metres, "
                         "\"end\": metres}; no fog");
            return look;
        }
        // Filled in as a copy, so a block that turns out half valid leaves look.fog disabled.
        render::Fog f = look.fog;
        f.enabled = true;
        bool ok = true;
        if (fog.contains("color"))
            ok = ReadColour(fog, "color", f.colour) && ok;
        // A missing key keeps the default distance and is no error; a key that is present but
        // unusable rejects the fog.
        for (auto [key, value] : {std::pair{"start", &f.start}, {"end", &f.end}}) {
            if (!fog.contains(key))
                continue;
            if (fog[key].is_number() && std::isfinite(fog[key].get<float>())) {
                *value = fog[key].get<float>();
            } else {
                Log::Warning(std::string("render: scene settings: fog \"") + key +
                             "\" must be a number of metres");
                ok = false;
            }
        }
        // Start 10 with end 10 is rejected, as is start -1 with end 20; start 0 with end 20
        // passes. Defaults take part too, so giving just one distance can fail against the other's
        // default.
        if (ok && !(f.end > f.start && f.start >= 0)) {
            Log::Warning(
                "render: scene settings: fog \"end\" must lie beyond \"start\" (and start at 0 or more); "
                "no fog");
            ok = false;
        }
        if (ok)
            look.fog = f;
    }
    return look;
}

// ---- what was sent for each component -----------------------------------------------------------

// The values of a material that reach the renderer.
struct MaterialValues
{
    Color color = Color::White();
    Color emission = Color::Black();
    // Compared by address. SpriteLook and BoxProxy hold the owning pointer next to these values,
    // so a new texture cannot turn up at the same address unnoticed.
    const Texture* emissionMap = nullptr;
    float alphaCutoff = 0.5f;
    bool unlit = false;
    bool cutout = false;

    friend bool operator==(const MaterialValues&, const MaterialValues&) = default;
};

// Null gives the defaults: white, no glow, lit. Shader names must match exactly, and any other
// name leaves both flags false.
MaterialValues ValuesOf(const Material* m)
{
    MaterialValues v;
    if (m) {
        v.color = m->color;
        v.emission = m->emissionColor;
        v.emissionMap = m->emissionMap.get();
        v.alphaCutoff = m->alphaCutoff;
        v.unlit = m->shader == "Unlit";
        // Read for boxes alone; sprites apply the cut-off whatever the shader.
        v.cutout = m->shader == "Sprite";
    }
    return v;
}

// A snapshot of what Build reads from the component and its assets, apart from the transform. A
// new visible property has to be added to Capture, Matches and Build together, or changes to it
// will not reach the screen.
struct SpriteLook
{
    // Held so that the pointers compared below cannot be reused by other assets meanwhile.
    std::shared_ptr<Sprite> sprite;
    std::shared_ptr<Material> material;
    std::shared_ptr<Texture> texture;
    std::shared_ptr<Texture> emissionMap;
    Vec4 rect{0};
    Vec2 pivot{0};
    float pixelsPerUnit = 0;
    Color color;
    MaterialValues values;
    bool lit = true;
    bool flipX = false;
};

// Compares the contents of the sprite and material as well as their pointers, because a shared
// asset can be edited in place while the component keeps pointing at it.
bool Matches(const SpriteLook& look, const SpriteRenderer& c)
{
    if (look.sprite != c.sprite || look.material != c.material || !(look.color == c.color) ||
        look.lit != c.lit || look.flipX != c.flipX)
        return false;
    if (c.sprite && (look.texture != c.sprite->texture || look.rect != c.sprite->rect ||
                     look.pivot != c.sprite->pivot || look.pixelsPerUnit != c.sprite->pixelsPerUnit))
        return false;
    // Without a material the pointer test above has shown that the snapshot had none either, so
    // both sides hold default values.
    return !c.material || look.values == ValuesOf(c.material.get());
}

SpriteLook Capture(const SpriteRenderer& c)
{
    SpriteLook look;
    look.sprite = c.sprite;
    look.material = c.material;
    if (c.sprite) {
        look.texture = c.sprite->texture;
        look.rect = c.sprite->rect;
        look.pivot = c.sprite->pivot;
        look.pixelsPerUnit = c.sprite->pixelsPerUnit;
    }
    if (c.material)
        look.emissionMap = c.material->emissionMap;
    look.values = ValuesOf(c.material.get());
    look.color = c.color;
    look.lit = c.lit;
    look.flipX = c.flipX;
    return look;
}

// `looked` and `placed` start false, which forces a full send on the first sync. `id` stays empty
// while there is nothing to draw.
struct SpriteProxy
{
    SpriteRenderer* component = nullptr;
    SpriteId id;
    SpriteLook look;
    bool looked = false;
    // Transform version at the last look; while it is unchanged the world matrix is not computed
    // again.
    std::uint32_t version = 0;
    bool placed = false;
    Mat4 world{1};
};

// The shape of a box: what its mesh is made from.
struct BoxShape
{
    Vec3 center{0};
    Vec3 size{1};
    float textureScale = 2;
    // A null face is drawn with the texture cache's white texture.
    std::array<std::shared_ptr<Texture>, 6> faces;

    friend bool operator==(const BoxShape&, const BoxShape&) = default;
};

// Record for one box, used by mesh renderers and moving brushes alike; `token` and `seen` matter
// to brushes alone. Shape, material and placement each have their own flag and are compared
// separately, so a box that merely moves keeps its mesh and material.
struct BoxProxy
{
    std::shared_ptr<LifeToken> token; // tells a brush that was replaced at the same address
    BoxShape shape;
    bool shaped = false;
    // Already multiplied by the tint passed to SyncBox.
    MaterialValues values;
    std::shared_ptr<Material> material; // held, as for sprites
    std::shared_ptr<Texture> emissionMap;
    bool valued = false;
    std::uint32_t version = 0;
    bool placed = false;
    Mat4 world{1};
    MeshId mesh;
    MaterialId materialId;
    MeshInstanceId instance;
    std::uint64_t seen = 0;
};

// `sent` is the last light handed to the renderer. It also supplies the position while the
// transform version stands still.
struct LightProxy
{
    Light* component = nullptr;
    LightId id;
    PointLight sent;
    bool set = false;
    std::uint32_t version = 0;
};

// Decides whether a light is sent again, so a property missing from this list would not trigger an
// update by itself.
bool SameLight(const PointLight& a, const PointLight& b)
{
    return a.position == b.position && a.colour == b.colour && a.intensity == b.intensity &&
           a.range == b.range && a.enabled == b.enabled;
}

// One merged mesh of static brushes sharing a colour, with the ids that ReleaseLevel must give
// back.
struct LevelPart
{
    MeshId mesh;
    MaterialId material;
    MeshInstanceId instance;
};

} // namespace

struct RenderService::Impl
{
    Engine& engine;
    RenderService& self;
    std::unique_ptr<Renderer> renderer; // first in, last out: everything below may refer to it
    std::unique_ptr<TextureCache> textures;
    render::UiPass ui;

    int width = 1280;
    int height = 720;
    // Index into QualityLevels(); 1 is "Low", which draws the world at half size.
    int quality = 1;
    bool drawing = true;
    SceneLook look;
    RenderSyncStats stats;

    ServiceList<Camera*> cameras{ServiceList<Camera*>::Order::Kept}; // the first enabled one wins
    ServiceList<SpriteProxy> sprites;
    ServiceList<std::pair<MeshRenderer*, BoxProxy>> boxes;
    // Keyed by address, which a later brush may reuse; the token in the record tells the two
    // apart.
    std::unordered_map<const Brush*, BoxProxy> brushes;
    // Every Brush of the scene with its object, in hierarchy order, found again only when the
    // scene's structure changed (a level holds tens of thousands of objects, a few moving brushes).
    std::vector<std::pair<GameObject*, const Brush*>> brushList;
    std::uint64_t brushListStructure = 0; ///< 0: to be found again
    ServiceList<LightProxy> lights;
    ServiceList<Animator*> animators;
    std::uint64_t frame = 0;

    std::vector<LevelPart> level;
    // Owners of the textures used by the static meshes, kept until ReleaseLevel because LevelPart
    // stores nothing but ids.
    std::vector<std::shared_ptr<Texture>> levelTextures;

    std::array<float, kFrameSamples> frameMs{};
    // Counts on without wrapping; the remainder by kFrameSamples picks the slot in the ring.
    std::size_t frameCount = 0;
    std::chrono::steady_clock::time_point lastRender{};
    bool haveLastRender = false;
    std::vector<float> graph;

    Impl(Engine& e, RenderService& s, std::unique_ptr<Renderer> r)
        : engine(e), self(s), renderer(std::move(r))
    {
        // The cache needs a renderer, so `textures` is null exactly when `renderer` is. Code that
        // uses the cache must have checked the renderer first.
        if (renderer)
            textures = std::make_unique<TextureCache>(*renderer);
        sprites.onLeave = [this](SpriteProxy& p) {
            if (renderer && p.id)
                renderer->DestroySprite(p.id);
        };
        boxes.onLeave = [this](std::pair<MeshRenderer*, BoxProxy>& p) { ReleaseBox(p.second); };
        lights.onLeave = [this](LightProxy& p) {
            if (renderer && p.id)
                renderer->DestroyLight(p.id);
        };
    }

    TextureId TextureOf(const std::shared_ptr<Texture>& t) { return t ? textures->Get(*t) : TextureId{}; }

    void ApplyLook()
    {
        if (!renderer)
            return;
        renderer->SetAmbient(look.ambient);
        renderer->SetSkyLight(look.sky);
        renderer->SetFog(look.fog);
        renderer->SetClearColour(look.background);
    }

    // A tagged camera wins over one that joined earlier; with no tag the front of the list is
    // taken, which is why that list keeps its order. Null when there are no cameras.
    Camera* MainCamera() const
    {
        for (Camera* c : cameras)
            if (c->Object().CompareTag("MainCamera"))
                return c;
        return cameras.empty() ? nullptr : cameras.front();
    }

    // ---- sprites ----
    bool Build(const SpriteProxy& p, render::Sprite& out)
    {
        const SpriteLook& look = p.look;
        // False from here on means there is nothing to draw, and SyncSprites then removes the
        // renderer's sprite.
        if (!look.sprite || !look.texture)
            return false;
        const Texture& tex = *look.texture;
        TextureId id = textures->Get(tex);
        if (!id || tex.width < 1 || tex.height < 1)
            return false;
        float w = float(tex.width), h = float(tex.height);
        // Cuts the rectangle to the texture. With a 64 by 64 texture and the rectangle (48, 0, 32,
        // 32), x runs from 48 to 64 and y from 0 to 32: the sprite is 16 by 32 pixels with uv
        // (0.75, 0, 1, 0.5).
        float x0 = std::clamp(look.rect.x, 0.0f, w), y0 = std::clamp(look.rect.y, 0.0f, h);
        // Using x0 and y0 as lower bounds keeps the clamp range valid and turns a negative width
        // or height into an empty rectangle.
        float x1 = std::clamp(look.rect.x + look.rect.z, x0, w),
              y1 = std::clamp(look.rect.y + look.rect.w, y0, h);
        // Phrased as a negated test so that NaN coordinates, which fail every comparison, are
        // turned away along with empty rectangles.
        if (!(x1 > x0 && y1 > y0))
            return false;
        out.texture = id;
        out.uvRect = {x0 / w, y0 / h, x1 / w, y1 / h};
        out.pixelSize = {x1 - x0, y1 - y0};
        out.pivot = look.pivot;
        out.pixelsPerUnit =
            std::isfinite(look.pixelsPerUnit) && look.pixelsPerUnit > 0 ? look.pixelsPerUnit : 32.0f;
        // For example, u from 0.5 to 0.75 becomes 0.75 to 0.5, and a pivot at 0.25 becomes 0.75.
        if (look.flipX) {
            // Mirrored about the object's origin: the picture and its pivot both flip.
            std::swap(out.uvRect.x, out.uvRect.z);
            out.pivot.x = 1 - out.pivot.x;
        }
        const MaterialValues& m = look.values;
        out.colour = ToVec4(Multiply(look.color, m.color));
        out.alphaCutoff = std::isfinite(m.alphaCutoff) ? std::clamp(m.alphaCutoff, 0.0f, 1.0f) : 0.5f;
        out.emissionColour = Rgb(m.emission);
        out.emissionMap = TextureOf(look.emissionMap);
        out.lit = look.lit && !m.unlit;
        out.world = p.world;
        out.visible = true;
        return true;
    }

    // Placement is updated before the look is compared, because Build copies p.world into the
    // sprite it sends.
    void SyncSprites()
    {
        for (SpriteProxy& p : sprites) {
            SpriteRenderer& c = *p.component;
            GameObject& o = c.Object();
            bool moved = false;
            if (!p.placed || o.TransformVersion() != p.version) {
                p.version = o.TransformVersion();
                Mat4 world = o.LocalToWorldMatrix();
                // The version can change while the matrix ends up the same, so the matrices are
                // compared before this counts as a move.
                if (!p.placed || world != p.world) {
                    p.world = world;
                    p.placed = true;
                    moved = true;
                }
            }
            if (!p.looked || !Matches(p.look, c)) {
                p.look = Capture(c);
                p.looked = true;
                render::Sprite s;
                if (Build(p, s)) {
                    // If the renderer does not accept the id any more, a new sprite is created and
                    // its id replaces the old one.
                    if (!p.id || !renderer->SetSprite(p.id, s))
                        p.id = renderer->CreateSprite(s);
                } else if (p.id) {
                    renderer->DestroySprite(p.id);
                    // An empty id makes the next successful Build create a sprite, and keeps the
                    // move branch below from using the destroyed one.
                    p.id = {};
                }
                // Counts changed looks, including those that leave nothing to draw. A full send
                // already carries the matrix, so a sprite that changed and moved is not counted as
                // moved.
                ++stats.spritesChanged;
            } else if (moved && p.id) {
                renderer->SetSpriteTransform(p.id, p.world);
                ++stats.spritesMoved;
            }
        }
    }

    // ---- boxes: mesh renderers and moving brushes ----
    void SyncBox(BoxProxy& p, const GameObject& o, BoxShape shape, const std::shared_ptr<Material>& material,
                 Color tint)
    {
        // Works in dependency order: mesh, material, placement, and last the instance that ties
        // them together. Any earlier change sets this flag so that the instance is sent again.
        bool instanceChanged = false;
        if (!p.shaped || !(shape == p.shape)) {
            p.shape = std::move(shape);
            p.shaped = true;
            renderer->DestroyMesh(p.mesh);
            p.mesh = {};
            std::array<TextureId, 6> faces{};
            for (int f = 0; f < 6; ++f)
                faces[f] = p.shape.faces[f] ? textures->Get(*p.shape.faces[f]) : textures->White();
            std::vector<LevelBox> parts;
            // Built in the object's local space without rotation; the world matrix goes on the
            // instance, so moving the box does not rebuild its mesh.
            AppendLevelBoxes(p.shape.center, p.shape.size, Identity(), faces, p.shape.textureScale, *renderer,
                             parts);
            MeshData data = BuildBoxMesh(parts, [&](TextureId t) { return renderer->TextureSize(t); });
            // A shape that yields no triangles leaves p.mesh empty, and the instance is dropped
            // further down.
            if (!data.indices.empty())
                p.mesh = renderer->CreateMesh(data);
            // The existing instance still names the mesh destroyed above, so it has to be sent
            // again.
            instanceChanged = true;
            ++stats.boxesChanged;
        }
        MaterialValues values = ValuesOf(material.get());
        // Tinted before the comparison, so a new brush colour counts as a changed material.
        // Brushes pass no material, which makes the result the tint itself.
        values.color = Multiply(values.color, tint);
        // The pointer is compared too, so that the record holds the current material even when its
        // replacement has equal values.
        if (!p.valued || !(values == p.values) || p.material != material) {
            p.values = values;
            p.material = material;
            p.emissionMap = material ? material->emissionMap : nullptr;
            p.valued = true;
            render::Material m;
            m.colour = ToVec4(values.color);
            m.emissionColour = Rgb(values.emission);
            m.emissionMap = TextureOf(p.emissionMap);
            // Boxes are opaque unless the shader asks for a cut-out, and a threshold of 0 stands
            // for that.
            m.alphaCutoff = values.cutout && std::isfinite(values.alphaCutoff)
                                ? std::clamp(values.alphaCutoff, 0.0f, 1.0f)
                                : 0.0f;
            m.lit = !values.unlit;
            if (!p.materialId || !renderer->SetMaterial(p.materialId, m))
                p.materialId = renderer->CreateMaterial(m);
            instanceChanged = true;
        }
        if (!p.placed || o.TransformVersion() != p.version) {
            p.version = o.TransformVersion();
            Mat4 world = o.LocalToWorldMatrix();
            if (!p.placed || world != p.world) {
                p.world = world;
                p.placed = true;
                // Counts pure moves; a box whose shape or material changed in the same frame is
                // left out.
                if (!instanceChanged)
                    ++stats.boxesMoved;
                instanceChanged = true;
            }
        }
        if (!instanceChanged)
            return;
        // The rest of the record stays up to date without an instance, so the box comes back as
        // soon as a new shape gives a mesh.
        if (!p.mesh) {
            renderer->DestroyMeshInstance(p.instance);
            p.instance = {};
            return;
        }
        MeshInstance instance;
        instance.mesh = p.mesh;
        instance.material = p.materialId;
        instance.world = p.world;
        if (!p.instance || !renderer->SetMeshInstance(p.instance, instance))
            p.instance = renderer->CreateMeshInstance(instance);
    }

    // Gives back the instance before the mesh and material it refers to. The ids in the record are
    // not cleared, so callers must discard or overwrite it afterwards.
    void ReleaseBox(BoxProxy& p)
    {
        if (!renderer)
            return;
        renderer->DestroyMeshInstance(p.instance);
        renderer->DestroyMesh(p.mesh);
        renderer->DestroyMaterial(p.materialId);
    }

    void SyncMeshRenderers()
    {
        for (auto& [component, p] : boxes) {
            const MeshRenderer& c = *component;
            BoxShape shape;
            shape.center = c.center;
            shape.size = c.size;
            shape.textureScale = c.textureScale;
            // Without a material the faces stay null and come out white.
            if (c.material)
                shape.faces.fill(c.material->texture);
            SyncBox(p, c.Object(), std::move(shape), c.material, Color::White());
        }
    }

    // Brushes are core components with no hook of their own, so the moving ones are found by
    // looking through the scene each frame (a pointer comparison per component).
    void SyncBrushes()
    {
        // The new number marks the brushes met in this pass; whatever still carries an older one
        // is released at the end.
        ++frame;
        const Scene& scene = engine.GetScene();
        // The list holds raw pointers, so it may be reused only while the scene reports the same
        // structure.
        if (brushListStructure != scene.StructureVersion()) {
            brushListStructure = scene.StructureVersion();
            brushList.clear();
            const TypeInfoBase* brushType = &TypeOf<Brush>();
            scene.ForEachObject([&](GameObject& o) {
                // An exact type match, which is what makes the static_cast valid; a type derived
                // from Brush would not be found.
                for (const auto& component : o.Components())
                    if (&component->Type() == brushType)
                        brushList.push_back({&o, static_cast<const Brush*>(component.get())});
            });
        }
        for (auto [object, brush] : brushList) {
            GameObject& o = *object;
            const Brush& b = *brush;
            // Checked on each frame because these states can change without a change of structure.
            // A brush skipped here keeps its old `seen` number, so its box disappears in the same
            // frame. Static brushes belong to BuildLevel.
            if (!o.ActiveInHierarchy() || b.IsDestroyed() || !b.Enabled() || b.isStatic || !b.visible)
                continue;
            // Creates an empty record when the brush is met for the first time.
            BoxProxy& p = brushes[&b];
            // A different token means another brush now lives at this address. The old box is
            // released before the record is reset, since its ids would otherwise be lost. A new
            // record has a null token and picks up the brush's here.
            if (p.token != b.Token()) {
                ReleaseBox(p);
                p = BoxProxy{};
                p.token = b.Token();
            }
            p.seen = frame;
            BoxShape shape;
            shape.center = b.center;
            shape.size = b.size;
            shape.textureScale = b.textureScale;
            for (int f = 0; f < 6; ++f)
                shape.faces[f] = b.FaceTexture(f);
            SyncBox(p, o, std::move(shape), nullptr, b.color);
        }
        // Releases the boxes of brushes that were hidden, disabled, made static or removed since
        // the last pass.
        for (auto it = brushes.begin(); it != brushes.end();) {
            if (it->second.seen != frame) {
                ReleaseBox(it->second);
                it = brushes.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- lights and camera ----
    void SyncLights()
    {
        for (LightProxy& p : lights) {
            const Light& c = *p.component;
            // Starting from what was sent last keeps the old position when the transform has not
            // changed.
            PointLight l = p.sent;
            if (!p.set || c.Object().TransformVersion() != p.version) {
                p.version = c.Object().TransformVersion();
                l.position = c.Object().Position();
            }
            l.colour = Rgb(c.color);
            // Unusable settings become harmless ones: intensity -2 gives 0, and range 0 gives
            // 0.001, so the range stays positive.
            l.intensity = std::isfinite(c.intensity) ? std::max(c.intensity, 0.0f) : 0.0f;
            l.range = std::isfinite(c.range) && c.range > 0 ? c.range : 1e-3f;
            // Being in the list is what makes a light count as on.
            l.enabled = true;
            if (p.set && SameLight(l, p.sent))
                continue;
            if (!p.id || !renderer->SetLight(p.id, l))
                p.id = renderer->CreateLight(l);
            p.sent = l;
            p.set = true;
            ++stats.lightsChanged;
        }
    }

    void SyncCamera()
    {
        Camera* main = MainCamera();
        if (!main)
            return; // the last view stays
        render::Camera cam;
        cam.position = main->Object().Position();
        cam.rotation = main->Object().Rotation();
        // Bad values are replaced in the copy that is sent, and the component keeps its own: 200
        // degrees is drawn as 179, NaN as 60.
        cam.verticalFov =
            std::isfinite(main->fieldOfView) ? std::clamp(main->fieldOfView, 1.0f, 179.0f) : 60.0f;
        cam.nearPlane =
            std::isfinite(main->nearClipPlane) && main->nearClipPlane > 0 ? main->nearClipPlane : 0.05f;
        // Holds the far plane just beyond the near one, so the depth range cannot be empty: near 1
        // with far 0.5 gives far 1.001.
        cam.farPlane =
            std::isfinite(main->farClipPlane) ? std::max(main->farClipPlane, cam.nearPlane * 1.001f) : 200.0f;
        renderer->SetCamera(cam);
    }

    // ---- the level ----
    void ReleaseLevel()
    {
        if (renderer)
            for (LevelPart& part : level) {
                renderer->DestroyMeshInstance(part.instance);
                renderer->DestroyMesh(part.mesh);
                renderer->DestroyMaterial(part.material);
            }
        level.clear();
        levelTextures.clear();
    }

    // Runs from OnSceneBuilt alone, so a change to a static brush shows only after the next build.
    // Old parts are released first, which makes repeated calls harmless.
    void BuildLevel()
    {
        ReleaseLevel();
        if (!renderer)
            return;
        // One mesh per brush colour: the colour is the mesh's material, the pictures its ranges.
        std::map<std::array<float, 4>, std::vector<LevelBox>> byColour;
        for (const BrushBox& box : CollectStaticBrushes(engine.GetScene())) {
            const Brush& b = *box.brush;
            if (!b.visible)
                continue;
            std::array<TextureId, 6> faces{};
            for (int f = 0; f < 6; ++f) {
                const std::shared_ptr<Texture>& t = b.FaceTexture(f);
                // Adds a texture once per face that uses it; the duplicates are removed at the
                // end.
                if (t)
                    levelTextures.push_back(t);
                faces[f] = t ? textures->Get(*t) : textures->White();
            }
            Color c = b.color;
            // The brush's placement goes into the mesh itself, unlike SyncBox, so that many
            // brushes can share one instance. Colours group by exact value, and even a slight
            // difference makes a separate mesh.
            AppendLevelBoxes(box.center, box.size, box.rotation, faces, b.textureScale, *renderer,
                             byColour[{c.r, c.g, c.b, c.a}]);
        }
        for (auto& [colour, boxesOfColour] : byColour) {
            MeshData data =
                BuildBoxMesh(boxesOfColour, [&](TextureId t) { return renderer->TextureSize(t); });
            if (data.indices.empty())
                continue;
            LevelPart part;
            part.mesh = renderer->CreateMesh(data);
            // Leaves before a material is created, so a failed mesh leaves nothing behind to
            // release.
            if (!part.mesh)
                continue;
            render::Material m;
            m.colour = Vec4(colour[0], colour[1], colour[2], colour[3]);
            part.material = renderer->CreateMaterial(m);
            MeshInstance instance;
            instance.mesh = part.mesh;
            instance.material = part.material;
            part.instance = renderer->CreateMeshInstance(instance);
            level.push_back(part);
        }
        // std::unique drops only neighbouring duplicates, hence the sort.
        std::sort(levelTextures.begin(), levelTextures.end());
        levelTextures.erase(std::unique(levelTextures.begin(), levelTextures.end()), levelTextures.end());
    }

    // ---- overlay ----
    void NoteFrameTime()
    {
        auto now = std::chrono::steady_clock::now();
        // The first call has no earlier time to measure from and only sets the starting point.
        // After that a sample is the time between two Render calls: sample number 130, counting
        // from 0, goes to slot 10.
        if (haveLastRender) {
            float ms = std::chrono::duration<float, std::milli>(now - lastRender).count();
            frameMs[frameCount % kFrameSamples] = ms;
            ++frameCount;
        }
        lastRender = now;
        haveLastRender = true;
    }

    void DrawOverlay()
    {
        for (const DebugLine& line : engine.Debug().Lines())
            renderer->DrawLine(line.from, line.to, ToVec4(line.color), true);
        // Copies the ring out from oldest to newest. After 130 samples, i runs from 10 to 129,
        // reading slots 10 to 119 and then 0 to 9; after 5 samples it reads slots 0 to 4.
        std::size_t n = std::min(frameCount, kFrameSamples);
        graph.clear();
        for (std::size_t i = frameCount - n; i < frameCount; ++i)
            graph.push_back(frameMs[i % kFrameSamples]);
        // Sized for 720 lines and scaled with the target, so it keeps to its corner.
        float scale = std::clamp(float(height) / 720.0f, 0.25f, 4.0f);
        // A target 1440 pixels high has scale 2, giving {16, 16, 480, 128}.
        renderer->DrawFrameTimeGraph({8 * scale, 8 * scale, 240 * scale, 64 * scale}, graph);
    }

    void DrawUi()
    {
        UISystem* uiSystem = engine.Get<UISystem>();
        if (!uiSystem)
            return;
        // The UI rebuilds its list in its own Render; when that comes after ours, build it here.
        const auto& all = engine.Subsystems();
        auto position = [&](const Subsystem* s) {
            return std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == s; });
        };
        // Compares places in the subsystem list. If the UI stands earlier, its own Render has
        // already built this frame's list; if later, that list would still be the previous
        // frame's.
        if (position(uiSystem) > position(&self))
            uiSystem->BuildDrawList();
        stats.uiQuads = ui.Draw(*uiSystem, *renderer, *textures);
    }
};

// ---- the service ----------------------------------------------------------------------------------

RenderService::RenderService(Engine& engine, std::unique_ptr<Renderer> renderer)
    : impl_(std::make_unique<Impl>(engine, *this, std::move(renderer)))
{
    // Sent at once so that the renderer and QualityLevel() agree from the start.
    if (impl_->renderer)
        impl_->renderer->SetQualityLevel(impl_->quality);
    impl_->look = ReadLook(engine.SceneSettings());
    impl_->ApplyLook();
    // Components enabled before this service existed.
    engine.GetScene().ForEachObject([&](GameObject& o) {
        // An object that is inactive, directly or through a parent, contributes nothing now.
        if (!o.ActiveInHierarchy())
            return;
        for (const auto& component : o.Components()) {
            Component* c = component.get();
            if (c->IsDestroyed() || !c->Enabled())
                continue;
            // dynamic_cast also accepts derived types, and the first match decides which list is
            // joined.
            if (auto* camera = dynamic_cast<Camera*>(c))
                Attach(*camera);
            else if (auto* sprite = dynamic_cast<SpriteRenderer*>(c))
                Attach(*sprite);
            else if (auto* box = dynamic_cast<MeshRenderer*>(c))
                Attach(*box);
            else if (auto* light = dynamic_cast<Light*>(c))
                Attach(*light);
            else if (auto* animator = dynamic_cast<Animator*>(c))
                Attach(*animator);
        }
    });
}

// Defined here because destroying impl_ needs the complete Impl, which is declared in this source
// file.
RenderService::~RenderService() = default;

// Rereads the settings, since the look belongs to the scene, and then builds its static level.
void RenderService::OnSceneBuilt(Scene&)
{
    impl_->look = ReadLook(impl_->engine.SceneSettings());
    impl_->ApplyLook();
    impl_->BuildLevel();
}

void RenderService::OnSceneUnloading(Scene&)
{
    // These pointers lead into the scene that is going away. Setting the version to 0 forces a new
    // scan even if the next scene happens to report the number remembered from this one.
    impl_->brushList.clear();
    impl_->brushListStructure = 0;
    impl_->ReleaseLevel();
}

void RenderService::AfterUpdates(float deltaTime)
{
    Engine& engine = impl_->engine;
    // Works without a renderer too, as does the animator loop below.
    if (engine.GetInput().GetKeyDown(Key::F3))
        engine.drawGizmos = !engine.drawGizmos;
    // Thousands of animators, each apart in memory: ask a few ahead for the part Advance reads.
    constexpr std::size_t kAhead = 8;
    // Read once, so the list must keep its length while the animators advance.
    const std::size_t n = impl_->animators.size();
    for (std::size_t i = 0; i < n; ++i) {
        // While animator 0 advances, animator 8 is requested; the test stops requests past the end
        // for the last eight.
        if (i + kAhead < n)
            impl_->animators[i + kAhead]->PrefetchAdvance();
        impl_->animators[i]->Advance(deltaTime);
    }
}

void RenderService::Render()
{
    Impl& m = *impl_;
    // Comes before the early return, so frames that are not drawn are still timed.
    m.NoteFrameTime();
    // Cleared before the early return as well, so LastSync reports zeros for a frame that was not
    // drawn.
    m.stats = {};
    if (!m.renderer || !m.drawing)
        return;
    m.textures->Collect();
    m.SyncCamera();
    m.SyncSprites();
    m.SyncMeshRenderers();
    m.SyncBrushes();
    m.SyncLights();
    // The syncs and the UI hand over their content first; the Render call below then draws the
    // frame from it.
    m.DrawUi();
    if (m.engine.drawGizmos)
        m.DrawOverlay(); // over the UI too, which may cover the whole screen
    m.renderer->Render(m.width, m.height);
    // Taken last so that uploads caused by the sprites, boxes and UI of this frame are included.
    m.stats.texturesUploaded = m.textures->TakeUploadCount();
}

// Zero or negative sizes become 1. The UI receives the clamped size, so its layout matches the
// target that is really drawn.
void RenderService::SetTargetSize(int width, int height)
{
    impl_->width = std::clamp(width, 1, kMaxTargetSide);
    impl_->height = std::clamp(height, 1, kMaxTargetSide);
    if (UISystem* ui = impl_->engine.Get<UISystem>())
        ui->SetScreenSize(impl_->width, impl_->height);
}

// An index outside the list returns false and leaves the current level alone: with six levels, 0
// to 5 are accepted. The choice is stored even without a renderer.
bool RenderService::SetQualityLevel(int index)
{
    if (index < 0 || index >= int(QualityLevels().size()))
        return false;
    impl_->quality = index;
    if (impl_->renderer)
        impl_->renderer->SetQualityLevel(index);
    return true;
}

int RenderService::QualityLevel() const
{
    return impl_->quality;
}

// While off, Render sends nothing and the records keep what was last sent, so the first frame
// after switching on catches up with all changes.
void RenderService::SetDrawing(bool on)
{
    impl_->drawing = on;
}

Camera* RenderService::MainCamera() const
{
    return impl_->MainCamera();
}

const SceneLook& RenderService::Look() const
{
    return impl_->look;
}

Renderer* RenderService::GetRenderer()
{
    return impl_->renderer.get();
}

// Without a renderer the result is a default-constructed image.
render::Image RenderService::ReadPixels() const
{
    return impl_->renderer ? impl_->renderer->ReadPixels() : render::Image{};
}

// The reference shows live counters that the next Render resets; copy them to keep them.
const RenderSyncStats& RenderService::LastSync() const
{
    return impl_->stats;
}

// ---- components coming and going ------------------------------------------------------------------

void RenderService::Attach(Camera& c)
{
    impl_->cameras.Join(c.link_, &c);
}

// Joins with a blank record, so the next drawn frame sends the sprite in full. The list's onLeave
// destroys it again in the renderer.
void RenderService::Attach(SpriteRenderer& c)
{
    SpriteProxy p;
    p.component = &c;
    impl_->sprites.Join(c.link_, std::move(p));
}

void RenderService::Attach(MeshRenderer& c)
{
    // The component pointer is paired with an empty box record, whose cleared flags make the first
    // sync build mesh, material and instance.
    impl_->boxes.Join(c.link_, {&c, BoxProxy{}});
}

void RenderService::Attach(Light& c)
{
    LightProxy p;
    p.component = &c;
    impl_->lights.Join(c.link_, p);
}

void RenderService::Attach(Animator& c)
{
    impl_->animators.Join(c.link_, &c);
}

} // namespace fs
