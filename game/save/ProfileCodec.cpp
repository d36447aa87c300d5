/*
 * Converts the key and value records to and from a graph of numbered objects, which the nrbf
 * module writes as bytes or reads from them. Encode builds the graph from the root down: data
 * object, list, array, then a record object and two strings for each item. Decode walks the same
 * chain and checks class, member and type at each link before following it. Both directions share
 * the name constants below, so a change to one alters what is written and what is accepted.
 */
#include "game/save/ProfileCodec.h"

#include "engine/nrbf/Nrbf.h"

#include <cassert>

namespace fs {

namespace {

constexpr const char* kDataClass = "TinyData";
constexpr const char* kRecordClass = "TinySaveData";
// Left open after the brackets: ListClassName appends the record class and library, while
// DecodeGraph uses it to find where the type argument starts.
constexpr const char* kListPrefix = "System.Collections.Generic.List`1[[";
constexpr const char* kKeyMember = "<Key>k__BackingField";
constexpr const char* kValueMember = "<Value>k__BackingField";

std::string ListClassName()
{
    return std::string(kListPrefix) + kRecordClass + ", " + ProfileCodec::kLibraryName + "]]";
}

// A class named `name` in any namespace: "TinyData" or "Some.Namespace.TinyData".
bool IsNamed(std::string_view fullName, std::string_view name)
{
    if (fullName == name)
        return true;
    // The character before the match must be a dot, so "MyTinyData" is not taken for "TinyData".
    // The size test comes first and keeps that index from wrapping.
    return fullName.size() > name.size() && fullName.ends_with(name) &&
           fullName[fullName.size() - name.size() - 1] == '.';
}

// The list's capacity grows as .NET's List<T> grows: 4, then doubling.
std::int32_t Capacity(std::size_t count)
{
    if (count == 0)
        return 0;
    // Five records, for example, get 8 slots.
    std::size_t capacity = 4;
    while (capacity < count)
        capacity *= 2;
    return static_cast<std::int32_t>(capacity);
}

// Returns false in each case, so a check can report and leave in one statement; a null `error`
// just drops the message.
bool Fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

// Copies the text out, so two members that refer to one shared string object each get their own.
// `index` serves only the error message.
bool ReadString(const nrbf::Graph& graph, const nrbf::ClassObject& record, const char* member,
                std::size_t index, std::u16string& out, std::string* error)
{
    const nrbf::Value* value = record.Member(member);
    if (!value)
        return Fail(error, "record " + std::to_string(index) + " has no member '" + member + "'");
    const nrbf::StringObject* text = graph.FollowAs<nrbf::StringObject>(*value);
    if (!text)
        return Fail(error, "record " + std::to_string(index) + "'s '" + member + "' is not a string");
    out = text->text;
    return true;
}

// Fills `data` while it checks, so after a failure it may hold the records read so far; Decode
// discards it then.
bool DecodeGraph(const nrbf::Graph& graph, TinyData& data, std::string* error)
{
    // Id 0 stands for a null root; `data` stays as the caller passed it, which from Decode is
    // empty.
    if (graph.rootId == 0)
        return true;
    const nrbf::ClassObject* root = graph.Get<nrbf::ClassObject>(graph.rootId);
    if (!root)
        return Fail(error, "the root object is not a class record");
    if (root->info->isSystem)
        return Fail(error,
                    "the root is the system class '" + root->info->name + "', not the game's " + kDataClass);
    if (!IsNamed(root->info->name, kDataClass))
        return Fail(error, "the root is of class '" + root->info->name + "', not " + kDataClass);
    const nrbf::Value* items = root->Member("items");
    if (!items)
        return Fail(error, "TinyData has no member 'items'");
    const nrbf::ClassObject* list = graph.FollowAs<nrbf::ClassObject>(*items);
    if (!list)
        return Fail(error, "TinyData's 'items' is not a list object");
    const std::string& listName = list->info->name;
    if (!list->info->isSystem || !listName.starts_with(kListPrefix))
        return Fail(error, "TinyData's 'items' is of class '" + listName + "', not a system generic list");
    std::string_view argument = std::string_view(listName).substr(std::string_view(kListPrefix).size());
    // Cuts "TinySaveData, Flatshot, Version=..." down to "TinySaveData": the library part is not
    // compared, which lets profiles naming another library load.
    argument = argument.substr(0, argument.find_first_of(",]"));
    if (!IsNamed(argument, kRecordClass))
        return Fail(error,
                    "TinyData's 'items' is a list of '" + std::string(argument) + "', not " + kRecordClass);

    const nrbf::Value* slots = list->Member("_items");
    const nrbf::Value* size = list->Member("_size");
    const nrbf::Value* version = list->Member("_version");
    if (!slots || !size || !version)
        return Fail(error, "the list lacks one of '_items', '_size', '_version'");
    const nrbf::ArrayObject* array = graph.FollowAs<nrbf::ArrayObject>(*slots);
    if (!array || array->lengths.size() != 1)
        return Fail(error, "the list's '_items' is not a one-dimensional array");
    for (std::int32_t bound : array->lowerBounds) {
        if (bound != 0)
            return Fail(error, "the list's '_items' does not start at index 0");
    }
    const nrbf::Primitive* sizeValue = std::get_if<nrbf::Primitive>(size);
    const nrbf::Primitive* versionValue = std::get_if<nrbf::Primitive>(version);
    // Both optionals are dereferenced further down, so an absent or differently typed value has to
    // be refused here.
    if (!sizeValue || !sizeValue->AsInt32() || !versionValue || !versionValue->AsInt32())
        return Fail(error, "the list's '_size' or '_version' is not an Int32");
    std::int32_t count = *sizeValue->AsInt32();
    // Must come before the reserve and the loop: it keeps a negative or oversized count from the
    // stream from turning into a huge allocation or a read past the array. The negative test goes
    // first because the cast would wrap.
    if (count < 0 || static_cast<std::size_t>(count) > array->elements.size())
        return Fail(error, "the list's '_size' " + std::to_string(count) + " is outside its capacity " +
                               std::to_string(array->elements.size()));

    data.items.clear();
    data.items.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const nrbf::ClassObject* record = graph.FollowAs<nrbf::ClassObject>(array->elements[i]);
        if (!record)
            return Fail(error,
                        "record " + std::to_string(i) + " of the list is missing or not a class record");
        if (record->info->isSystem || !IsNamed(record->info->name, kRecordClass))
            return Fail(error, "record " + std::to_string(i) + " is of class '" + record->info->name +
                                   "', not " + kRecordClass);
        TinySaveData item;
        if (!ReadString(graph, *record, kKeyMember, i, item.Key, error) ||
            !ReadString(graph, *record, kValueMember, i, item.Value, error))
            return false;
        data.items.push_back(std::move(item));
    }
    // The change counter is carried over as stored, and Encode writes it back from the same field.
    data.itemsVersion = *versionValue->AsInt32();
    return true;
}

} // namespace

std::vector<std::uint8_t> ProfileCodec::Encode(const TinyData& state)
{
    using namespace nrbf;
    Graph graph;
    ObjectId nextId = 1;
    // Ids start at 1 because DecodeGraph reads a root id of 0 as null. Root, list and array take
    // 1, 2 and 3; the first record takes 4 with its strings at 5 and 6, the second 7, 8 and 9.
    const ObjectId rootId = nextId++, listId = nextId++, arrayId = nextId++;
    graph.rootId = rootId;

    auto dataInfo = std::make_shared<ClassInfo>();
    dataInfo->name = kDataClass;
    dataInfo->libraryName = kLibraryName;
    dataInfo->memberNames = {"items"};
    dataInfo->memberTypes = {SystemClassDesc(ListClassName())};
    // The reference names the list's id before the list is in the graph; ids are fixed up front so
    // that objects can be added in any order.
    graph.objects.emplace(rootId, ClassObject{dataInfo, {Reference{listId}}});

    auto listInfo = std::make_shared<ClassInfo>();
    listInfo->name = ListClassName();
    listInfo->isSystem = true;
    listInfo->memberNames = {"_items", "_size", "_version"};
    listInfo->memberTypes = {ClassDesc(std::string(kRecordClass) + "[]", kLibraryName),
                             PrimitiveDesc(PrimitiveType::Int32), PrimitiveDesc(PrimitiveType::Int32)};
    // "_size" is the number of records, not of slots: with three records it is 3 while the array
    // has 4.
    graph.objects.emplace(
        listId,
        ClassObject{listInfo,
                    {Reference{arrayId}, Primitive::Int32(static_cast<std::int32_t>(state.items.size())),
                     Primitive::Int32(state.itemsVersion)}});

    // One class description is shared by all the record objects.
    auto recordInfo = std::make_shared<ClassInfo>();
    recordInfo->name = kRecordClass;
    recordInfo->libraryName = kLibraryName;
    recordInfo->memberNames = {kKeyMember, kValueMember};
    recordInfo->memberTypes = {StringDesc(), StringDesc()};

    ArrayObject array;
    array.lengths = {Capacity(state.items.size())};
    array.elementType = ClassDesc(kRecordClass, kLibraryName);
    // Starts with every slot null; the loop fills the first ones and the spare capacity stays
    // null.
    array.elements.assign(static_cast<std::size_t>(array.lengths[0]), Null{});
    for (std::size_t i = 0; i < state.items.size(); ++i) {
        const TinySaveData& item = state.items[i];
        ObjectId recordId = nextId++, keyId = nextId++, valueId = nextId++;
        graph.objects.emplace(keyId, StringObject{item.Key});
        graph.objects.emplace(valueId, StringObject{item.Value});
        graph.objects.emplace(recordId, ClassObject{recordInfo, {Reference{keyId}, Reference{valueId}}});
        array.elements[i] = Reference{recordId};
    }
    // Added last because the move empties `array`: its slots must be filled by then.
    graph.objects.emplace(arrayId, std::move(array));

    std::string why;
    std::optional<std::vector<std::uint8_t>> bytes = Write(graph, &why);
    // Where asserts are compiled out, a failed write comes back as an empty vector.
    assert(bytes && "the profile graph is always well formed");
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

// Works in two stages, bytes to graph and graph to records, and the prefix of the message tells
// which one failed.
std::optional<TinyData> ProfileCodec::Decode(std::span<const std::uint8_t> bytes, std::string* error,
                                             std::size_t* trailing)
{
    std::string why;
    std::optional<nrbf::Graph> graph = nrbf::Read(bytes, &why, {}, trailing);
    if (!graph) {
        Fail(error, "not an MS-NRBF stream: " + why);
        return std::nullopt;
    }
    TinyData data;
    if (!DecodeGraph(*graph, data, &why)) {
        Fail(error, "not a profile: " + why);
        return std::nullopt;
    }
    return data;
}

} // namespace fs
