/*
 * Uploads a texture's pixels when they are first asked for and keeps the resulting id in a token
 * hung on the texture itself, so later calls find it there. The texture's revision tells when its
 * pixels must be sent again. A dying token puts its id in a graveyard shared with the cache, and
 * Collect later destroys those ids through the renderer.
 */
#include "engine/render/TextureCache.h"

#include "engine/core/Log.h"

namespace fs::render {

namespace {

// Counts from 1, so a token still holding the default owner 0 matches no cache.
std::uint64_t NextOwner()
{
    static std::uint64_t next = 1;
    return next++;
}

// What a Texture's renderData holds: who uploaded it, and as what.
struct Token
{
    std::uint64_t owner = 0;
    TextureId id;
    bool failed = false;
    std::uint64_t revision = 0; ///< of the pixels uploaded
    int width = 0, height = 0;
    std::shared_ptr<TextureCache::Graveyard> graveyard;

    ~Token()
    {
        // Only queues the id, as a token has no renderer to destroy it with; once the cache has
        // closed the graveyard, the id is simply dropped.
        if (id && graveyard && graveyard->open)
            graveyard->ids.push_back(id);
    }
};

} // namespace

TextureCache::TextureCache(Renderer& renderer)
    : renderer_(renderer), owner_(NextOwner()), graveyard_(std::make_shared<Graveyard>())
{
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = renderer_.CreateTexture(1, 1, white, {TextureFilter::Nearest, true});
}

TextureCache::~TextureCache()
{
    // Tokens may outlive us (assets outlive the renderer); they must not touch it then.
    graveyard_->open = false;
    graveyard_->ids.clear();
}

TextureId TextureCache::Get(const Texture& texture)
{
    if (texture.renderData) {
        auto* token = static_cast<Token*>(texture.renderData.get());
        if (token->owner == owner_ && token->revision == texture.Revision())
            return token->id;
        // Pixels the game drew again: same size, replaced in place.
        if (token->owner == owner_ && token->id && token->width == texture.width &&
            token->height == texture.height &&
            texture.Pixels().size() == std::size_t(texture.width) * std::size_t(texture.height) * 4) {
            renderer_.UpdateTexture(token->id, 0, 0, texture.width, texture.height, texture.Pixels());
            token->revision = texture.Revision();
            ++uploads_;
            return token->id;
        }
    }
    auto token = std::make_shared<Token>();
    token->owner = owner_;
    token->graveyard = graveyard_;
    const std::vector<std::uint8_t>& pixels = texture.Pixels();
    // Four bytes a pixel: 2 by 3 needs 24. A negative side counts as 0 rather than wrapping to a
    // huge size.
    std::size_t expected =
        std::size_t(std::max(texture.width, 0)) * std::size_t(std::max(texture.height, 0)) * 4;
    if (pixels.empty() || pixels.size() != expected) {
        Log::Error("render: cannot read the picture " +
                   (texture.path.empty() ? texture.filePath : texture.path) + "; what uses it is left out");
        token->failed = true;
    } else {
        token->id =
            renderer_.CreateTexture(texture.width, texture.height, pixels, {TextureFilter::Nearest, true});
        token->failed = !token->id;
        token->revision = texture.Revision();
        token->width = texture.width;
        token->height = texture.height;
        ++uploads_;
    }
    // Read before the move empties `token`. The assignment lets go of any earlier token, whose
    // destructor can then queue the replaced id for Collect.
    TextureId id = token->id;
    texture.renderData = std::move(token);
    return id;
}

void TextureCache::Collect()
{
    for (TextureId id : graveyard_->ids)
        renderer_.DestroyTexture(id);
    graveyard_->ids.clear();
}

int TextureCache::TakeUploadCount()
{
    int n = uploads_;
    uploads_ = 0;
    return n;
}

} // namespace fs::render
