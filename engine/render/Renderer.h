#pragma once
/// The renderer: a retained scene of textures, meshes, mesh instances, sprites and point lights,
/// drawn with OpenGL 3.3 core (kept to what OpenGL ES 3.0 / WebGL2 also offer).
///
/// Everything is held by handle and changed by pushing new values; nothing is re-uploaded
/// unless it changed. Components (Camera, SpriteRenderer, MeshRenderer, Light) own handles and
/// push their values when they change. No OpenGL type appears here.
///
/// World conventions are the engine's: metres, x right, y up, z forward, left-handed. The camera
/// looks along its own +z; +x is screen right and +y screen up. The conversion to OpenGL's clip
/// space happens in one place inside the renderer.
///
/// A frame: push changes, add this frame's debug lines and 2D quads, then Render(width, height)
/// draws the world, the sprites, the debug lines and the 2D pass into the current framebuffer.
/// Call ReadPixels (screenshots) after Render and before the window swaps buffers.
///
/// Images are RGBA8 with row 0 at the top, everywhere in this module.

#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fs::render {

/// A handle: index into the renderer's table plus a generation, so a handle to something
/// destroyed never reaches whatever reuses its slot. The default value is "none".
template <typename Tag> struct Handle
{
    std::uint32_t index = 0; ///< 0 = none
    std::uint32_t generation = 0;

    explicit operator bool() const { return index != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

using TextureId = Handle<struct TextureTag>;
using MeshId = Handle<struct MeshTag>;
using MaterialId = Handle<struct MaterialTag>;
using MeshInstanceId = Handle<struct MeshInstanceTag>;
using SpriteId = Handle<struct SpriteTag>;
using LightId = Handle<struct LightTag>;

// ---------------------------------------------------------------------------------------------
// Images and PNG files

/// RGBA8 pixels, row 0 at the top, 4 bytes per pixel, rows packed.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// Largest side, in pixels, of an image we decode or a texture we create.
inline constexpr int kMaxImageSide = 8192;

/// Decodes a PNG (any bit depth or colour type) into RGBA8; other formats are refused. Refuses
/// sides over `maxSide` pixels (at most kMaxImageSide) and more than 16M pixels before decoding,
/// so a hostile header cannot make us allocate without bound. On failure returns nullopt and
/// sets `error` ("render: ...").
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                               int maxSide = kMaxImageSide);
/// Reads and decodes a file of at most 64 MiB.
std::optional<Image> LoadPngFile(const std::string& path, std::string* error = nullptr,
                                 int maxSide = kMaxImageSide);
/// Encodes RGBA8 as PNG. Returns an empty vector for an empty or inconsistent image.
std::vector<std::uint8_t> EncodePng(const Image& image);
/// Encodes and writes atomically. Returns false with `error` set on failure.
bool WritePngFile(const std::string& path, const Image& image, std::string* error = nullptr);

// ---------------------------------------------------------------------------------------------
// Textures

enum class TextureFilter
{
    Nearest,       ///< the pixel-art look
    Linear,        ///< smooth, no mipmaps
    NearestMipmap, ///< nearest texel of the nearest mipmap: the pixel look, less shimmer far away
    LinearMipmap,  ///< trilinear
    FromQuality,   ///< whatever the quality level says (Nearest unless a level asks otherwise)
};

struct TextureOptions
{
    TextureFilter filter = TextureFilter::FromQuality;
    bool repeat = true; ///< wrap (level textures); false clamps (sprites, atlases)
};

// ---------------------------------------------------------------------------------------------
// Meshes

struct Vertex
{
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
};

/// A run of indices drawn with one texture (which replaces the material's albedo texture when
/// set) and optionally a material of its own (which replaces the instance's material for this
/// run; the instance's overrides still apply over it). Ranges are skipped when their bounds (in
/// the mesh's own frame) lie outside the view, and drawn nearest first so hidden pixels are
/// rejected early. CreateMesh works the bounds out for ranges that come without.
struct MeshRange
{
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    TextureId texture{};
    MaterialId material{};
    Vec3 boundsMin{1};
    Vec3 boundsMax{-1}; ///< below boundsMin: not given
};

/// Triangles (three indices each). At most 16M vertices and 48M indices. A triangle's front is
/// the side that cross(b - a, c - a) points to (clockwise as seen from the front, in our
/// left-handed world); back sides are not drawn.
struct MeshData
{
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<MeshRange> ranges; ///< empty: one range over all indices, no texture
};

/// Face order of a level box: +x, -x, +y, -y, +z, -z (in the box's own rotated frame).
enum class BoxFace
{
    Right,
    Left,
    Top,
    Bottom,
    Front,
    Back
};

/// A box of level geometry with a texture per face.
struct LevelBox
{
    Vec3 centre{0};
    Vec3 size{1}; ///< metres along the box's own axes, each > 0
    Quat rotation{1, 0, 0, 0};
    std::array<TextureId, 6> faceTextures{}; ///< by BoxFace; a face without texture is left out
    float texelsPerMetre = 32; ///< uv scale: a texture of W texels repeats every W / texelsPerMetre metres
};

/// Turns level boxes into one mesh. Texture coordinates are anchored in the world (along the
/// box's axes), so neighbouring boxes tile seamlessly. Faces are split into cells of at most
/// `maxCellSize` metres (> 0) because lighting is computed per vertex at low quality levels.
/// Cells are grouped into chunks of `chunkSize` metres (a world grid; > 0) with one range per
/// chunk and texture, each with its bounds, so the renderer can skip chunks out of view and draw
/// near ones first. `textureSize(id)` gives a texture's size in texels (the renderer's
/// TextureSize). Boxes with a non-positive or non-finite size are skipped.
MeshData BuildBoxMesh(std::span<const LevelBox> boxes,
                      const std::function<std::array<int, 2>(TextureId)>& textureSize,
                      float maxCellSize = 2.0f, float chunkSize = 16.0f);

// ---------------------------------------------------------------------------------------------
// Materials, instances, sprites, lights

struct Material
{
    Vec4 colour{1};         ///< multiplies the albedo texture
    TextureId albedo;       ///< none = white
    Vec3 emissionColour{0}; ///< added after lighting, times the emission map
    TextureId emissionMap;  ///< none = white (so the emission colour alone glows)
    float alphaCutoff = 0;  ///< fragments with alpha below it are not drawn; 0 = opaque
    bool lit = true;        ///< false: albedo × colour, lights and ambient ignored
};

/// Per-instance replacements for some of a material's properties (a renderer's own material
/// instance); unset fields keep the shared material's values.
struct MaterialOverrides
{
    std::optional<Vec4> colour;
    std::optional<TextureId> albedo;
    std::optional<Vec3> emissionColour;
    std::optional<TextureId> emissionMap;
};

struct MeshInstance
{
    MeshId mesh;
    MaterialId material; ///< none = a default white lit material
    MaterialOverrides overrides;
    Mat4 world{1}; ///< object to world
    bool visible = true;
};

/// A sprite: a rectangle cut from a texture, drawn in the x-y plane of its object, x to the
/// right and y up, as seen from the object's -z side (where the camera is when a billboard
/// turns the object's forward to the camera's). Both sides show. Sprites are cut-out, never
/// blended, so they need no back-to-front sorting.
struct Sprite
{
    TextureId texture;
    Vec4 uvRect{0, 0, 1, 1};  ///< u0, v0, u1, v1 in 0..1, v0 the top edge of the picture
    Vec2 pixelSize{32, 32};   ///< size of the picture in texels
    Vec2 pivot{0.5f, 0.5f};   ///< in fractions of the size; (0.5, 0) is the middle of the bottom
    float pixelsPerUnit = 32; ///< texels per metre, > 0
    Vec4 colour{1};
    float alphaCutoff = 0.5f; ///< texels with alpha below it are left out
    Vec3 emissionColour{0};
    TextureId emissionMap; ///< sampled at the same uv; none = white
    bool lit = true;       ///< lit sprites take the lights by distance only, not by facing
    Mat4 world{1};         ///< object to world (any rotation and scale)
    bool visible = true;
};

struct PointLight
{
    Vec3 position{0};
    Vec3 colour{1};
    float intensity = 1; ///< >= 0
    float range = 10;    ///< metres, > 0; the light falls smoothly to nothing at this distance
    bool enabled = true;
};

struct Camera
{
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    float verticalFov = 60;  ///< degrees, 1 to 179
    float nearPlane = 0.05f; ///< metres, > 0
    float farPlane = 200;    ///< metres, > nearPlane
};

struct Fog
{
    bool enabled = false;
    Vec3 colour{0};
    float start = 10; ///< metres from the camera where fog begins
    float end = 50;   ///< metres where it hides everything
};

// ---------------------------------------------------------------------------------------------
// Settings and quality levels

struct RenderSettings
{
    float renderScale = 1;         ///< 0.1 to 1: the world is drawn this much smaller, then upscaled nearest
    int maxLights = 16;            ///< lights used per frame, 0 to kMaxLights, the most relevant first
    bool perPixelLighting = false; ///< false: lighting per vertex (level faces are split for it)
    bool fog = true;               ///< false ignores the scene's fog
    TextureFilter textureFilter = TextureFilter::Nearest; ///< for textures made with FromQuality
};

inline constexpr int kMaxLights = 16;

struct QualityLevel
{
    std::string name;
    RenderSettings settings;
};

/// The named quality levels, lowest first: "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
const std::vector<QualityLevel>& QualityLevels();

// ---------------------------------------------------------------------------------------------
// 2D pass and debug drawing

/// A rectangle in pixels of the render target, x to the right and y down from the top-left.
struct Rect
{
    float x = 0, y = 0, width = 0, height = 0;
};

struct Quad2D
{
    Rect rect;
    Vec4 uvRect{0, 0, 1, 1};     ///< u0, v0 (top-left), u1, v1
    TextureId texture;           ///< none = plain colour
    Vec4 colour{1};              ///< multiplies the texture; alpha blends over what is below
    std::optional<Rect> scissor; ///< only pixels inside it are drawn
};

// ---------------------------------------------------------------------------------------------

/// What the last Render did. Upload counters cover everything sent to the GPU since the
/// previous Render returned (texture and mesh creation included), so a frame in which nothing
/// changed reads zero.
struct RenderStats
{
    int drawCalls = 0;
    long long triangles = 0;
    int spritesDrawn = 0;
    int spritesCulled = 0; ///< sprites left out: wholly outside the view or hidden by the fog
    int meshInstancesDrawn = 0;
    int rangesCulled = 0; ///< mesh ranges skipped because their bounds lay outside the view
    int lightsUsed = 0;
    int debugLines = 0;
    int quads2D = 0;
    int apiErrors = 0;                 ///< errors the graphics driver reported during the frame (should be 0)
    long long bytesUploaded = 0;       ///< all of the below
    long long spriteBytesUploaded = 0; ///< sprite instance data
    long long textureBytesUploaded = 0;
    long long meshBytesUploaded = 0;
    long long frameBytesUploaded = 0;     ///< camera, lights, fog (only when they changed)
    long long immediateBytesUploaded = 0; ///< this frame's debug lines and 2D quads
};

class Renderer
{
public:
    /// Needs the OpenGL 3.3 (or newer) context current on this thread; the renderer must be
    /// destroyed before it. Starts at quality level 1 ("Low"). Returns null with `error` set
    /// ("render: ...") when the context is too old or a shader fails.
    static std::unique_ptr<Renderer> Create(std::string* error = nullptr);
    /// For the log: the OpenGL version, renderer and vendor of the current context.
    static std::string DescribeContext();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Textures. Sizes 1 to kMaxImageSide (and the GPU's limit); `rgba` holds width*height*4 bytes.
    TextureId CreateTexture(int width, int height, std::span<const std::uint8_t> rgba,
                            TextureOptions options = {});
    TextureId CreateTexture(const Image& image, TextureOptions options = {});
    /// Replaces a sub-rectangle (x, y from the top-left, in texels; must lie inside the texture).
    bool UpdateTexture(TextureId texture, int x, int y, int width, int height,
                       std::span<const std::uint8_t> rgba);
    void DestroyTexture(TextureId texture);
    /// Width and height in texels; {0, 0} for none or a destroyed texture.
    std::array<int, 2> TextureSize(TextureId texture) const;

    // Meshes and materials.
    /// Refuses (none) meshes with out-of-range indices, ranges outside the index list or an
    /// index count that is not a multiple of three.
    MeshId CreateMesh(const MeshData& mesh);
    void DestroyMesh(MeshId mesh);
    MaterialId CreateMaterial(const Material& material);
    bool SetMaterial(MaterialId id, const Material& material);
    void DestroyMaterial(MaterialId id);

    MeshInstanceId CreateMeshInstance(const MeshInstance& instance);
    bool SetMeshInstance(MeshInstanceId id, const MeshInstance& instance);
    void DestroyMeshInstance(MeshInstanceId id);

    // Sprites. A sprite only costs an upload in the frame after it changed.
    SpriteId CreateSprite(const Sprite& sprite);
    bool SetSprite(SpriteId id, const Sprite& sprite);
    /// Moves a sprite without touching its other properties (the common per-frame change).
    bool SetSpriteTransform(SpriteId id, const Mat4& world);
    const Sprite* GetSprite(SpriteId id) const;
    void DestroySprite(SpriteId id);

    // Lights.
    LightId CreateLight(const PointLight& light);
    bool SetLight(LightId id, const PointLight& light);
    void DestroyLight(LightId id);
    /// Light everywhere, added to the point lights (0 = darkness where no light reaches).
    void SetAmbient(Vec3 colour);
    /// Light from above (rgb, 0..4): floors take all of it, walls about half, ceilings a little.
    void SetSkyLight(Vec3 colour);

    void SetCamera(const Camera& camera);
    const Camera& GetCamera() const;
    void SetFog(const Fog& fog);
    void SetClearColour(Vec3 colour);

    void SetSettings(const RenderSettings& settings);
    const RenderSettings& Settings() const;
    /// Applies QualityLevels()[index]; false (and nothing changes) when out of range.
    bool SetQualityLevel(int index);
    int QualityLevelIndex() const; ///< -1 after SetSettings

    // This frame only: cleared by Render.
    /// A world-space line; `onTop` draws it over everything, otherwise it hides behind walls.
    void DrawLine(Vec3 from, Vec3 to, Vec4 colour, bool onTop = false);
    /// A quad of the 2D pass; quads are drawn after the world in the order given.
    void DrawQuad2D(const Quad2D& quad);
    /// A 1-pixel line of the 2D pass, in pixels from the top-left.
    void DrawLine2D(Vec2 from, Vec2 to, Vec4 colour);
    /// A frame-time graph in `area`: one bar per sample (milliseconds, oldest first), scaled so
    /// that `scaleMs` fills the height, with guide lines at 1/60 s and 1/30 s.
    void DrawFrameTimeGraph(Rect area, std::span<const float> frameMs, float scaleMs = 50);

    /// Draws the frame into the current framebuffer, `width` x `height` pixels (1 to 16384).
    void Render(int width, int height);
    const RenderStats& Stats() const;

    /// The last rendered frame (call before the window swaps buffers), row 0 at the top.
    Image ReadPixels() const;

    /// Waits until the GPU has finished (benchmarks).
    void Finish();

private:
    Renderer();
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace fs::render
