#pragma once
/// A template (prefab): a fragment of a scene file kept as an uncreated object tree, copied into
/// the scene by Scene::Instantiate.

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"

#include <memory>
#include <vector>

namespace fs {

class Template : public Asset
{
public:
    GameObject* Root() const { return root; }

    GameObject* root = nullptr;
    /// Every object of the template; they never take part in a scene.
    std::vector<std::unique_ptr<GameObject>> objects;
    /// Bytes of texts and list entries its fields were read with, counted again for every copy
    /// placed, so that a level's size stays bounded however templates nest.
    std::size_t dataBytes = 0;
};

} // namespace fs
