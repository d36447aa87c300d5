/*
 * Makes type descriptions and primitive values, looks things up in an object graph, and checks a
 * whole graph against the format's rules. Reading and writing bytes is handed to
 * detail::StreamReader and detail::StreamWriter. Check runs a GraphChecker over the objects:
 * classes go through their metadata and then their values, arrays through shape and element count
 * and then their elements, and both end in CheckValue, which looks references up in the graph. The
 * first fault stops the run, and each level puts its own context in front of the message on the
 * way out.
 */
#include "engine/nrbf/Nrbf.h"

#include "engine/core/BitCast.h"
#include "engine/nrbf/Primitives.h"
#include "engine/nrbf/StreamReader.h"
#include "engine/nrbf/StreamWriter.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace fs::nrbf {

TypeDesc PrimitiveDesc(PrimitiveType type)
{
    TypeDesc desc;
    desc.kind = BinaryType::Primitive;
    desc.primitive = type;
    return desc;
}

TypeDesc StringDesc()
{
    TypeDesc desc;
    desc.kind = BinaryType::String;
    return desc;
}

// Relies on TypeDesc's default kind being Object.
TypeDesc ObjectDesc()
{
    return TypeDesc{};
}

TypeDesc SystemClassDesc(std::string className)
{
    TypeDesc desc;
    desc.kind = BinaryType::SystemClass;
    desc.className = std::move(className);
    return desc;
}

TypeDesc ClassDesc(std::string className, std::string libraryName)
{
    TypeDesc desc;
    desc.kind = BinaryType::Class;
    desc.className = std::move(className);
    desc.libraryName = std::move(libraryName);
    return desc;
}

Primitive Primitive::Boolean(bool value)
{
    return {PrimitiveType::Boolean, value ? 1u : 0u, {}};
}

// The cast through uint32 stops sign extension: -1 is stored as 0xFFFFFFFF, not as 64 set bits.
// Without it, AsInt32 would refuse negative values and equality with a zero-extended value would
// fail.
Primitive Primitive::Int32(std::int32_t value)
{
    return {PrimitiveType::Int32, static_cast<std::uint32_t>(value), {}};
}

Primitive Primitive::Int64(std::int64_t value)
{
    return {PrimitiveType::Int64, static_cast<std::uint64_t>(value), {}};
}

// Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000.
Primitive Primitive::Single(float value)
{
    return {PrimitiveType::Single, BitCast<std::uint32_t>(value), {}};
}

Primitive Primitive::Double(double value)
{
    return {PrimitiveType::Double, BitCast<std::uint64_t>(value), {}};
}

// Undoes Int32(): 0xFFFFFFFF comes back as -1. Bits above the low 32 cannot come from an Int32, so
// they give nullopt and are not cut off.
std::optional<std::int32_t> Primitive::AsInt32() const
{
    if (type != PrimitiveType::Int32 || bits > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// A linear search, bounded by both lists because an unchecked graph may hold fewer values than
// names. The pointer goes into `values` and lasts only until that vector changes.
const Value* ClassObject::Member(std::string_view name) const
{
    if (!info)
        return nullptr;
    for (std::size_t i = 0; i < info->memberNames.size() && i < values.size(); ++i) {
        if (info->memberNames[i] == name)
            return &values[i];
    }
    return nullptr;
}

// The pointer goes into a map node, so it survives adding other objects but not removing this one.
const Object* Graph::Find(ObjectId id) const
{
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

const Object* Graph::Follow(const Value& value) const
{
    const Reference* ref = std::get_if<Reference>(&value);
    return ref ? Find(ref->id) : nullptr;
}

namespace {

// Checks a graph for what the format requires of it, whoever built it.
class GraphChecker
{
public:
    // Keeps a reference: the graph must outlive the checker and stay unchanged while it runs.
    explicit GraphChecker(const Graph& graph) : graph(graph) {}

    // A root id of 0 is a null root and passes. Objects are visited in id order, including those
    // the root does not reach; strings have nothing to check here. The parts join into one line,
    // such as "object 7 (array) has a negative length".
    bool Run(std::string* error)
    {
        if (graph.rootId != 0 && !graph.Find(graph.rootId))
            return Fail(error, "the root, object " + std::to_string(graph.rootId) + ", is not defined");
        for (const auto& [id, object] : graph.objects) {
            std::string why;
            if (const ClassObject* c = std::get_if<ClassObject>(&object))
                why = CheckClass(*c);
            else if (const ArrayObject* a = std::get_if<ArrayObject>(&object))
                why = CheckArray(*a);
            if (!why.empty())
                return Fail(error, "object " + std::to_string(id) + why);
        }
        return true;
    }

private:
    // Returns false whatever happens, so callers can report and leave in one statement; a null
    // `error` drops the message.
    static bool Fail(std::string* error, std::string message)
    {
        if (error)
            *error = std::move(message);
        return false;
    }

    // An enum can hold any byte cast to it, so the codes are tested. The primitive code counts
    // only for the two kinds that use it and is ignored for the rest.
    static std::string CheckTypeDesc(const TypeDesc& desc)
    {
        if (!detail::IsBinaryTypeCode(static_cast<std::uint8_t>(desc.kind)))
            return "binary type code " + std::to_string(static_cast<int>(desc.kind)) +
                   " is not one of the format's";
        if ((desc.kind == BinaryType::Primitive || desc.kind == BinaryType::PrimitiveArray) &&
            !detail::IsPrimitiveCode(static_cast<std::uint8_t>(desc.primitive)))
            return "primitive type code " + std::to_string(static_cast<int>(desc.primitive)) +
                   " is not one of the format's";
        return {};
    }

    // Metadata is shared, so it is remembered by address once it passes: a thousand objects of one
    // class cost one full check. Failures are not remembered, since the first one ends the run.
    std::string CheckInfo(const ClassInfo& info)
    {
        if (checkedInfos.contains(&info))
            return {};
        if (info.isSystem && !info.libraryName.empty())
            return "system class '" + info.name + "' names a library";
        // With types there must be exactly one per member; without them the list must be empty.
        if (info.hasTypes ? info.memberTypes.size() != info.memberNames.size() : !info.memberTypes.empty())
            return "class '" + info.name + "' has " + std::to_string(info.memberNames.size()) +
                   " members but " + std::to_string(info.memberTypes.size()) + " member types";
        // Sorts views, not the names themselves, so member order is untouched. Sorting puts equal
        // names side by side, where adjacent_find sees them.
        std::vector<std::string_view> names(info.memberNames.begin(), info.memberNames.end());
        std::sort(names.begin(), names.end());
        auto twice = std::adjacent_find(names.begin(), names.end());
        if (twice != names.end())
            return "class '" + info.name + "' names member '" + std::string(*twice) + "' twice";
        for (const TypeDesc& desc : info.memberTypes) {
            std::string why = CheckTypeDesc(desc);
            if (!why.empty())
                return "class '" + info.name + "': " + why;
        }
        checkedInfos.insert(&info);
        return {};
    }

    std::string CheckClass(const ClassObject& object)
    {
        if (!object.info)
            return " has no class metadata";
        const ClassInfo& info = *object.info;
        std::string why = CheckInfo(info);
        if (!why.empty())
            return ": " + why;
        // Must hold before the loop below, which uses one index for values, names and types;
        // CheckInfo has already matched names with types.
        if (object.values.size() != info.memberNames.size())
            return " (class '" + info.name + "') has " + std::to_string(object.values.size()) +
                   " values for " + std::to_string(info.memberNames.size()) + " members";
        for (std::size_t i = 0; i < object.values.size(); ++i) {
            // A class without member types passes null, and CheckValue then treats the member as
            // Object.
            why = CheckValue(info.hasTypes ? &info.memberTypes[i] : nullptr, object.values[i]);
            if (!why.empty())
                return " (class '" + info.name + "'), member '" + info.memberNames[i] + "': " + why;
        }
        return {};
    }

    std::string CheckArray(const ArrayObject& array)
    {
        std::size_t rank = array.lengths.size();
        bool offset = array.shape == ArrayShape::SingleOffset || array.shape == ArrayShape::JaggedOffset ||
                      array.shape == ArrayShape::RectangularOffset;
        // 5 is RectangularOffset, the last shape; a larger number cast to the enum is refused
        // before the shape is relied on.
        if (static_cast<std::uint8_t>(array.shape) > 5)
            return " (array) has an unknown shape";
        // The three ArraySingle records have no room for a shape, lower bounds or a free element
        // type, so the fields must match what the record implies: SingleString, for example, needs
        // String elements.
        if (array.record != ArrayRecord::Binary) {
            BinaryType want = array.record == ArrayRecord::SingleObject   ? BinaryType::Object
                              : array.record == ArrayRecord::SingleString ? BinaryType::String
                                                                          : BinaryType::Primitive;
            if (array.shape != ArrayShape::Single || rank != 1 || !array.lowerBounds.empty() ||
                array.elementType.kind != want)
                return " (array): an ArraySingle record holds one zero-based dimension of its own element "
                       "type";
        }
        if (rank < 1 || rank > 32)
            return " (array) has rank " + std::to_string(rank) + "; 1 to 32 are allowed";
        bool oneDimension =
            array.shape != ArrayShape::Rectangular && array.shape != ArrayShape::RectangularOffset;
        if (oneDimension && rank != 1)
            return " (array): a single or jagged array has one dimension, not " + std::to_string(rank);
        // Offset shapes need one lower bound per dimension, and other shapes must have none.
        if (offset ? array.lowerBounds.size() != rank : !array.lowerBounds.empty())
            return " (array) has " + std::to_string(array.lowerBounds.size()) + " lower bounds for rank " +
                   std::to_string(rank);
        // The product saturates rather than overflows (and a zero length still makes it 0).
        std::uint64_t count = 1;
        for (std::int32_t length : array.lengths) {
            if (length < 0)
                return " (array) has a negative length";
            auto n = static_cast<std::uint64_t>(length);
            // Lengths 3 and 4 make 12. Three lengths of 2147483647 would pass 64 bits at the third
            // step, so the count sticks at UINT64_MAX; a later 0 still brings it to 0. The
            // division tests for overflow before multiplying, and n != 0 guards the division.
            count = (n != 0 && count > UINT64_MAX / n) ? UINT64_MAX : count * n;
        }
        if (count != array.elements.size())
            return " (array) has " + std::to_string(array.elements.size()) + " elements for lengths making " +
                   std::to_string(count);
        // Comes before the elements because CheckValue takes the kind and primitive code as valid.
        std::string why = CheckTypeDesc(array.elementType);
        if (!why.empty())
            return " (array): " + why;
        for (std::size_t i = 0; i < array.elements.size(); ++i) {
            why = CheckValue(&array.elementType, array.elements[i]);
            if (!why.empty())
                return " (array), element " + std::to_string(i) + ": " + why;
        }
        return {};
    }

    // `type` is null for the members of a class recorded without member types.
    std::string CheckValue(const TypeDesc* type, const Value& value) const
    {
        // A primitive slot takes exactly its declared type: an Int32 in an Int64 member is
        // refused, and so is a null.
        if (type && type->kind == BinaryType::Primitive) {
            const Primitive* p = std::get_if<Primitive>(&value);
            if (!p || p->type != type->primitive)
                return std::string("a member of type ") + detail::Name(type->primitive) +
                       " holds something else";
            return detail::CheckPrimitive(*p);
        }
        // From here the slot is not a declared primitive. Without a declared type it counts as
        // Object, the kind that accepts a null, a primitive or a reference to any object.
        BinaryType kind = type ? type->kind : BinaryType::Object;
        if (std::holds_alternative<Null>(value))
            return {};
        // A primitive can stand in an Object slot, where it carries its own type; in string, class
        // and array slots it is refused.
        if (const Primitive* p = std::get_if<Primitive>(&value)) {
            if (kind != BinaryType::Object)
                return std::string("a member of type ") + detail::Name(kind) + " holds a primitive";
            return detail::CheckPrimitive(*p);
        }
        // Null and Primitive have both returned by now, so the value must be a Reference and
        // std::get cannot throw.
        ObjectId id = std::get<Reference>(value).id;
        const Object* target = graph.Find(id);
        if (!target)
            return "refers to object " + std::to_string(id) + ", which the stream never defines";
        const ArrayObject* array = std::get_if<ArrayObject>(target);
        bool fits = true;
        switch (kind) {
        // Object accepts any target. Primitive has already returned above and is listed only to
        // complete the switch.
        case BinaryType::Object:
        case BinaryType::Primitive:
            break;
        case BinaryType::String:
            fits = std::holds_alternative<StringObject>(*target);
            break;
        // Only the kind of target is judged: a string is refused, while the declared class name is
        // not compared with the target's.
        case BinaryType::SystemClass:
        case BinaryType::Class:
            // A class-typed member may name an array type ("TinySaveData[]").
            fits = !std::holds_alternative<StringObject>(*target);
            break;
        // The three array kinds compare the target's element type, not its record or shape, so a
        // Binary array of strings fits a StringArray slot.
        case BinaryType::ObjectArray:
            fits = array && array->elementType.kind == BinaryType::Object;
            break;
        case BinaryType::StringArray:
            fits = array && array->elementType.kind == BinaryType::String;
            break;
        // This kind can only have come from `type`, so the pointer is not null here.
        case BinaryType::PrimitiveArray:
            fits = array && array->elementType.kind == BinaryType::Primitive &&
                   array->elementType.primitive == type->primitive;
            break;
        }
        if (!fits)
            return std::string("a member of type ") + detail::Name(kind) + " refers to object " +
                   std::to_string(id) + ", which is of another kind";
        return {};
    }

    const Graph& graph;
    // Addresses stay valid as keys because the graph's objects hold their metadata through the
    // whole run.
    std::unordered_set<const ClassInfo*> checkedInfos;
};

} // namespace

// Each call makes a new checker, so remembered metadata addresses never carry over to another
// graph or to one changed since.
bool Check(const Graph& graph, std::string* error)
{
    return GraphChecker(graph).Run(error);
}

std::optional<Graph> Read(std::span<const std::uint8_t> bytes, std::string* error, const ReadLimits& limits,
                          std::size_t* trailing)
{
    return detail::StreamReader(bytes, limits).Run(error, trailing);
}

std::optional<std::vector<std::uint8_t>> Write(const Graph& graph, std::string* error)
{
    return detail::StreamWriter(graph).Run(error);
}

} // namespace fs::nrbf
