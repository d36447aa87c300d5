/*
 * Gathers the clock, the active scene, class-wide fields and a record per object into one JSON
 * value. Class-wide and component fields both go through their descriptors' own writers, which
 * share one write context that decides how an object reference is spelled. The value is built
 * whole in memory and only then handed to Storage as text, so an old dump file stays in place
 * until the new one is complete.
 */
#include "engine/core/StateDump.h"

#include "engine/core/Engine.h"
#include "engine/core/Storage.h"
#include "engine/core/TypeRegistry.h"

namespace fs {

Json DumpState(Engine& engine)
{
    const Time& t = engine.GetTime();
    Json root = Json::object();
    root["frame"] = t.frameCount;
    root["time"] = {{"time", t.time},
                    {"deltaTime", t.deltaTime},
                    {"unscaledDeltaTime", t.unscaledDeltaTime},
                    {"fixedDeltaTime", t.fixedDeltaTime},
                    {"realtimeSinceStartup", t.realtimeSinceStartup},
                    {"fixedTickCount", t.fixedTickCount}};
    root["timeScale"] = t.timeScale;
    root["scene"] = {{"index", engine.ActiveSceneIndex()}, {"name", engine.ActiveSceneName()}};

    WriteContext ctx;
    ctx.pathOf = [](const GameObject* o) { return o->Path(); };

    Json classes = Json::object();
    for (auto& [name, info] : TypeRegistry::Global().All()) {
        if (info->statics.empty())
            continue;
        Json fields = Json::object();
        // A class-wide field belongs to no instance, so its writer gets null for the object;
        // indexing by name creates the entry it fills.
        for (const FieldDesc& f : info->statics)
            f.write(nullptr, fields[f.name], ctx);
        classes[name] = fields;
    }
    root["classes"] = classes;

    Json objects = Json::array();
    engine.GetScene().ForEachObject([&](GameObject& o) {
        Json jo = Json::object();
        jo["path"] = o.Path();
        jo["name"] = o.Name();
        jo["tag"] = o.Tag();
        jo["layer"] = o.Layer();
        jo["active"] = o.ActiveInHierarchy();
        jo["activeSelf"] = o.ActiveSelf();
        Vec3 p = o.Position();
        Quat q = o.Rotation();
        Vec3 lp = o.LocalPosition();
        jo["position"] = {p.x, p.y, p.z};
        jo["rotation"] = {q.x, q.y, q.z, q.w};
        jo["localPosition"] = {lp.x, lp.y, lp.z};
        Json comps = Json::array();
        for (const auto& c : o.Components()) {
            // A destroyed component can still be in the object's list; it gets no entry.
            if (c->IsDestroyed())
                continue;
            Json jc = Json::object();
            jc["type"] = c->Type().name;
            jc["enabled"] = c->Enabled();
            Json fields = Json::object();
            // The field writers take an untyped pointer, so Self first turns the Component pointer
            // into the address that this type's descriptors are called with.
            const void* self = c->Type().Self(static_cast<const Component*>(c.get()));
            for (const FieldDesc& f : c->Type().fields)
                f.write(self, fields[f.name], ctx);
            jc["fields"] = fields;
            comps.push_back(jc);
        }
        jo["components"] = comps;
        objects.push_back(jo);
    });
    root["objects"] = objects;
    return root;
}

bool WriteStateDump(Engine& engine, const std::string& path, std::string* error)
{
    return Storage::WriteFileAtomic(path, DumpState(engine).dump(1) + "\n", error);
}

} // namespace fs
