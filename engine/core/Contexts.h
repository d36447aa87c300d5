#pragma once
/// What the field codecs see while reading level data, writing the state dump and copying
/// templates.

#include "engine/core/JsonFwd.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace fs {

class AssetLibrary;
class Component;
class GameObject;
class JsonDocument;

/// One problem found in level data: where it is and what is wrong.
struct LoadError
{
    std::string file;
    int line = 0;
    std::string objectPath;
    std::string field;
    std::string message;

    /// "file:line: object: field: message" (parts that are unknown are left out).
    std::string ToString() const;
};

using LoadErrors = std::vector<LoadError>;

/// Problems of one file listed one by one; the rest are counted in one closing line.
constexpr std::size_t kMaxProblemsListed = 100;

/// Keeps the first kMaxProblemsListed problems from `from` on and sums up the rest in one line
/// that names `file` ("file: and 12345 more problems"), plus `uncounted` found but never kept.
void CapProblems(LoadErrors& errors, std::size_t from, const std::string& file, std::size_t uncounted = 0);

class ReadContext
{
public:
    AssetLibrary* assets = nullptr;
    LoadErrors* errors = nullptr;
    const JsonDocument* document = nullptr;
    std::string file;
    /// Where the reader is: JSON pointer of the value, the object's path and the field name.
    std::string pointer;
    std::string objectPath;
    std::string field;
    /// Layer names by number, for layer masks and layers given by name.
    const std::vector<std::string>* layerNames = nullptr;

    /// Records a problem at the current place. Always returns false, for `return ctx.Error(...)`.
    bool Error(const std::string& message);

    /// Asks for an object reference to be resolved once every object of the file exists.
    /// `assign` receives the object found and may refuse it (returning a reason).
    void DeferObject(const std::string& reference,
                     std::function<bool(GameObject* object, std::string* why)> assign);

    /// Loads an asset of the given kind; records an error and returns null when it cannot.
    /// `described` is the kind's field table when it is a data asset read field by field.
    std::shared_ptr<class Asset> LoadAsset(std::type_index kind, const std::string& assetPath,
                                           const class TypeInfoBase* described = nullptr);

    /// A layer number from a name or a number; -1 (with an error recorded) when unknown.
    int Layer(const Json& value);

    struct Deferred
    {
        std::string reference;
        std::function<bool(GameObject*, std::string*)> assign;
        LoadError where;
    };
    std::vector<Deferred> deferred;

    /// Bytes of texts and list entries read so far (the codecs add to it); the scene builder
    /// caps it per file, with what the file's templates bring.
    std::size_t dataBytes = 0;
    /// Problems not kept because the list already held plenty (see CapProblems).
    std::size_t droppedProblems = 0;

    /// Keeps the current place while a nested value is read.
    class Step
    {
    public:
        Step(ReadContext& ctx, const std::string& key);
        Step(ReadContext& ctx, std::size_t index);
        ~Step() { ctx_.pointer = saved_; }

    private:
        ReadContext& ctx_;
        std::string saved_;
    };

    LoadError Here(const std::string& message) const;
};

class WriteContext
{
public:
    /// The path of an object in the dump's own form ("GameManager/Canvas"), "" for none.
    std::function<std::string(const GameObject*)> pathOf;
};

class CopyContext
{
public:
    /// Template objects and components to their copies; anything else maps to itself.
    std::unordered_map<const GameObject*, GameObject*> objects;
    std::unordered_map<const Component*, Component*> components;

    GameObject* Map(GameObject* o) const
    {
        auto it = objects.find(o);
        return it != objects.end() ? it->second : o;
    }
    Component* Map(Component* c) const
    {
        auto it = components.find(c);
        return it != components.end() ? it->second : c;
    }
};

/// " (did you mean \"x\"?)" for the known name closest to a misspelt one, or "".
std::string SuggestName(const std::string& wrong, const std::vector<std::string>& known);

/// Level-data checks: each problem names the object.
class ValidateContext
{
public:
    LoadErrors* errors = nullptr;
    std::string file;
    const GameObject* object = nullptr;
    std::function<std::string(const GameObject*)> pathOf;
    std::function<int(const GameObject*)> lineOf;

    void Error(const std::string& field, const std::string& message);
    void ErrorAt(const GameObject* where, const std::string& field, const std::string& message);
};

} // namespace fs
