#include "engine/render/SpriteBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace fs::render {

namespace {

// Instances closer than this many apart are sent as one run: fewer calls for a few more bytes.
constexpr std::uint32_t kRunGap = 4;

void Row(float out[4], const Mat4& m, int r)
{
    for (int c = 0; c < 4; ++c)
        out[c] = m[c][r];
}

void Copy(float out[4], Vec4 v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = v[i];
}

} // namespace

SpriteBatcher::~SpriteBatcher()
{
    for (BatchData& b : batches) {
        if (b.info.vbo)
            glDeleteBuffers(1, &b.info.vbo);
        if (b.info.vao)
            glDeleteVertexArrays(1, &b.info.vao);
    }
}

SpriteBatcher::Instance SpriteBatcher::Pack(const Sprite& s)
{
    Instance out{};
    Row(out.row0, s.world, 0);
    Row(out.row1, s.world, 1);
    Row(out.row2, s.world, 2);
    float ppu = std::isfinite(s.pixelsPerUnit) && s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 32.0f;
    float w = s.pixelSize.x / ppu;
    float h = s.pixelSize.y / ppu;
    float left = -s.pivot.x * w;
    float bottom = -s.pivot.y * h;
    Copy(out.rect, {left, bottom, left + w, bottom + h});
    Copy(out.uv, s.uvRect);
    Copy(out.colour, s.colour);
    Copy(out.emission, Vec4(s.emissionColour, s.alphaCutoff));
    return out;
}

int SpriteBatcher::BatchFor(const Sprite& s)
{
    BatchKey key{s.texture.index, s.texture.generation, s.emissionMap.index, s.emissionMap.generation, s.lit};
    auto it = batchIndex.find(key);
    if (it != batchIndex.end())
        return it->second;
    BatchData b;
    b.info.albedo = s.texture;
    b.info.emissionMap = s.emissionMap;
    b.info.lit = s.lit;
    batches.push_back(std::move(b));
    int index = static_cast<int>(batches.size()) - 1;
    batchIndex.emplace(key, index);
    return index;
}

void SpriteBatcher::Mark(BatchData& batch, std::uint32_t slot)
{
    if (slot >= batch.marked.size())
        batch.marked.resize(slot + 1, 0);
    if (!batch.marked[slot]) {
        batch.marked[slot] = 1;
        batch.dirty.push_back(slot);
    }
}

void SpriteBatcher::Insert(SpriteId id, Record& record)
{
    if (!record.sprite.visible) {
        record.batch = -1;
        return;
    }
    record.batch = BatchFor(record.sprite);
    BatchData& b = batches[record.batch];
    record.slot = static_cast<std::uint32_t>(b.data.size());
    b.data.push_back(Pack(record.sprite));
    b.owners.push_back(id);
    b.info.count = b.data.size();
    Mark(b, record.slot);
    ++visible;
}

void SpriteBatcher::RemoveFromBatch(Record& record)
{
    if (record.batch < 0)
        return;
    BatchData& b = batches[record.batch];
    std::uint32_t last = static_cast<std::uint32_t>(b.data.size()) - 1;
    if (record.slot != last) {
        b.data[record.slot] = b.data[last];
        b.owners[record.slot] = b.owners[last];
        sprites.Get(b.owners[record.slot])->slot = record.slot;
        Mark(b, record.slot);
    }
    b.data.pop_back();
    b.owners.pop_back();
    b.info.count = b.data.size();
    record.batch = -1;
    --visible;
}

SpriteId SpriteBatcher::Create(const Sprite& sprite)
{
    SpriteId id = sprites.Add(Record{sprite});
    Insert(id, *sprites.Get(id));
    return id;
}

bool SpriteBatcher::Set(SpriteId id, const Sprite& sprite)
{
    Record* r = sprites.Get(id);
    if (!r)
        return false;
    const Sprite& old = r->sprite;
    bool sameBatch = old.visible && sprite.visible && old.texture == sprite.texture &&
                     old.emissionMap == sprite.emissionMap && old.lit == sprite.lit;
    if (sameBatch) {
        r->sprite = sprite;
        BatchData& b = batches[r->batch];
        Instance packed = Pack(sprite);
        if (std::memcmp(&packed, &b.data[r->slot], sizeof packed) != 0) {
            b.data[r->slot] = packed;
            Mark(b, r->slot);
        }
        return true;
    }
    RemoveFromBatch(*r);
    r->sprite = sprite;
    Insert(id, *r);
    return true;
}

bool SpriteBatcher::SetTransform(SpriteId id, const Mat4& world)
{
    Record* r = sprites.Get(id);
    if (!r)
        return false;
    Sprite s = r->sprite;
    s.world = world;
    return Set(id, s);
}

const Sprite* SpriteBatcher::Get(SpriteId id) const
{
    const Record* r = sprites.Get(id);
    return r ? &r->sprite : nullptr;
}

void SpriteBatcher::Destroy(SpriteId id)
{
    Record* r = sprites.Get(id);
    if (!r)
        return;
    RemoveFromBatch(*r);
    sprites.Remove(id);
}

long long SpriteBatcher::UploadBatch(BatchData& b)
{
    constexpr GLsizei stride = sizeof(Instance);
    if (!b.info.vao) {
        glGenVertexArrays(1, &b.info.vao);
        glGenBuffers(1, &b.info.vbo);
        glBindVertexArray(b.info.vao);
        glBindBuffer(GL_ARRAY_BUFFER, corners);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, b.info.vbo);
        for (GLuint a = 1; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(std::size_t(a - 1) * 4 * sizeof(float)));
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
    }
    long long sent = 0;
    glBindBuffer(GL_ARRAY_BUFFER, b.info.vbo);
    if (b.data.size() > b.gpuCapacity) {
        // Grow by doubling; the whole batch goes up once.
        b.gpuCapacity = std::max<std::size_t>(b.data.size(), b.gpuCapacity * 2);
        b.gpuCapacity = std::max<std::size_t>(b.gpuCapacity, 64);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.gpuCapacity * stride), nullptr,
                     GL_DYNAMIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(b.data.size() * stride), b.data.data());
        sent = static_cast<long long>(b.data.size() * stride);
    } else if (!b.dirty.empty()) {
        std::sort(b.dirty.begin(), b.dirty.end());
        std::size_t i = 0;
        while (i < b.dirty.size()) {
            std::uint32_t first = b.dirty[i];
            std::uint32_t last = first;
            while (i + 1 < b.dirty.size() && b.dirty[i + 1] - last <= kRunGap)
                last = b.dirty[++i];
            ++i;
            if (first >= b.data.size())
                continue; // marked, then removed from the end
            last = std::min<std::uint32_t>(last, static_cast<std::uint32_t>(b.data.size()) - 1);
            GLsizeiptr bytes = static_cast<GLsizeiptr>(last - first + 1) * stride;
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first) * stride, bytes, &b.data[first]);
            sent += bytes;
        }
    }
    for (std::uint32_t slot : b.dirty)
        b.marked[slot] = 0;
    b.dirty.clear();
    return sent;
}

long long SpriteBatcher::Upload()
{
    long long sent = 0;
    for (BatchData& b : batches) {
        if (!b.dirty.empty() || b.data.size() > b.gpuCapacity)
            sent += UploadBatch(b);
    }
    return sent;
}

} // namespace fs::render
