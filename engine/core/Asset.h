#pragma once
/// Base of every shared asset (textures, sprites, sound clips, materials, templates, data
/// assets). Assets are loaded once per path by the asset library and shared.

#include <string>

namespace fs {

class Asset
{
public:
    virtual ~Asset() = default;
    /// Path inside the content folder, with forward slashes ("art/textures/wall_brick.png").
    std::string path;
};

} // namespace fs
