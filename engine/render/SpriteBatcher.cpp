#include "engine/render/SpriteBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace fs::render {

namespace {

// Instances closer than this many apart are sent as one run: fewer calls for a few more bytes.
constexpr std::uint32_t kRunGap = 4;
// A batch is re-sorted when the camera has moved this far (metres) or turned past this cosine
// since its last sort.
constexpr float kResortDistance = 1.0f;
constexpr float kResortCosine = 0.985f; // about 10 degrees

std::uint8_t Unorm(float v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

/// A new buffer, made an element buffer at once: WebGL fixes what a buffer holds at its first
/// binding and refuses to draw indices from one first bound as anything else (the copy target
/// included). Bound through a vertex array of its own, so no batch's element binding changes.
GLuint NewElementBuffer()
{
    GLuint buffer = 0, vao = 0;
    glGenBuffers(1, &buffer);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    return buffer;
}

} // namespace

SpriteBatcher::~SpriteBatcher()
{
    if (indexBuffer)
        glDeleteBuffers(1, &indexBuffer);
    for (BatchData& b : batches) {
        if (b.keptBuffer)
            glDeleteBuffers(1, &b.keptBuffer);
        if (b.info.vbo)
            glDeleteBuffers(1, &b.info.vbo);
        if (b.info.vao)
            glDeleteVertexArrays(1, &b.info.vao);
    }
}

bool SpriteBatcher::Place(const Sprite& s, Instance& out)
{
    float ppu = std::isfinite(s.pixelsPerUnit) && s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 32.0f;
    float w = s.pixelSize.x / ppu;
    float h = s.pixelSize.y / ppu;
    float left = -s.pivot.x * w;
    float bottom = -s.pivot.y * h;
    const float xs[4] = {left, left + w, left, left + w};
    const float ys[4] = {bottom, bottom, bottom + h, bottom + h};
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        Corner& c = out.corners[i];
        Vec4 p = s.world * Vec4(xs[i], ys[i], 0, 1);
        // Compared as bytes, as the copy on the GPU would be (so -0 and 0 differ, NaN equals itself).
        const float placed[3] = {p.x, p.y, p.z};
        if (std::memcmp(c.position, placed, sizeof placed) != 0) {
            std::memcpy(c.position, placed, sizeof placed);
            changed = true;
        }
    }
    return changed;
}

SpriteBatcher::Instance SpriteBatcher::Pack(const Sprite& s, int layer)
{
    Instance out{};
    Place(s, out);
    // uvRect's v0 is the picture's top edge, so the bottom corners take v1.
    const float us[4] = {s.uvRect.x, s.uvRect.z, s.uvRect.x, s.uvRect.z};
    const float vs[4] = {s.uvRect.w, s.uvRect.w, s.uvRect.y, s.uvRect.y};
    for (int i = 0; i < 4; ++i) {
        Corner& c = out.corners[i];
        c.layer = static_cast<float>(layer);
        c.uv[0] = us[i];
        c.uv[1] = vs[i];
        for (int k = 0; k < 4; ++k)
            c.colour[k] = Unorm(s.colour[k]);
        c.emission[0] = s.emissionColour.r;
        c.emission[1] = s.emissionColour.g;
        c.emission[2] = s.emissionColour.b;
        c.emission[3] = s.alphaCutoff;
    }
    return out;
}

Vec4 SpriteBatcher::Bounds(const Instance& instance)
{
    Vec3 corner[4];
    for (int i = 0; i < 4; ++i) {
        const float* p = instance.corners[i].position;
        corner[i] = Vec3(p[0], p[1], p[2]);
    }
    Vec3 centre = (corner[0] + corner[1] + corner[2] + corner[3]) * 0.25f;
    float radius = 0;
    for (const Vec3& c : corner)
        radius = std::max(radius, Distance(centre, c));
    // A hair more than the farthest corner, so rounding never leaves out a sprite that shows.
    return Vec4(centre, radius * 1.001f + 1e-4f);
}

bool SpriteBatcher::Plain(const Sprite& s)
{
    for (int k = 0; k < 4; ++k) {
        if (Unorm(s.colour[k]) != 255)
            return false;
    }
    return s.emissionColour == Vec3(0) && s.alphaCutoff == kPlainCutoff;
}

SpriteBatcher::BatchKey SpriteBatcher::KeyOf(const Sprite& s, int sheet)
{
    // A plain sprite glows nowhere, so its emission map does not matter.
    if (Plain(s))
        return {sheet, 0, 0, s.lit, true};
    return {sheet, s.emissionMap.index, s.emissionMap.generation, s.lit, false};
}

int SpriteBatcher::BatchFor(const Sprite& s, int sheet)
{
    BatchKey key = KeyOf(s, sheet);
    auto it = batchIndex.find(key);
    if (it != batchIndex.end())
        return it->second;
    BatchData b;
    b.key = key;
    b.info.sheet = sheet;
    b.info.plain = std::get<4>(key);
    b.info.emissionMap = b.info.plain ? TextureId{} : s.emissionMap;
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
    Placement at = PlaceOf(record.sprite.texture);
    record.batch = BatchFor(record.sprite, at.sheet);
    BatchData& b = batches[record.batch];
    record.slot = static_cast<std::uint32_t>(b.data.size());
    b.data.push_back(Pack(record.sprite, at.layer));
    b.bounds.push_back(Bounds(b.data.back()));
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
        b.bounds[record.slot] = b.bounds[last];
        b.owners[record.slot] = b.owners[last];
        sprites.Get(b.owners[record.slot])->slot = record.slot;
        Mark(b, record.slot);
    }
    b.data.pop_back();
    b.bounds.pop_back();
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
    Placement at = sprite.visible ? PlaceOf(sprite.texture) : Placement{};
    bool sameBatch =
        old.visible && sprite.visible && r->batch >= 0 && batches[r->batch].key == KeyOf(sprite, at.sheet);
    if (sameBatch) {
        r->sprite = sprite;
        BatchData& b = batches[r->batch];
        Instance packed = Pack(sprite, at.layer);
        if (std::memcmp(&packed, &b.data[r->slot], sizeof packed) != 0) {
            b.data[r->slot] = packed;
            b.bounds[r->slot] = Bounds(packed);
            Mark(b, r->slot);
        }
        return true;
    }
    RemoveFromBatch(*r);
    r->sprite = sprite;
    Insert(id, *r);
    return true;
}

void SpriteBatcher::Replace(std::span<const TextureId> textures)
{
    if (textures.empty())
        return;
    sprites.ForEach([&](SpriteId id, Record& r) {
        if (r.batch >= 0 && std::find(textures.begin(), textures.end(), r.sprite.texture) != textures.end()) {
            RemoveFromBatch(r);
            Insert(id, r);
        }
    });
}

bool SpriteBatcher::SetTransform(SpriteId id, const Mat4& world)
{
    Record* r = sprites.Get(id);
    if (!r)
        return false;
    // Only the corners' places can change: the rest of the sprite's data stays as packed.
    r->sprite.world = world;
    if (r->batch < 0)
        return true;
    BatchData& b = batches[r->batch];
    if (Place(r->sprite, b.data[r->slot])) {
        b.bounds[r->slot] = Bounds(b.data[r->slot]);
        Mark(b, r->slot);
    }
    return true;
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

long long SpriteBatcher::EnsureIndices(std::size_t spriteCount)
{
    if (spriteCount <= indexCapacity)
        return 0;
    std::size_t capacity = std::max<std::size_t>({spriteCount, indexCapacity * 2, 256});
    std::vector<std::uint32_t> indices;
    indices.reserve(capacity * 6);
    for (std::uint32_t q = 0; q < capacity; ++q) {
        std::uint32_t v = q * 4;
        indices.insert(indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
    }
    if (!indexBuffer)
        glGenBuffers(1, &indexBuffer);
    // Bound through a vertex array of its own, so no batch's element binding is disturbed.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    indexCapacity = capacity;
    return static_cast<long long>(indices.size() * sizeof(std::uint32_t));
}

long long SpriteBatcher::UploadBatch(BatchData& b)
{
    constexpr GLsizei stride = sizeof(Instance);
    if (!b.info.vao) {
        glGenVertexArrays(1, &b.info.vao);
        glGenBuffers(1, &b.info.vbo);
        glBindVertexArray(b.info.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.info.vbo);
        constexpr GLsizei cs = sizeof(Corner);
        glEnableVertexAttribArray(0); // position and layer
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, cs,
                              reinterpret_cast<const void*>(offsetof(Corner, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, cs,
                              reinterpret_cast<const void*>(offsetof(Corner, uv)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, cs,
                              reinterpret_cast<const void*>(offsetof(Corner, colour)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, cs,
                              reinterpret_cast<const void*>(offsetof(Corner, emission)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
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
        if (b.dirty.size() * 8 >= b.marked.size()) {
            // Many marked (a crowd that turns every frame): the marks read in slot order give
            // the same sorted list as sorting it.
            b.dirty.clear();
            for (std::uint32_t slot = 0; slot < b.marked.size(); ++slot) {
                if (b.marked[slot])
                    b.dirty.push_back(slot);
            }
        } else {
            std::sort(b.dirty.begin(), b.dirty.end());
        }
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

void SpriteBatcher::SortForView(Vec3 position, Vec3 forward)
{
    for (BatchData& b : batches) {
        if (b.data.size() < 2)
            continue;
        bool moved = glm::dot(b.sortedAlong, b.sortedAlong) == 0 ||
                     Distance(position, b.sortedFrom) > kResortDistance ||
                     glm::dot(forward, b.sortedAlong) < kResortCosine;
        bool mostlyChanged = b.dirty.size() * 2 >= b.data.size();
        if (moved || mostlyChanged)
            Sort(b, position, forward);
    }
}

void SpriteBatcher::Sort(BatchData& b, Vec3 position, Vec3 forward)
{
    b.sortedFrom = position;
    b.sortedAlong = forward;
    sortKeys.clear();
    bool inOrder = true;
    for (std::uint32_t i = 0; i < b.data.size(); ++i) {
        const Instance& d = b.data[i];
        const float* p0 = d.corners[0].position;
        const float* p3 = d.corners[3].position;
        Vec3 p = Vec3(p0[0] + p3[0], p0[1] + p3[1], p0[2] + p3[2]) * 0.5f;
        float key = glm::dot(p - position, forward);
        inOrder = inOrder && (i == 0 || sortKeys.back().first <= key);
        sortKeys.push_back({key, i});
    }
    if (inOrder)
        return;
    // Usually only a few are out of place (the crowd seen from nearly where it was last
    // sorted): an insertion sort, stable, puts them back in a fraction of the time. One much
    // shuffled goes back to its former order and through the library's stable sort.
    std::size_t moves = 0;
    const std::size_t mostMoves = 8 * sortKeys.size();
    for (std::size_t i = 1; i < sortKeys.size() && moves <= mostMoves; ++i) {
        std::pair<float, std::uint32_t> x = sortKeys[i];
        std::size_t j = i;
        for (; j > 0 && x.first < sortKeys[j - 1].first; --j)
            sortKeys[j] = sortKeys[j - 1];
        sortKeys[j] = x;
        moves += i - j;
    }
    if (moves > mostMoves) {
        std::sort(sortKeys.begin(), sortKeys.end(),
                  [](const auto& x, const auto& y) { return x.second < y.second; });
        std::stable_sort(sortKeys.begin(), sortKeys.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    // Only the slots between the first and the last that changed hands are rewritten.
    std::size_t first = 0, last = sortKeys.size();
    while (first < last && sortKeys[first].second == first)
        ++first;
    while (last > first && sortKeys[last - 1].second == last - 1)
        --last;
    sortData.resize(last - first);
    sortBounds.resize(last - first);
    sortOwners.resize(last - first);
    for (std::size_t i = first; i < last; ++i) {
        std::uint32_t from = sortKeys[i].second;
        sortData[i - first] = b.data[from];
        sortBounds[i - first] = b.bounds[from];
        sortOwners[i - first] = b.owners[from];
    }
    for (std::size_t i = first; i < last; ++i) {
        const std::uint32_t slot = static_cast<std::uint32_t>(i);
        b.data[i] = sortData[i - first];
        b.bounds[i] = sortBounds[i - first];
        b.owners[i] = sortOwners[i - first];
        if (sortKeys[i].second != slot) {
            sprites.Get(b.owners[i])->slot = slot;
            Mark(b, slot);
        }
    }
}

long long SpriteBatcher::Upload()
{
    std::size_t largest = 0;
    for (const BatchData& b : batches)
        largest = std::max(largest, b.data.size());
    long long sent = EnsureIndices(largest);
    for (BatchData& b : batches) {
        if (b.data.empty() && b.info.vao) {
            // An emptied batch (its texture's level is gone, say) gives its memory back; the
            // few bytes of its key stay so that indices held by other batches do not move.
            glDeleteBuffers(1, &b.info.vbo);
            glDeleteVertexArrays(1, &b.info.vao);
            if (b.keptBuffer)
                glDeleteBuffers(1, &b.keptBuffer);
            b.info.vbo = b.info.vao = b.keptBuffer = 0;
            b.gpuCapacity = 0;
            b.keptGpu.clear();
            std::vector<Vec4>().swap(b.bounds);
            std::vector<Instance>().swap(b.data);
            std::vector<SpriteId>().swap(b.owners);
            std::vector<std::uint8_t>().swap(b.marked);
            b.dirty.clear();
            continue;
        }
        if (!b.dirty.empty() || b.data.size() > b.gpuCapacity)
            sent += UploadBatch(b);
    }
    return sent;
}

long long SpriteBatcher::Cull(std::span<const Vec4, 6> planes, Vec3 eye, float farthest)
{
    float planeLength[6];
    for (int i = 0; i < 6; ++i)
        planeLength[i] = glm::length(Vec3(planes[i]));
    long long sent = 0;
    std::vector<std::uint32_t> indices;
    for (BatchData& b : batches) {
        b.info.drawn = 0;
        b.info.elements = indexBuffer;
        if (b.data.empty())
            continue;
        b.kept.clear();
        for (std::uint32_t slot = 0; slot < b.bounds.size(); ++slot) {
            const Vec4& sphere = b.bounds[slot];
            Vec3 centre(sphere);
            bool shows = Distance(centre, eye) - sphere.w <= farthest;
            for (int i = 0; i < 6 && shows; ++i)
                shows = glm::dot(Vec3(planes[i]), centre) + planes[i].w >= -sphere.w * planeLength[i];
            if (shows)
                b.kept.push_back(slot);
        }
        b.info.drawn = b.kept.size();
        if (b.kept.size() == b.data.size() || b.kept.empty())
            continue;
        b.info.elements = b.keptBuffer;
        if (b.kept == b.keptGpu)
            continue;
        indices.clear();
        for (std::uint32_t slot : b.kept) {
            std::uint32_t v = slot * 4;
            indices.insert(indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
        }
        // Through the copy target, so no vertex array's element binding is disturbed.
        if (!b.keptBuffer)
            b.keptBuffer = NewElementBuffer();
        b.info.elements = b.keptBuffer;
        // New storage each time, so this frame's list never waits for last frame's draw.
        glBindBuffer(GL_COPY_WRITE_BUFFER, b.keptBuffer);
        GLsizeiptr bytes = static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t));
        glBufferData(GL_COPY_WRITE_BUFFER, bytes, indices.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        b.keptGpu = b.kept;
        sent += bytes;
    }
    return sent;
}

} // namespace fs::render
