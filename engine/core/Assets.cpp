/*
 * Loads assets by kind and path, and shares them through a cache. AssetLibrary::Load sends sprites
 * to LoadSprite, kinds with a registered loader to that loader, and other described kinds to
 * LoadDescribed, which fills them from JSON. A sprite in turn loads its texture through the same
 * cache and takes its settings from the folder's sprites.json. Problems are added to the caller's
 * error list and the result is null. Picture pixels are decoded later, on the first call to
 * Texture::Pixels.
 */
#include "engine/core/Assets.h"

#include "engine/core/JsonDocument.h"
#include "engine/core/Storage.h"

#include <cassert>

#include <stb/stb_image.h>

namespace fs {

namespace {
constexpr int kMaxTextureSide = 8192;
} // namespace

// The strings are the field names in the table that LoadDescribed reads JSON against, so renaming
// one affects material files, while renaming a member does not.
void Material::Describe(TypeInfo<Material>& t)
{
    t.Field("shader", &Material::shader)
        .Field("color", &Material::color)
        .Field("texture", &Material::texture)
        .Field("emissionColor", &Material::emissionColor)
        .Field("emissionMap", &Material::emissionMap)
        .Field("alphaCutoff", &Material::alphaCutoff);
}

const std::vector<std::uint8_t>& Texture::Pixels() const
{
    if (!loaded_) {
        // Set before decoding, so a file that fails is not tried again on every call.
        loaded_ = true;
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(filePath.c_str(), &w, &h, &n, 4);
        // The size was read from the file's header when the texture was loaded. If the file has
        // since changed size, the pixels stay empty rather than disagree with width and height.
        if (data && w == width && h == height) {
            pixels_.assign(data, data + static_cast<std::size_t>(w) * h * 4);
        }
        if (data)
            stbi_image_free(data);
    }
    return pixels_;
}

void Texture::SetPixels(int w, int h, std::vector<std::uint8_t> rgba)
{
    // A 2 x 3 picture needs 24 bytes. The check disappears when NDEBUG is defined, so callers must
    // get the size right themselves.
    assert(w >= 1 && h >= 1 && rgba.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 &&
           "a texture's pixels are width x height x 4 bytes");
    width = w;
    height = h;
    pixels_ = std::move(rgba);
    // Keeps Pixels() from later reading filePath over these pixels.
    loaded_ = true;
    ++revision_;
}

bool ReadJsonFile(const std::string& fullPath, const std::string& displayName, JsonDocument& doc,
                  LoadErrors& errors)
{
    // Reads at most 32 MiB.
    auto bytes = Storage::ReadFile(fullPath, 32u << 20);
    if (!bytes) {
        errors.push_back({displayName, 0, "", "", "cannot read the file (missing, unreadable or too large)"});
        return false;
    }
    std::string why;
    if (!doc.Parse(std::string(bytes->begin(), bytes->end()), &why)) {
        // "line L, column C: message"
        LoadError e{displayName, 0, "", "", "syntax error: " + why};
        if (why.rfind("line ", 0) == 0)
            e.line = std::atoi(why.c_str() + 5);
        errors.push_back(e);
        return false;
    }
    return true;
}

// The defaults here apply when sprites.json is absent, cannot be parsed or leaves a value out.
struct AssetLibrary::SpriteFolder
{
    float pixelsPerUnit = 32;
    Vec2 pivot{0.5f, 0.5f};
    Json sprites = Json::object();
};

AssetLibrary::AssetLibrary(std::string contentDir, Engine* engine)
    : contentDir_(std::move(contentDir)), engine_(engine)
{
    // Removes trailing slashes, so "content//" becomes "content", but leaves a lone "/" as the
    // root folder.
    while (contentDir_.size() > 1 && contentDir_.back() == '/')
        contentDir_.pop_back();

    RegisterLoader(
        typeid(Texture),
        [](const std::string& assetPath, const std::string& fullPath, AssetLibrary&,
           LoadErrors& errors) -> std::shared_ptr<Asset> {
            int w = 0, h = 0, n = 0;
            // Reads the header only, so loading a texture is cheap and its size can be checked
            // before any pixels are allocated. At the limit, 8192 x 8192 x 4 bytes is 256 MiB.
            if (!stbi_info(fullPath.c_str(), &w, &h, &n)) {
                errors.push_back({assetPath, 0, "", "", "not a picture this game can read (PNG expected)"});
                return nullptr;
            }
            if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
                errors.push_back({assetPath, 0, "", "", "picture too large (at most 8192 x 8192)"});
                return nullptr;
            }
            auto t = std::make_shared<Texture>();
            t->width = w;
            t->height = h;
            t->filePath = fullPath;
            return t;
        });
    RegisterLoader(typeid(AudioClip),
                   [](const std::string&, const std::string& fullPath, AssetLibrary&,
                      LoadErrors&) -> std::shared_ptr<Asset> {
                       // Only records the path, so a damaged sound file is not noticed at this
                       // point.
                       auto c = std::make_shared<AudioClip>();
                       c->filePath = fullPath;
                       return c;
                   });
}

// Defined here because destroying folders_ needs the full SpriteFolder type, which the header only
// declares.
AssetLibrary::~AssetLibrary() = default;

std::string AssetLibrary::Resolve(const std::string& assetPath, std::string* why) const
{
    return Storage::ResolveContentPath(contentDir_, assetPath, why);
}

// Returns false with one error added when the path is refused or the file is missing; otherwise
// the outcome is that of ReadJsonFile. The document is not cached.
bool AssetLibrary::ReadJson(const std::string& assetPath, JsonDocument& doc, LoadErrors& errors)
{
    std::string why;
    std::string full = Resolve(assetPath, &why);
    if (full.empty()) {
        errors.push_back({assetPath, 0, "", "", why});
        return false;
    }
    if (!Storage::FileExists(full)) {
        errors.push_back({assetPath, 0, "", "", "missing file"});
        return false;
    }
    return ReadJsonFile(full, assetPath, doc, errors);
}

std::shared_ptr<Asset> AssetLibrary::Load(std::type_index kind, const std::string& assetPath,
                                          LoadErrors& errors, const TypeInfoBase* described)
{
    // The kind is part of the key, so one path can be cached both as a Texture and as a Sprite.
    auto key = std::make_pair(kind, assetPath);
    if (auto it = cache_.find(key); it != cache_.end())
        return it->second;

    std::shared_ptr<Asset> asset;
    // Sprites branch off before the path is resolved, because "sheet.png#name" is not itself a
    // file name; LoadSprite resolves the part before the '#'.
    if (kind == std::type_index(typeid(Sprite))) {
        asset = LoadSprite(assetPath, errors);
    } else {
        std::string why;
        std::string full = Resolve(assetPath, &why);
        if (full.empty()) {
            errors.push_back({assetPath, 0, "", "", why});
            return nullptr;
        }
        if (!Storage::FileExists(full)) {
            errors.push_back({assetPath, 0, "", "", "missing asset"});
            return nullptr;
        }
        // A registered loader wins over the field table.
        if (auto l = loaders_.find(kind); l != loaders_.end())
            asset = l->second(assetPath, full, *this, errors);
        else if (described && described->createAsset)
            asset = LoadDescribed(assetPath, full, *described, errors);
        else
            errors.push_back({assetPath, 0, "", "", "no loader for this kind of asset"});
    }
    // Failures are not cached, so a later request tries again and reports its errors again.
    if (asset) {
        asset->path = assetPath;
        cache_[key] = asset;
    }
    return asset;
}

std::shared_ptr<Asset> AssetLibrary::LoadDescribed(const std::string& assetPath, const std::string& fullPath,
                                                   const TypeInfoBase& described, LoadErrors& errors)
{
    JsonDocument doc;
    if (!ReadJsonFile(fullPath, assetPath, doc, errors))
        return nullptr;
    std::shared_ptr<Asset> asset = described.createAsset();
    ReadContext ctx;
    ctx.assets = this;
    ctx.errors = &errors;
    ctx.document = &doc;
    ctx.file = assetPath;
    // The caller's list may already hold errors from other assets, so only growth past this count
    // rejects this one.
    std::size_t before = errors.size();
    Json body = doc.Root();
    if (body.is_object())
        body.erase("type"); // a data asset may say what it is, for people reading it
    ReadRecordFields(body, asset.get(), described, ctx);
    // Must come before the comparison below, which is what turns this error into a null result.
    if (!ctx.deferred.empty())
        errors.push_back({assetPath, 0, "", "", "data assets cannot refer to scene objects"});
    return errors.size() == before ? asset : nullptr;
}

// Each folder is read once and the result kept even when the file is missing or broken, so its
// errors reach only the first caller. The reference stays valid as more folders are added, because
// the map holds pointers.
const AssetLibrary::SpriteFolder& AssetLibrary::Folder(const std::string& folder, LoadErrors& errors)
{
    auto it = folders_.find(folder);
    if (it != folders_.end())
        return *it->second;
    SpriteFolder f;
    std::string metaPath = folder.empty() ? "sprites.json" : folder + "/sprites.json";
    std::string why;
    std::string full = Resolve(metaPath, &why);
    if (!full.empty() && Storage::FileExists(full)) {
        JsonDocument doc;
        if (ReadJsonFile(full, metaPath, doc, errors)) {
            const Json& r = doc.Root();
            // Zero and negative values are ignored because Sprite::WorldSize divides by this.
            if (r.contains("pixelsPerUnit") && r["pixelsPerUnit"].is_number() &&
                r["pixelsPerUnit"].get<float>() > 0)
                f.pixelsPerUnit = r["pixelsPerUnit"].get<float>();
            if (r.contains("pivot") && r["pivot"].is_array() && r["pivot"].size() == 2 &&
                r["pivot"][0].is_number() && r["pivot"][1].is_number())
                f.pivot = Vec2(r["pivot"][0].get<float>(), r["pivot"][1].get<float>());
            if (r.contains("sprites") && r["sprites"].is_object())
                f.sprites = r["sprites"];
        }
    }
    return *folders_.emplace(folder, std::make_unique<SpriteFolder>(std::move(f))).first->second;
}

std::shared_ptr<Asset> AssetLibrary::LoadSprite(const std::string& assetPath, LoadErrors& errors)
{
    // "art/sheet.png#a" splits into file "art/sheet.png" and slice "a"; without a '#', or with
    // nothing after it, the sprite is the whole picture.
    std::string file = assetPath, slice;
    if (auto hash = assetPath.find('#'); hash != std::string::npos) {
        file = assetPath.substr(0, hash);
        slice = assetPath.substr(hash + 1);
    }
    // Texture errors are collected apart so that they can be reported under the sprite's full
    // path, slice name included.
    LoadErrors local;
    std::shared_ptr<Texture> tex = Load<Texture>(file, &local);
    if (!tex) {
        for (auto& e : local) {
            e.file = assetPath;
            errors.push_back(e);
        }
        return nullptr;
    }
    // "art/props/barrel.png" gives folder "art/props" and name "barrel.png"; a file at the top has
    // an empty folder. The name is the key looked up under "sprites".
    auto slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "" : file.substr(0, slash);
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const SpriteFolder& f = Folder(folder, errors);

    // Values are laid down from general to specific: folder settings and the whole picture first,
    // then the entry for this file, then the slice's rectangle.
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = tex;
    sprite->pixelsPerUnit = f.pixelsPerUnit;
    sprite->pivot = f.pivot;
    sprite->rect = Vec4(0, 0, tex->width, tex->height);
    const Json* entry = f.sprites.contains(name) ? &f.sprites[name] : nullptr;
    if (entry && entry->is_object()) {
        const Json& e = *entry;
        if (e.contains("pixelsPerUnit") && e["pixelsPerUnit"].is_number() &&
            e["pixelsPerUnit"].get<float>() > 0)
            sprite->pixelsPerUnit = e["pixelsPerUnit"].get<float>();
        if (e.contains("pivot") && e["pivot"].is_array() && e["pivot"].size() == 2)
            sprite->pivot = Vec2(e["pivot"][0].get<float>(), e["pivot"][1].get<float>());
    }
    if (!slice.empty()) {
        const Json* r = nullptr;
        if (entry && entry->contains("slices") && (*entry)["slices"].contains(slice))
            r = &(*entry)["slices"][slice];
        // Unlike a missing entry, which just leaves the defaults, a slice that was asked for and
        // is not there fails the load.
        if (!r || !r->is_array() || r->size() != 4) {
            errors.push_back(
                {assetPath, 0, "", "", "no slice \"" + slice + "\" in " + folder + "/sprites.json"});
            return nullptr;
        }
        Vec4 rect((*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>());
        // Touching the edge is allowed: in a picture 64 wide, x 48 with width 16 ends at 64 and
        // passes, while x 56 ends at 72 and is refused.
        if (rect.x < 0 || rect.y < 0 || rect.z <= 0 || rect.w <= 0 || rect.x + rect.z > tex->width ||
            rect.y + rect.w > tex->height) {
            errors.push_back({assetPath, 0, "", "", "slice lies outside its picture"});
            return nullptr;
        }
        sprite->rect = rect;
    }
    return sprite;
}

} // namespace fs
