#pragma once
/// Shared assets, loaded once per path from the content folder: textures, sprites, sound clips,
/// materials, templates and data assets. Asset paths are relative to the content folder, use
/// forward slashes and never lead outside it.
///
/// Sprites: "art/sprites/props/barrel.png" is the whole picture; "sheet.png#name" a named slice.
/// The folder's "sprites.json" gives pixels per unit, pivot and slices:
///     {"pixelsPerUnit": 32, "pivot": [0.5, 0.0],
///      "sprites": {"barrel.png": {"pivot": [0.5, 0.5]}, "sheet.png": {"slices": {"a": [0, 0, 16, 16]}}}}

#include "engine/core/Asset.h"
#include "engine/core/Color.h"
#include "engine/core/Contexts.h"
#include "engine/core/Math.h"
#include "engine/core/TypeInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace fs {

class Scene;
class Template;
class Engine;

/// A picture file. Pixels are read on first use (the size is known from the start). A picture
/// the game draws itself (a map) has no file: SetPixels gives it its size and pixels, and each
/// call counts a new revision, which the renderer uploads again.
class Texture : public Asset
{
public:
    int width = 0;
    int height = 0;
    /// RGBA8, rows from the top; loaded on first call. Empty when the file cannot be decoded.
    const std::vector<std::uint8_t>& Pixels() const;
    /// `rgba` holds width x height x 4 bytes, rows from the top (width, height >= 1).
    void SetPixels(int w, int h, std::vector<std::uint8_t> rgba);
    /// 0 for a file's picture; counts up with each SetPixels.
    std::uint64_t Revision() const { return revision_; }
    /// Whatever the renderer keeps for it.
    mutable std::shared_ptr<void> renderData;
    /// Full path on disk.
    std::string filePath;

private:
    mutable bool loaded_ = false;
    mutable std::vector<std::uint8_t> pixels_;
    std::uint64_t revision_ = 0;
};

/// A rectangle of a texture drawn as a flat picture.
class Sprite : public Asset
{
public:
    std::shared_ptr<Texture> texture;
    /// Pixel rectangle in the texture, origin at the top-left: x, y, width, height.
    Vec4 rect{0};
    /// 0..1 inside the rectangle; (0, 0) is the bottom-left corner, (0.5, 0) the bottom middle.
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 32;
    /// Size in world units.
    Vec2 WorldSize() const { return Vec2(rect.z, rect.w) / pixelsPerUnit; }
};

/// A sound file; the audio system decodes it.
class AudioClip : public Asset
{
public:
    std::string filePath;
    mutable std::shared_ptr<void> audioData;
};

/// How a surface or sprite is drawn: colour, picture, glow.
class Material : public Asset
{
public:
    /// "Lit" (lights and fog), "Unlit", or "Sprite" (lit, alpha cut-out).
    std::string shader = "Lit";
    Color color = Color::White();
    std::shared_ptr<Texture> texture;
    Color emissionColor = Color::Black();
    std::shared_ptr<Texture> emissionMap;
    /// Pixels with alpha below this are not drawn.
    float alphaCutoff = 0.5f;

    static void Describe(TypeInfo<Material>& t);
};

/// Loads one kind of asset. `fullPath` is checked to lie inside the content folder.
using AssetLoader = std::function<std::shared_ptr<Asset>(
    const std::string& assetPath, const std::string& fullPath, AssetLibrary& library, LoadErrors& errors)>;

class AssetLibrary
{
public:
    AssetLibrary(std::string contentDir, Engine* engine);
    ~AssetLibrary();

    const std::string& ContentDir() const { return contentDir_; }
    Engine* GetEngine() const { return engine_; }

    /// The full path of an asset, or "" when the path is malformed or leads outside the content
    /// folder (then `why` says which).
    std::string Resolve(const std::string& assetPath, std::string* why) const;

    /// Loads (or finds in the cache) an asset of the given kind. `described` is the kind's field
    /// table, for data assets read field by field from JSON. Problems go to `errors`.
    std::shared_ptr<Asset> Load(std::type_index kind, const std::string& assetPath, LoadErrors& errors,
                                const TypeInfoBase* described = nullptr);

    template <class T> std::shared_ptr<T> Load(const std::string& assetPath, LoadErrors* errors = nullptr)
    {
        LoadErrors local;
        const TypeInfoBase* described = nullptr;
        if constexpr (Describable<T>)
            described = &TypeOf<T>();
        auto a = Load(typeid(T), assetPath, errors ? *errors : local, described);
        return std::static_pointer_cast<T>(a);
    }

    void RegisterLoader(std::type_index kind, AssetLoader loader) { loaders_[kind] = std::move(loader); }

    /// Every cached asset (for reloading and statistics).
    std::size_t CachedCount() const { return cache_.size(); }
    void ClearCache() { cache_.clear(); }

    /// Reads a JSON file of the content folder.
    bool ReadJson(const std::string& assetPath, JsonDocument& doc, LoadErrors& errors);

private:
    struct SpriteFolder; // a folder's sprites.json, read once
    std::shared_ptr<Asset> LoadSprite(const std::string& assetPath, LoadErrors& errors);
    std::shared_ptr<Asset> LoadDescribed(const std::string& assetPath, const std::string& fullPath,
                                         const TypeInfoBase& described, LoadErrors& errors);
    const SpriteFolder& Folder(const std::string& folder, LoadErrors& errors);

    std::string contentDir_;
    Engine* engine_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> cache_;
    std::map<std::type_index, AssetLoader> loaders_;
    std::map<std::string, std::unique_ptr<SpriteFolder>> folders_;
};

/// Reads a JSON file from disk (size-capped) into a document. Errors name the file and line.
bool ReadJsonFile(const std::string& fullPath, const std::string& displayName, JsonDocument& doc,
                  LoadErrors& errors);

} // namespace fs
