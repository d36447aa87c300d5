/*
 * Turns parsed scene and template JSON into GameObjects with components, collecting problems in an
 * error list rather than stopping at the first. ReadObject works through an entry in a fixed order
 * and recurses into its children, while one BuildState carries the current document, position,
 * caps and roots through the whole reading. The state's make function decides who owns new
 * objects: the Scene or the Template. References between objects wait in ctx.deferred until the
 * objects exist, then ResolveDeferred links them. Scene objects come out uncreated, with Awake
 * still to run; template trees are checked at once and copied later by CloneTree.
 */
#include "engine/core/SceneBuilder.h"

#include "engine/core/Assets.h"
#include "engine/core/Brush.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Storage.h"
#include "engine/core/Template.h"
#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <cassert>

namespace fs {

namespace {

// Used to report unknown keys and to suggest near names. A new key needs both a step in ReadObject
// and an entry here: without the entry it would be read and still be reported as unknown.
const std::vector<std::string> kObjectKeys = {"name",       "id",       "tag",      "layer", "active",
                                              "persistent", "position", "rotation", "scale", "components",
                                              "children",   "template", "set"};

// One file with its templates makes at most this many objects and reads at most this much text
// and list data: far above any real level, low enough that a few hostile bytes fanned out through
// nested templates cannot take the machine's memory.
constexpr std::size_t kMaxObjects = 100000;
// 64 shifted left by 20 is 67,108,864 bytes; WithinCaps shifts it back by 20 to print 64 MB.
constexpr std::size_t kMaxDataBytes = 64u << 20;
// Object references longer than this many steps are refused rather than walked.
constexpr std::size_t kMaxReferenceSteps = 512;
// Positions (metres), rotations (degrees) and scales of objects lie within -this..this.
constexpr double kMaxCoordinate = 100000;
// Scene parts may include further parts, this many files deep.
constexpr std::size_t kMaxIncludeDepth = 16;

/// Everything one file's reading shares.
struct BuildState
{
    AssetLibrary* assets = nullptr;
    const std::vector<std::string>* layers = nullptr;
    // The document now being read. IncludeFile swaps it together with ctx.document, so that LineOf
    // looks up lines in the file the entry stands in.
    const JsonDocument* doc = nullptr;
    std::string file;
    LoadErrors* errors = nullptr;
    // Makes an object under a parent (null for a root) and hands it to its owner. It must be set
    // after Prepare and before the first ReadObject.
    SceneBuilder::MakeObject make;
    /// Template: paths are relative to this root. Scene: null (paths start at the file's roots).
    GameObject* templateRoot = nullptr;
    // Objects read without a parent, in file order, those of included files among them. References
    // starting with "@" and scene paths are searched from here.
    std::vector<GameObject*> roots;
    // The line of the entry an object was read from. Objects inside a template copy and those made
    // by a map grid have no entry of their own, so they are not listed.
    std::unordered_map<const GameObject*, int> lines;
    ReadContext ctx;
    /// Scene files included into this one, kept while it is read; the include chain for cycles.
    std::vector<std::unique_ptr<JsonDocument>> included;
    // Starts with the scene's own file, then holds the files now open, outermost first. A file
    // leaves it once read, so two includes of the same part side by side are no cycle.
    std::vector<std::string> includeChain;
    /// Objects made so far, copies of templates included; the cap is reported once.
    std::size_t objectsMade = 0;
    // Stays set once a cap is passed, so later requests are refused too, even small ones that
    // would fit.
    bool overCap = false;
};

// Refuses the rest of a file once it (with its templates) would pass the caps.
bool WithinCaps(BuildState& st, std::size_t moreObjects, std::size_t moreBytes)
{
    if (st.overCap)
        return false;
    // This only asks; the caller adds to objectsMade and dataBytes itself. With 99,999 objects
    // made, one more passes (100,000 is allowed); with 100,000 made, one more is refused.
    if (st.objectsMade + moreObjects <= kMaxObjects && st.ctx.dataBytes + moreBytes <= kMaxDataBytes)
        return true;
    st.overCap = true;
    if (st.objectsMade + moreObjects > kMaxObjects)
        st.ctx.Error("this file and its templates make more than " + std::to_string(kMaxObjects) +
                     " objects; the rest is not read");
    else
        st.ctx.Error("this file and its templates hold more than " + std::to_string(kMaxDataBytes >> 20) +
                     " MB of texts and lists; the rest is not read");
    return false;
}

// Templates being read, to refuse a template that includes itself.
std::vector<std::string>& TemplateStack()
{
    // One stack for the whole program rather than a BuildState field, because a nested template is
    // read by its own BuildTemplate call with its own BuildState and must still see the outer
    // files.
    static std::vector<std::string> stack;
    return stack;
}

// Gives the path as a reference inside the template would write it. For the root "Door", an object
// "Handle" under its child "Panel" is "Panel/Handle", and the root itself is ".". Without a root
// the object's full path is used.
std::string RelativePath(const GameObject* o, const GameObject* root)
{
    if (!root)
        return o->Path();
    if (o == root)
        return ".";
    std::string p = o->Name();
    for (const GameObject* at = o->Parent(); at && at != root; at = at->Parent())
        p = at->Name() + "/" + p;
    return p;
}

// Walks one step per call and gives null when no branch fits. With two children "Room" of which
// only the second holds "Lamp", "Room/Lamp" fails in the first, comes back and finds the second's.
GameObject* ResolveUnder(GameObject* at, std::string_view rest)
{
    // Depth first over same-named children, so duplicate names still resolve when the rest of
    // the path tells them apart.
    if (rest.empty())
        return at;
    auto slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    std::string_view tail = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    // Empty parts count as ".", so "A//B" and "A/B/" lead to the same object as "A/B".
    if (part == "." || part.empty())
        return ResolveUnder(at, tail);
    // Going up from an object without a parent fails the path instead of staying where it is.
    if (part == "..")
        return at->Parent() ? ResolveUnder(at->Parent(), tail) : nullptr;
    for (GameObject* c : at->Children())
        if (c->Name() == part)
            if (GameObject* found = ResolveUnder(c, tail))
                return found;
    return nullptr;
}

// Finds the first object with this id, parents before children and siblings in order. Both roots
// and children are pushed in reverse so that the first one is popped first; pushing them forwards
// would change which of two equal ids wins.
GameObject* FindLevelId(const std::vector<GameObject*>& roots, std::string_view id)
{
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->LevelId() == id)
            return o;
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
            stack.push_back(*it);
    }
    return nullptr;
}

GameObject* Resolve(BuildState& st, const std::string& reference)
{
    // ResolveUnder calls itself once per step, so the count of slashes bounds its depth before any
    // walking begins: 512 slashes are accepted, 513 give null.
    if (static_cast<std::size_t>(std::count(reference.begin(), reference.end(), '/')) > kMaxReferenceSteps)
        return nullptr;
    // Ids work in templates as well, since ReadObject puts the template's root into st.roots.
    if (!reference.empty() && reference[0] == '@')
        return FindLevelId(st.roots, std::string_view(reference).substr(1));
    if (st.templateRoot)
        return ResolveUnder(st.templateRoot, reference);
    // In a scene the first name picks a root and the rest is walked below it; a leading slash
    // changes nothing. "/GameManager/Canvas" splits into "GameManager" and "Canvas". Roots that
    // share the name are tried in turn until one holds the rest.
    std::string_view path = reference;
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (GameObject* r : st.roots)
        if (r->Name() == first)
            if (GameObject* found = ResolveUnder(r, rest))
                return found;
    return nullptr;
}

// Takes either one number for the whole vector or three floats, which ReadFloats writes from x
// onwards, so x, y and z must lie next to each other in Vec3. ReadObject uses it for scale alone;
// position and rotation need all three.
bool ReadVec(const Json& j, Vec3& out, ReadContext& ctx)
{
    if (j.is_number()) {
        out = Vec3(j.get<float>());
        return true;
    }
    return ReadFloats(j, &out.x, 3, ctx);
}

// Makes the component named by "type" and fills it field by field. A bad field is reported and
// skipped; the component stays attached with its other fields, so one reading can report several
// mistakes.
void ReadComponent(BuildState& st, const Json& j, GameObject* object)
{
    ReadContext& ctx = st.ctx;
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        ctx.Error("a component is {\"type\": \"Name\", ...fields}");
        return;
    }
    std::string typeName = j["type"].get<std::string>();
    const TypeInfoBase* info = TypeRegistry::Global().Find(typeName);
    // A registered type without createComponent is treated like an unknown one, and the
    // suggestions leave such types out.
    if (!info || !info->createComponent) {
        ReadContext::Step step(ctx, "type");
        std::vector<std::string> names;
        for (auto& [n, t] : TypeRegistry::Global().All())
            if (t->createComponent)
                names.push_back(n);
        ctx.Error("unknown component type \"" + typeName + "\"" + SuggestName(typeName, names));
        return;
    }
    std::unique_ptr<Component> c = info->createComponent();
    Component* raw = c.get();
    // Attach first so that field readers can see the component's object.
    object->AttachComponent(std::move(c), info);
    for (auto& [key, value] : j.items()) {
        if (key == "type")
            continue;
        ReadContext::Step step(ctx, key);
        ctx.field = typeName + "." + key;
        // Handled before the field lookup because it belongs to the component itself, not to its
        // type's field table. ApplySet does the same.
        if (key == "enabled") {
            if (!value.is_boolean())
                ctx.Error("expected true or false");
            else
                raw->SetEnabled(value.get<bool>());
            continue;
        }
        // Fields go through the type's table: FindField gives the reader, and Self turns the
        // Component pointer into the pointer that reader expects.
        const FieldDesc* f = info->FindField(key);
        if (!f) {
            std::vector<std::string> names;
            for (const FieldDesc& d : info->fields)
                names.push_back(d.name);
            ctx.Error("unknown field" + SuggestName(key, names));
            continue;
        }
        f->read(info->Self(raw), value, ctx);
    }
    ctx.field.clear();
}

// Changes components the object already has and adds none. It runs after "components", so it sees
// those listed in the same entry as well as the template's. Values not named keep what the
// template gave them.
void ApplySet(BuildState& st, const Json& j, GameObject* object)
{
    ReadContext& ctx = st.ctx;
    if (!j.is_object()) {
        ctx.Error("\"set\" is {\"ComponentType\": {\"field\": value}}");
        return;
    }
    for (auto& [typeName, fields] : j.items()) {
        ReadContext::Step step(ctx, typeName);
        Component* c = object->GetComponentByTypeName(typeName);
        if (!c) {
            ctx.Error("the template has no " + typeName + " component to change");
            continue;
        }
        if (!fields.is_object()) {
            ctx.Error("expected {\"field\": value}");
            continue;
        }
        for (auto& [key, value] : fields.items()) {
            ReadContext::Step s(ctx, key);
            ctx.field = typeName + "." + key;
            if (key == "enabled") {
                if (value.is_boolean())
                    c->SetEnabled(value.get<bool>());
                else
                    ctx.Error("expected true or false");
                continue;
            }
            const FieldDesc* f = c->Type().FindField(key);
            if (!f) {
                std::vector<std::string> names;
                for (const FieldDesc& d : c->Type().fields)
                    names.push_back(d.name);
                ctx.Error("unknown field" + SuggestName(key, names));
                continue;
            }
            f->read(c->Type().Self(c), value, ctx);
        }
        ctx.field.clear();
    }
}

// Reads one entry and everything below it. Null means that nothing was made, because the entry is
// no JSON object or a cap was passed; other mistakes are reported and the object is still
// returned.
GameObject* ReadObject(BuildState& st, const Json& j, GameObject* parent)
{
    ReadContext& ctx = st.ctx;
    if (!j.is_object()) {
        ctx.Error("an object is { \"name\": ..., \"components\": [...] }");
        return nullptr;
    }
    if (!WithinCaps(st, 1, 0))
        return nullptr;
    // Taken now, while ctx.pointer stands at the entry itself.
    int line = st.doc->LineOf(ctx.pointer);
    std::string name = "GameObject";
    if (j.contains("name")) {
        if (j["name"].is_string())
            name = j["name"].get<std::string>();
        else {
            ReadContext::Step s(ctx, "name");
            ctx.Error("a name is a text in quotes");
        }
    }
    if (name.find('/') != std::string::npos) {
        ReadContext::Step s(ctx, "name");
        ctx.Error("object names cannot contain \"/\" (it separates names in paths)");
    }

    GameObject* object = nullptr;
    if (j.contains("template")) {
        ReadContext::Step s(ctx, "template");
        if (!j["template"].is_string()) {
            ctx.Error("a template is an asset path in quotes");
        } else {
            std::string path = j["template"].get<std::string>();
            std::shared_ptr<Asset> a = ctx.LoadAsset(typeid(Template), path);
            auto tmpl = std::static_pointer_cast<Template>(a);
            // The template's whole size is asked for before anything is copied, so a copy is made
            // entirely or not at all. objects.size() already covers nested templates, because
            // their copies were made through that template's own make function.
            if (tmpl && tmpl->root && WithinCaps(st, tmpl->objects.size(), tmpl->dataBytes)) {
                st.ctx.dataBytes += tmpl->dataBytes;
                st.objectsMade += tmpl->objects.size();
                object = SceneBuilder::CloneTree(*tmpl->root, parent, st.make);
                // Without a "name" key the template root's name is kept. With one, even a faulty
                // one, the entry decides, and a value that is no text leaves "GameObject".
                if (!j.contains("name"))
                    name = object->Name();
            }
        }
    }
    // Also reached when a template could not be used: a plain object takes its place, so the
    // entry's other keys and children are still read and their mistakes reported.
    if (!object) {
        object = st.make(name, parent);
        ++st.objectsMade;
    }
    object->SetName(name);
    if (!parent)
        st.roots.push_back(object);
    st.lines[object] = line;
    // The path grows from the parent's, which is the reader's current one: no walk up the chain.
    std::string savedPath = ctx.objectPath;
    // Under the parent path "Level/Room" the name "Door" gives "Level/Room/Door". The parent's
    // path is put back at the end, so the next sibling starts from it again.
    ctx.objectPath = parent ? savedPath + "/" + name : RelativePath(object, st.templateRoot);

    for (auto& [key, value] : j.items()) {
        if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end()) {
            ReadContext::Step s(ctx, key);
            ctx.Error("unknown key \"" + key + "\"" + SuggestName(key, kObjectKeys));
        }
    }
    // Keys are applied in the order of the calls below, not in the order of the file. That order
    // matters: "set" needs the components attached, and children come after map grids have made
    // theirs.
    auto step = [&](const char* key, auto&& read) {
        if (!j.contains(key))
            return;
        ReadContext::Step s(ctx, key);
        read(j[key]);
    };
    step("id", [&](const Json& v) {
        if (v.is_string())
            object->SetLevelId(v.get<std::string>());
        else
            ctx.Error("an id is a text in quotes");
    });
    step("tag", [&](const Json& v) {
        if (v.is_string())
            object->SetTag(v.get<std::string>());
        else
            ctx.Error("a tag is a text in quotes");
    });
    step("layer", [&](const Json& v) {
        int l = ctx.Layer(v);
        if (l >= 0)
            object->SetLayer(l);
    });
    step("active", [&](const Json& v) {
        // Goes through SetUncreatedFlags because the object has not been created yet: only the
        // flag is to change, with no activation.
        if (v.is_boolean())
            SceneBuilder::SetUncreatedFlags(*object, v.get<bool>(), std::nullopt);
        else
            ctx.Error("expected true or false");
    });
    step("persistent", [&](const Json& v) {
        if (!v.is_boolean())
            ctx.Error("expected true or false");
        else if (parent || st.templateRoot)
            ctx.Error("only a root object of a scene can be kept across scene loads");
        else
            SceneBuilder::SetUncreatedFlags(*object, std::nullopt, v.get<bool>());
    });
    // Physics and navigation work in single precision: a level lies within 100 km of its origin.
    step("position", [&](const Json& v) {
        // The value is read into a local and set only when both the range check and the read
        // succeed, so a bad position leaves the one the object had, such as the template's.
        // Rotation and scale do likewise.
        Vec3 p;
        if (CheckRange(v, -kMaxCoordinate, kMaxCoordinate, ctx) && ReadFloats(v, &p.x, 3, ctx))
            object->SetLocalPosition(p);
    });
    step("rotation", [&](const Json& v) {
        Vec3 e;
        if (CheckRange(v, -kMaxCoordinate, kMaxCoordinate, ctx) && ReadFloats(v, &e.x, 3, ctx))
            object->SetLocalRotation(FromEuler(e));
    });
    step("scale", [&](const Json& v) {
        Vec3 sc;
        if (CheckRange(v, -kMaxCoordinate, kMaxCoordinate, ctx) && ReadVec(v, sc, ctx))
            object->SetLocalScale(sc);
    });
    step("components", [&](const Json& v) {
        if (!v.is_array()) {
            ctx.Error("components are a list [ ... ]");
            return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            ReadContext::Step s(ctx, i);
            ReadComponent(st, v[i], object);
        }
    });
    step("set", [&](const Json& v) {
        if (!j.contains("template"))
            ctx.Error("\"set\" changes a template's components; this object has no template");
        else
            ApplySet(st, v, object);
    });
    // Map grids turn into brush children before the authored children are read.
    for (std::size_t i = 0; i < object->Components().size(); ++i) {
        if (auto* grid = dynamic_cast<MapGrid*>(object->Components()[i].get())) {
            ReadContext::Step s(ctx, "components"), at(ctx, i), rows(ctx, "rows");
            ctx.field = "MapGrid.rows";
            // How many objects the grid may still make: with 99,990 made, room is 10. The min
            // keeps the unsigned subtraction from wrapping should the count stand above the cap,
            // and after a reported cap the room is 0.
            std::size_t room = st.overCap ? 0 : kMaxObjects - std::min(kMaxObjects, st.objectsMade);
            MapGrid::Expansion made = grid->Expand(st.make, room);
            st.objectsMade += made.made;
            if (made.tooLarge)
                ctx.Error("a map grid spans at most " + std::to_string(MapGrid::kMaxCells) +
                          " cells (rows times the longest row)");
            // Called for its report, not its answer: with the room used up, asking for one more
            // object passes the cap and says so, unless that was said before.
            if (made.stoppedShort)
                WithinCaps(st, 1, 0);
            for (const std::string& u : made.unknown)
                ctx.Error("symbol " + u + " is not in the legend");
            if (made.moreUnknown > 0)
                ctx.Error("and " + std::to_string(made.moreUnknown) +
                          " more cells whose symbol is not in the legend");
            ctx.field.clear();
        }
    }
    step("children", [&](const Json& v) {
        if (!v.is_array()) {
            ctx.Error("children are a list [ ... ]");
            return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) {
            ReadContext::Step s(ctx, i);
            // The result is not needed, since make has already linked the child to its parent. A
            // child that cannot be read does not keep its siblings from being read.
            ReadObject(st, v[i], object);
        }
    });
    ctx.objectPath = savedPath;
    return object;
}

// Must run after the whole file and its includes are read, so that an object may refer to one that
// comes later or stands in another part.
void ResolveDeferred(BuildState& st)
{
    for (auto& d : st.ctx.deferred) {
        GameObject* o = d.reference.empty() ? nullptr : Resolve(st, d.reference);
        // The place was noted when the reference was read. By now ctx has moved on, so errors are
        // pushed straight to the list and not through ctx.Error.
        LoadError e = d.where;
        if (!o) {
            e.message = "no object at \"" + d.reference + "\"" +
                        (st.templateRoot ? " (inside a template, paths start at its root)" : "");
            st.errors->push_back(e);
            continue;
        }
        std::string why;
        // The object exists but the field may still refuse it; assign then gives the reason in
        // why.
        if (!d.assign(o, &why)) {
            e.message = why;
            st.errors->push_back(e);
        }
    }
    st.ctx.deferred.clear();
}

// Points the state and its ReadContext at the same document, file and error list. The state keeps
// addresses of assets, layers, doc and errors, so these must outlive it; file is copied. make is
// left to the caller.
void Prepare(BuildState& st, AssetLibrary& assets, const std::vector<std::string>& layers,
             const JsonDocument& doc, const std::string& file, LoadErrors& errors)
{
    st.assets = &assets;
    st.layers = &layers;
    st.doc = &doc;
    st.file = file;
    st.errors = &errors;
    st.ctx.assets = &assets;
    st.ctx.errors = &errors;
    st.ctx.document = &doc;
    st.ctx.file = file;
    st.ctx.layerNames = &layers;
}

} // namespace

namespace {

// {"include": "scenes/parts/level1_enemies.json"} among a scene's objects reads that file's objects
// as roots of this scene, so several people can each keep a part of one level.
void ReadObjects(BuildState& st, const Json& objects);

void IncludeFile(BuildState& st, const Json& entry)
{
    ReadContext& ctx = st.ctx;
    ReadContext::Step step(ctx, "include");
    const Json& value = entry["include"];
    if (!value.is_string()) {
        ctx.Error("\"include\" is the path of a scene file in quotes");
        return;
    }
    if (entry.size() != 1) {
        ctx.Error("an include entry has only \"include\"");
        return;
    }
    std::string path = value.get<std::string>();
    // Compares path texts along the open chain, so it also catches a cycle through other files: a
    // part that includes a second part that includes the first.
    if (std::find(st.includeChain.begin(), st.includeChain.end(), path) != st.includeChain.end()) {
        ctx.Error("\"" + path + "\" includes itself");
        return;
    }
    // The chain also counts the scene file, hence > and not >=: with the scene and 16 parts open
    // its size is 17, and a further include is refused.
    if (st.includeChain.size() > kMaxIncludeDepth) {
        ctx.Error("\"" + path + "\": includes nest more than " + std::to_string(kMaxIncludeDepth) +
                  " files deep");
        return;
    }
    // A path that leads nowhere is the including entry's fault: say so there, with its line.
    std::string why;
    std::string full = st.assets->Resolve(path, &why);
    if (full.empty() || !Storage::FileExists(full)) {
        ctx.Error("\"" + path + "\": " + (full.empty() ? why : "missing file"));
        return;
    }
    auto doc = std::make_unique<JsonDocument>();
    LoadErrors local;
    if (!ReadJsonFile(full, path, *doc, local)) {
        for (LoadError& e : local)
            st.errors->push_back(e);
        return;
    }
    if (!doc->Root().is_object() || !doc->Root().contains("objects") || !doc->Root()["objects"].is_array()) {
        st.errors->push_back({path, 1, "", "", "an included scene file is {\"objects\": [ ... ]}"});
        return;
    }
    // Read it as its own file: errors name it and its lines.
    const JsonDocument* savedDoc = st.doc;
    // The pointer is saved with the "include" step still in it and restored before that step ends,
    // so the step undoes exactly what it added.
    std::string savedFile = ctx.file, savedPointer = ctx.pointer;
    st.doc = doc.get();
    ctx.document = doc.get();
    ctx.file = path;
    // Steps start afresh at the part's own list: its first object is looked up as "/objects/0",
    // wherever the include entry stands.
    ctx.pointer = "/objects";
    st.includeChain.push_back(path);
    ReadObjects(st, doc->Root()["objects"]);
    st.includeChain.pop_back();
    st.doc = savedDoc;
    ctx.document = savedDoc;
    ctx.file = savedFile;
    ctx.pointer = savedPointer;
    // Keeps the part's document alive until the state goes, which is after ResolveDeferred has
    // run.
    st.included.push_back(std::move(doc));
}

void ReadObjects(BuildState& st, const Json& objects)
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        ReadContext::Step item(st.ctx, i);
        if (objects[i].is_object() && objects[i].contains("include"))
            IncludeFile(st, objects[i]);
        else
            ReadObject(st, objects[i], nullptr);
    }
}

} // namespace

// Reads the scene and returns its roots, settings and lines even when some entries failed; the
// caller has to look at errors to judge it. Only a file without an "objects" list gives an empty
// result. No component checks run here.
SceneBuilder::Result SceneBuilder::BuildScene(Scene& scene, AssetLibrary& assets,
                                              const std::vector<std::string>& layers, const JsonDocument& doc,
                                              const std::string& file, LoadErrors& errors)
{
    BuildState st;
    Prepare(st, assets, layers, doc, file, errors);
    st.make = [&scene](const std::string& name, GameObject* parent) {
        return scene.NewUncreatedObject(name, parent);
    };
    Result result;
    // The list may already hold problems from other files; this marks where this file's begin.
    const std::size_t before = errors.size();
    const Json& root = doc.Root();
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
        errors.push_back({file, 1, "", "", "a scene file is {\"objects\": [ ... ]}"});
        return result;
    }
    for (auto& [key, value] : root.items()) {
        if (key != "objects" && key != "settings") {
            ReadContext::Step s(st.ctx, key);
            st.ctx.Error("unknown key \"" + key + "\" (a scene file has \"objects\" and \"settings\")");
        }
    }
    if (root.contains("settings")) {
        if (root["settings"].is_object())
            result.settings = root["settings"];
        else {
            ReadContext::Step s(st.ctx, "settings");
            st.ctx.Error("settings are an object { ... }");
        }
    }
    // Must come before reading, so that a part which includes the scene file itself is refused.
    st.includeChain.push_back(file);
    {
        ReadContext::Step s(st.ctx, "objects");
        ReadObjects(st, root["objects"]);
    }
    ResolveDeferred(st);
    CapProblems(errors, before, file, st.ctx.droppedProblems);
    result.roots = st.roots;
    result.lines = std::move(st.lines);
    return result;
}

// Fills tmpl and is true only when a root was made and the error list did not grow. On false, tmpl
// may still hold the objects read so far.
bool SceneBuilder::BuildTemplate(Template& tmpl, AssetLibrary& assets, const std::vector<std::string>& layers,
                                 const JsonDocument& doc, const std::string& file, LoadErrors& errors)
{
    auto& stack = TemplateStack();
    if (std::find(stack.begin(), stack.end(), file) != stack.end()) {
        errors.push_back({file, 1, "", "", "this template includes itself"});
        return false;
    }
    // From here on each way out must pass the pop_back at the end; a return in between would leave
    // the file on the stack, and its next reading would be refused as including itself.
    stack.push_back(file);
    BuildState st;
    Prepare(st, assets, layers, doc, file, errors);
    Template* owner = &tmpl;
    // No scene is involved: the template owns the objects in one flat list, and parents and
    // children are linked by plain pointers. These stay valid as the list grows because each
    // object has its own allocation.
    st.make = [owner](const std::string& name, GameObject* parent) {
        auto o = std::make_unique<GameObject>(name);
        GameObject* raw = o.get();
        if (parent) {
            raw->parent_ = parent;
            parent->children_.push_back(raw);
        }
        owner->objects.push_back(std::move(o));
        return raw;
    };
    std::size_t before = errors.size();
    // The root's own entry decides the paths: make it first so references can find it.
    const Json& root = doc.Root();
    tmpl.root = ReadObject(st, root, nullptr);
    // Includes what nested templates added, so whoever uses this template is charged for all of
    // it.
    tmpl.dataBytes = st.ctx.dataBytes;
    st.templateRoot = tmpl.root;
    if (tmpl.root) {
        ValidateContext vctx;
        vctx.errors = &errors;
        vctx.file = file;
        vctx.pathOf = [&st](const GameObject* o) { return RelativePath(o, st.templateRoot); };
        vctx.lineOf = [&st](const GameObject* o) {
            auto it = st.lines.find(o);
            // Zero stands for no known line, as for an object that came with a nested template.
            return it == st.lines.end() ? 0 : it->second;
        };
        // References are linked before the checks run, so that a check sees the fields as they
        // will be used.
        ResolveDeferred(st);
        RunComponentChecks({tmpl.root}, vctx);
    }
    CapProblems(errors, before, file, st.ctx.droppedProblems);
    stack.pop_back();
    return errors.size() == before && tmpl.root;
}

// Copies in two passes: first all objects and components, noting which copy belongs to which
// source, then the fields. A field may refer to an object further on in the tree, so copying
// fields during the first pass would meet sources whose copies do not exist yet.
GameObject* SceneBuilder::CloneTree(const GameObject& source, GameObject* parent, const MakeObject& make)
{
    CopyContext ctx;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<GameObject*(const GameObject&, GameObject*)> cloneNode = [&](const GameObject& src,
                                                                               GameObject* under) {
        GameObject* o = make(src.name_, under);
        // The tag goes through its setter, as the scene keeps an index of objects by tag.
        // persistent_ is not copied; it stays as make left it.
        o->SetTag(src.tag_);
        o->layer_ = src.layer_;
        o->activeSelf_ = src.activeSelf_;
        o->levelId_ = src.levelId_;
        o->localPosition_ = src.localPosition_;
        o->localRotation_ = src.localRotation_;
        o->localScale_ = src.localScale_;
        // The local transform was written directly, past the setters, so the world transform has
        // to be marked as out of date by hand.
        o->MarkWorldDirty();
        ctx.objects[&src] = o;
        for (const auto& sc : src.components_) {
            if (sc->IsDestroyed() || !sc->type_->createComponent)
                continue;
            std::unique_ptr<Component> c = sc->type_->createComponent();
            Component* raw = c.get();
            // Set before attaching, so that AttachComponent already finds the component switched
            // on or off like its source.
            raw->enabled_ = sc->enabled_;
            o->AttachComponent(std::move(c), sc->type_);
            ctx.components[sc.get()] = raw;
            pairs.emplace_back(sc.get(), raw);
        }
        for (const GameObject* child : src.children_)
            if (!child->removed_)
                cloneNode(*child, o);
        return o;
    };
    GameObject* root = cloneNode(source, parent);
    for (auto& [src, dst] : pairs)
        for (const FieldDesc& f : src->type_->fields)
            f.copy(dst->type_->Self(dst), src->type_->Self(src), ctx);
    return root;
}

// Writes the flags without telling the scene, so OnEnable or OnDisable do not follow. Use it only
// on objects not yet created; an empty optional leaves its flag alone.
void SceneBuilder::SetUncreatedFlags(GameObject& object, std::optional<bool> active,
                                     std::optional<bool> persistent)
{
    if (active)
        object.activeSelf_ = *active;
    if (persistent)
        object.persistent_ = *persistent;
}

// Visits inactive objects too, parents before children and siblings in order, which is also the
// order of the reports. ctx.object names the object under check and is cleared at the end, so no
// later report is tied to the last one.
void SceneBuilder::RunComponentChecks(const std::vector<GameObject*>& roots, ValidateContext& ctx)
{
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        ctx.object = o;
        for (const auto& c : o->Components())
            for (const auto& check : c->Type().validators)
                check(c->Type().Self(c.get()), ctx);
        for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it)
            stack.push_back(*it);
    }
    ctx.object = nullptr;
}

} // namespace fs
