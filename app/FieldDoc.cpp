/*
 * Builds the component reference from live objects rather than a written list. For each registered
 * type that can create a component, a throwaway sample is made and its fields are read through the
 * type's field table. Each value passes through Value for its text and then Cell for its table
 * form, and the type's methods follow in two lists.
 */
#include "FieldDoc.h"

#include "engine/core/Component.h"
#include "engine/core/Contexts.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/TypeRegistry.h"

#include <cstdio>

namespace fs::app {

namespace {

// Longer defaults (curves, long lists) are cut: the table is for finding a field.
constexpr std::size_t kLongestDefault = 72;

// Numbers as a level file would give them: floats to their float precision, not the double's.
std::string Value(const Json& v)
{
    // Widening a float exposes its rounding: 0.1f is about 0.1000000015 as a double, which %.7g
    // prints as 0.1 again. Arrays and objects call back here for each element, so nested numbers
    // come out the same way.
    if (v.is_number_float()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(v.get<double>())));
        return buf;
    }
    if (v.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < v.size(); ++i)
            out += (i ? ", " : "") + Value(v[i]);
        return out + "]";
    }
    if (v.is_object()) {
        std::string out = "{";
        bool first = true;
        for (auto& [k, item] : v.items()) {
            out += (first ? "" : ", ") + Json(k).dump() + ": " + Value(item);
            first = false;
        }
        return out + "}";
    }
    return v.dump();
}

std::string Cell(std::string text)
{
    // Cutting before escaping means an escaped pipe is never split: 80 bytes become the first 72
    // plus " ...". A bare pipe would end the table cell early.
    if (text.size() > kLongestDefault)
        text = text.substr(0, kLongestDefault) + " ...";
    std::string out;
    for (char c : text)
        out += c == '|' ? std::string("\\|") : std::string(1, c);
    return "`" + out + "`";
}

} // namespace

std::string FieldDocMarkdown()
{
    // The core types (Brush, MapGrid, ...) sign up as an engine is made.
    const Engine engine{EngineConfig{}};
    WriteContext ctx;
    ctx.pathOf = [](const GameObject*) { return std::string(); };
    std::string md;
    for (const auto& [name, info] : TypeRegistry::Global().All()) {
        if (!info->createComponent)
            continue;
        const std::unique_ptr<Component> sample = info->createComponent();
        // The fields are read through this address, so the sample must stay alive until the table
        // is written.
        const void* self = info->Self(static_cast<const Component*>(sample.get()));
        md += "### `" + name + "`\n\n";
        if (info->fields.empty()) {
            md += "No fields.\n";
        } else {
            md += "| field | default |\n|---|---|\n";
            for (const FieldDesc& f : info->fields)
                md += "| `" + f.name + "` | " + Cell(Value(FieldValue(f, self, ctx))) + " |\n";
        }
        std::string operations, messages;
        for (const MethodDesc& m : info->methods) {
            std::string& list = m.isMessage ? messages : operations;
            list += (list.empty() ? "`" : ", `") + m.name + "`";
        }
        if (!operations.empty())
            md += "\nOperations for event lists: " + operations + ".\n";
        if (!messages.empty())
            md += "\nNamed messages it answers: " + messages + ".\n";
        md += "\n";
    }
    return md;
}

} // namespace fs::app
