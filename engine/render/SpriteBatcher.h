#pragma once
// Retained sprites, kept in one instance buffer per (texture, emission map, lit) batch.
// Changing a sprite rewrites its 112 bytes in the CPU copy and marks them; Upload sends only
// the marked runs. Hiding or re-texturing a sprite moves the batch's last instance into its
// place (one more marked instance), so batches stay packed for one instanced draw each.

#include "engine/render/HandlePool.h"
#include "engine/render/Renderer.h"

#include <epoxy/gl.h>

#include <map>
#include <tuple>
#include <vector>

namespace fs::render {

class SpriteBatcher
{
public:
    struct Batch
    {
        TextureId albedo;
        TextureId emissionMap;
        bool lit = true;
        GLuint vao = 0;
        GLuint vbo = 0;
        std::size_t count = 0;
    };

    SpriteBatcher() = default;
    ~SpriteBatcher();
    SpriteBatcher(const SpriteBatcher&) = delete;
    SpriteBatcher& operator=(const SpriteBatcher&) = delete;

    /// `cornerBuffer` holds the unit quad's four corners (two floats each), shared by every batch.
    void SetCornerBuffer(GLuint cornerBuffer) { corners = cornerBuffer; }

    SpriteId Create(const Sprite& sprite);
    bool Set(SpriteId id, const Sprite& sprite);
    bool SetTransform(SpriteId id, const Mat4& world);
    const Sprite* Get(SpriteId id) const;
    void Destroy(SpriteId id);

    /// Sends every change since the last call; returns the bytes sent.
    long long Upload();
    /// Calls draw(batch) for every batch holding at least one sprite.
    template <typename F> void ForEachBatch(F&& draw) const
    {
        for (const BatchData& b : batches) {
            if (b.info.count > 0)
                draw(b.info);
        }
    }
    std::size_t VisibleCount() const { return visible; }

private:
    struct Instance
    {
        float row0[4], row1[4], row2[4];
        float rect[4];
        float uv[4];
        float colour[4];
        float emission[4];
    };
    static_assert(sizeof(Instance) == 112, "instance layout must match the sprite shader's attributes");

    struct Record
    {
        Sprite sprite;
        int batch = -1;
        std::uint32_t slot = 0;
    };

    struct BatchData
    {
        Batch info;
        std::vector<Instance> data;
        std::vector<SpriteId> owners;
        std::vector<std::uint8_t> marked;
        std::vector<std::uint32_t> dirty;
        std::size_t gpuCapacity = 0;
    };

    using BatchKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, bool>;

    static Instance Pack(const Sprite& sprite);
    void Insert(SpriteId id, Record& record);
    void RemoveFromBatch(Record& record);
    void Mark(BatchData& batch, std::uint32_t slot);
    int BatchFor(const Sprite& sprite);
    long long UploadBatch(BatchData& batch);

    HandlePool<Record, SpriteTag> sprites;
    std::vector<BatchData> batches;
    std::map<BatchKey, int> batchIndex;
    GLuint corners = 0;
    std::size_t visible = 0;
};

} // namespace fs::render
