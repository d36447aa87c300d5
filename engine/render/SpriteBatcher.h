#pragma once
// Retained sprites, kept in one vertex buffer per batch of (picture sheet, emission map, lit,
// plain): each sprite is its four corners, already placed in the world (176 bytes). A sheet is a
// texture array holding every picture of one size and filtering (the renderer keeps it, see
// Placement), so a crowd showing many pictures draws with one call, nearest first across all of
// them. Plain sprites (white, glowing nowhere, the default cut-off: most of them) go apart, to a
// program that passes fewer values per corner. Changing a sprite rewrites its corners in the CPU
// copy and marks them; Upload sends only the marked runs.
// Hiding or re-texturing a sprite moves the batch's last sprite into its place (one more
// marked sprite), so a batch stays packed and draws with one call.
//
// Corners rather than instancing: Mesa's software rasterizer runs its vertex pipeline once per
// instance, which made a four-corner instance cost as much as a small mesh; one indexed draw
// of pre-placed corners costs a fraction of that, and a real GPU does not mind either way.
//
// Within a batch, sprites are kept roughly nearest first, because the depth test then skips
// the hidden pixels of the sprites behind (about half the cost of a crowd on a software
// rasterizer). A batch is re-sorted only when the camera has moved or turned enough since its
// last sort, or when most of it changed anyway; a still camera never causes an upload.
//
// Sprites that cannot show are left out of the draw: those wholly outside the view, and those
// wholly beyond a distance the caller gives (where the fog hides everything). A batch with
// some left out draws through an index list of its own, sent only when that set changes.

#include "engine/render/HandlePool.h"
#include "engine/render/Renderer.h"

#include "engine/render/Gl.h"

#include <functional>
#include <map>
#include <span>
#include <tuple>
#include <vector>

namespace fs::render {

class SpriteBatcher
{
public:
    /// The alpha cut-off of sprites drawn by the plain program (most sprites: the default).
    static constexpr float kPlainCutoff = 0.5f;

    /// Where a picture lives: the renderer's sheet (a texture array) and the layer in it.
    struct Placement
    {
        int sheet = 0;
        int layer = 0;
    };
    using Placer = std::function<Placement(TextureId)>;

    struct Batch
    {
        int sheet = 0;
        TextureId emissionMap;
        bool lit = true;
        bool plain = false; ///< every sprite white, glowing nowhere, cut out at kPlainCutoff
        GLuint vao = 0;
        GLuint vbo = 0;
        std::size_t count = 0; ///< sprites in the batch
        std::size_t drawn = 0; ///< of them, those this frame's Cull kept
        GLuint elements = 0;   ///< the index buffer to draw with (all, or the kept ones)
    };

    SpriteBatcher() = default;
    ~SpriteBatcher();
    SpriteBatcher(const SpriteBatcher&) = delete;
    SpriteBatcher& operator=(const SpriteBatcher&) = delete;

    /// How pictures are found in sheets; set before the first sprite is made.
    void SetPlacer(Placer placer) { place = std::move(placer); }
    /// Places the sprites showing any of `textures` again (their pictures moved to another
    /// sheet or layer, or went).
    void Replace(std::span<const TextureId> textures);

    SpriteId Create(const Sprite& sprite);
    bool Set(SpriteId id, const Sprite& sprite);
    bool SetTransform(SpriteId id, const Mat4& world);
    const Sprite* Get(SpriteId id) const;
    void Destroy(SpriteId id);

    /// Re-sorts the batches that need it for a camera at `position` looking along `forward`.
    void SortForView(Vec3 position, Vec3 forward);
    /// Sends every change since the last call; returns the bytes sent.
    long long Upload();
    /// Picks this frame's sprites to draw: those not wholly outside any of `planes` (normal and
    /// offset, normals pointing inwards, as the view's) and not wholly farther than `farthest`
    /// metres from `eye`. Call after Upload; returns the bytes of index lists sent.
    long long Cull(std::span<const Vec4, 6> planes, Vec3 eye, float farthest);
    /// Calls draw(batch) for every batch with at least one sprite to draw.
    template <typename F> void ForEachBatch(F&& draw) const
    {
        for (const BatchData& b : batches) {
            if (b.info.drawn > 0)
                draw(b.info);
        }
    }
    std::size_t VisibleCount() const { return visible; }

private:
    struct Corner
    {
        float position[3]; // world
        float layer;       // of the picture in its sheet (the same at all four corners)
        float uv[2];
        std::uint8_t colour[4]; // normalized
        float emission[4];      // rgb, a = alpha cutoff
    };
    struct Instance
    {
        Corner corners[4]; // bottom-left, bottom-right, top-left, top-right
    };
    static_assert(sizeof(Instance) == 176, "corner layout must match the sprite shader's attributes");

    struct Record
    {
        Sprite sprite;
        int batch = -1;
        std::uint32_t slot = 0;
    };

    using BatchKey = std::tuple<int, std::uint32_t, std::uint32_t, bool, bool>;

    struct BatchData
    {
        BatchKey key;
        Batch info;
        std::vector<Instance> data;
        std::vector<SpriteId> owners;
        std::vector<std::uint8_t> marked;
        std::vector<std::uint32_t> dirty;
        std::vector<Vec4> bounds; // per slot: centre and radius of a sphere round the corners
        std::size_t gpuCapacity = 0;
        std::vector<std::uint32_t> kept;    // this frame's slots to draw, when not all
        std::vector<std::uint32_t> keptGpu; // the slots the batch's own index list holds
        GLuint keptBuffer = 0;
        Vec3 sortedFrom{0};
        Vec3 sortedAlong{0}; // zero: never sorted
    };


    static Instance Pack(const Sprite& sprite, int layer);
    static bool Plain(const Sprite& sprite);
    static BatchKey KeyOf(const Sprite& sprite, int sheet);
    /// Works out the corners' places in the world; true when they changed.
    static bool Place(const Sprite& sprite, Instance& instance);
    static Vec4 Bounds(const Instance& instance);
    void Insert(SpriteId id, Record& record);
    void RemoveFromBatch(Record& record);
    void Mark(BatchData& batch, std::uint32_t slot);
    int BatchFor(const Sprite& sprite, int sheet);
    Placement PlaceOf(TextureId texture) const { return place ? place(texture) : Placement{}; }
    long long UploadBatch(BatchData& batch);
    long long EnsureIndices(std::size_t spriteCount);
    void Sort(BatchData& batch, Vec3 position, Vec3 forward);
    std::vector<std::pair<float, std::uint32_t>> sortKeys;
    std::vector<Instance> sortData;
    std::vector<Vec4> sortBounds;
    std::vector<SpriteId> sortOwners;

    Placer place;
    HandlePool<Record, SpriteTag> sprites;
    std::vector<BatchData> batches;
    std::map<BatchKey, int> batchIndex;
    GLuint indexBuffer = 0;
    std::size_t indexCapacity = 0; // sprites the shared index buffer covers
    std::size_t visible = 0;
};

} // namespace fs::render
