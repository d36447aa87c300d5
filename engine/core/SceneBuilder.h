#pragma once
/// Reads scene files and templates into objects.
///
/// A scene file:
///     {"settings": { ... },              // level-wide values for the services (fog, lights, ...)
///      "objects": [ OBJECT, ... ]}
/// A template file is one OBJECT. An OBJECT:
///     {"name": "Door 1", "id": "door1", "tag": "Untagged", "layer": "Default" or 0,
///      "active": true, "persistent": false, "position": [x, y, z], "rotation": [pitch, yaw, roll],
///      "scale": [x, y, z] or s,
///      "components": [{"type": "DoorScript", "enabled": true, "speed": 0.1, ...}, ...],
///      "children": [ OBJECT, ... ]}
/// or a template placed in the level, with changes:
///     {"template": "templates/enemies/grunt.json", "name": "Grunt 2", "position": [...],
///      "set": {"EnemyStates": {"waypoints": ["Waypoints/A", "Waypoints/B"]}}}
/// Object references are paths of names from a root of the file ("GameManager/Canvas"), inside
/// a template relative to its root ("." is the root itself, "Vision" its child), or "@id".
/// A file with any problem is refused whole; every problem names file, line, object and field.

#include "engine/core/Contexts.h"
#include "engine/core/JsonDocument.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs {

class AssetLibrary;
class CopyContext;
class GameObject;
class Scene;
class Template;

class SceneBuilder
{
public:
    using MakeObject = std::function<GameObject*(const std::string& name, GameObject* parent)>;

    struct Result
    {
        std::vector<GameObject*> roots;
        /// Line of each object's entry, for later checks to point at.
        std::unordered_map<const GameObject*, int> lines;
        Json settings;
    };

    /// Reads a scene file's objects into `scene` as uncreated objects (nothing runs yet).
    /// On errors the objects read so far are still in the scene; the caller removes them.
    static Result BuildScene(Scene& scene, AssetLibrary& assets, const std::vector<std::string>& layers,
                             const JsonDocument& doc, const std::string& file, LoadErrors& errors);

    /// Reads a template file into `tmpl`; false (with errors) when it is bad.
    static bool BuildTemplate(Template& tmpl, AssetLibrary& assets, const std::vector<std::string>& layers,
                              const JsonDocument& doc, const std::string& file, LoadErrors& errors);

    /// Copies an object and its subtree with `make` creating each copy (uncreated), then copies
    /// every field, pointing references inside the subtree at the copies.
    static GameObject* CloneTree(const GameObject& source, GameObject* parent, const MakeObject& make);

    /// Sets the flags of an object that is not created yet, without creating it.
    static void SetUncreatedFlags(GameObject& object, std::optional<bool> active,
                                  std::optional<bool> persistent);

    /// Runs every component's level-data checks over the subtrees of `roots`.
    static void RunComponentChecks(const std::vector<GameObject*>& roots, ValidateContext& ctx);
};

} // namespace fs
