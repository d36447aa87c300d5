/*
 * Turns an object graph into a byte stream: a header, one record after another from a first-in,
 * first-out queue, then an end marker. Writing an object's members either puts a value in place or
 * writes a reference and queues the target, so nested objects never recurse. Stream ids are handed
 * out at first mention, which lets a reference precede its object. Steps return false on failure,
 * and the first message is kept for Run to hand out.
 */
#include "engine/nrbf/StreamWriter.h"

#include "engine/nrbf/Primitives.h"
#include "engine/nrbf/Utf8.h"

#include <limits>

namespace fs::nrbf::detail {

StreamWriter::StreamWriter(const Graph& graph) : graph(graph) {}

std::optional<std::vector<std::uint8_t>> StreamWriter::Run(std::string* errorOut)
{
    auto failed = [&]() -> std::optional<std::vector<std::uint8_t>> {
        if (errorOut)
            *errorOut = error;
        return std::nullopt;
    };
    std::string why;
    // This has to come first: the steps below dereference what graph.Find returns without testing
    // it.
    if (!Check(graph, &why)) {
        error = why;
        return failed();
    }
    Record(RecordType::SerializedStreamHeader);
    // The root is the first to ask for an id, so it gets 1; a graph without a root writes 0 and
    // skips straight to MessageEnd.
    I32(graph.rootId != 0 ? IdOf(graph.rootId) : 0);
    I32(-1); // HeaderId: no remoting headers
    I32(1);  // MajorVersion
    I32(0);  // MinorVersion
    if (graph.rootId != 0)
        pending.push_back(graph.rootId);
    while (!pending.empty()) {
        ObjectId next = pending.front();
        pending.pop_front();
        // An object referenced twice before its turn is queued twice; the written test drops the
        // second entry.
        if (!written.contains(next) && !TopLevel(next))
            return failed();
    }
    Record(RecordType::MessageEnd);
    // A member is not moved from implicitly, so without std::move the whole buffer would be
    // copied. It leaves the writer spent: use one writer per Run.
    return std::move(out);
}

bool StreamWriter::Fail(std::string message)
{
    // The first message wins, since it is the one closest to the cause.
    if (error.empty())
        error = std::move(message);
    return false;
}

void StreamWriter::LittleEndian(std::size_t size, std::uint64_t bits)
{
    // Lowest byte first whatever the host's byte order: 258 in four bytes comes out as 02 01 00
    // 00.
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

bool StreamWriter::Text(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return Fail("a string of " + std::to_string(text.size()) + " bytes is too long for the format");
    if (!IsValidUtf8(text))
        return Fail("a name is not valid UTF-8");
    auto length = static_cast<std::uint32_t>(text.size());
    // The length goes out seven bits at a time, low group first, with the top bit set while more
    // follow: 300 becomes AC 02. The test sits at the end so that an empty string still writes its
    // single 0 byte.
    do {
        std::uint8_t low = length & 0x7F;
        length >>= 7;
        U8(length != 0 ? (low | 0x80) : low);
    } while (length != 0);
    out.insert(out.end(), text.begin(), text.end());
    return true;
}

ObjectId StreamWriter::IdOf(ObjectId graphId)
{
    // emplace leaves an existing entry alone, so the counter moves only when the object is
    // mentioned for the first time.
    auto [it, added] = streamIds.emplace(graphId, nextId);
    if (added)
        ++nextId;
    return it->second;
}

// Writes a BinaryLibrary record for each library the next record names that the stream has not
// named yet. Libraries take their ids from the same count as objects, as BinaryFormatter's do.
bool StreamWriter::Libraries(const std::vector<const TypeDesc*>& types, const ClassInfo* info)
{
    // Writes whole records, so callers must run this before the first byte of the record that
    // needs the library, never in the middle of it.
    auto need = [&](const std::string& name) {
        if (libraryIds.contains(name))
            return true;
        std::int32_t id = nextId++;
        libraryIds.emplace(name, id);
        Record(RecordType::BinaryLibrary);
        I32(id);
        return Text(name);
    };
    if (info && !info->isSystem && !need(info->libraryName))
        return false;
    for (const TypeDesc* desc : types) {
        if (desc->kind == BinaryType::Class && !need(desc->libraryName))
            return false;
    }
    return true;
}

// Writes what follows a kind byte: the primitive's code, a class name, or a class name with its
// library id. Other kinds carry nothing more.
bool StreamWriter::TypeInfo(const TypeDesc& desc)
{
    switch (desc.kind) {
    case BinaryType::Primitive:
    case BinaryType::PrimitiveArray:
        U8(static_cast<std::uint8_t>(desc.primitive));
        return true;
    case BinaryType::SystemClass:
        return Text(desc.className);
    case BinaryType::Class:
        if (!Text(desc.className))
            return false;
        // at() throws for an unknown name, so Libraries must have seen this type first.
        I32(libraryIds.at(desc.libraryName));
        return true;
    default:
        return true;
    }
}

bool StreamWriter::TopLevel(ObjectId graphId)
{
    const Object& object = *graph.Find(graphId); // Check() made sure every reference resolves
    if (const ClassObject* c = std::get_if<ClassObject>(&object))
        return ClassRecord(graphId, *c);
    if (const StringObject* s = std::get_if<StringObject>(&object))
        return StringRecord(graphId, *s);
    return ArrayRecord(graphId, std::get<ArrayObject>(object));
}

bool StreamWriter::ClassRecord(ObjectId graphId, const ClassObject& object)
{
    // Marked before the members are written, so that an object referring to itself gets a plain
    // reference and is not queued again.
    written.insert(graphId);
    // The object takes its id before Libraries runs: for a root class from a new library, the
    // object is 1 and the library 2.
    ObjectId id = IdOf(graphId);
    const ClassInfo& info = *object.info;

    // Metadata already written in full is referred to by a ClassWithId record.
    auto& sameName = writtenClasses[info.name];
    // Classes may share a name and still differ in members, so each name keeps a list. The pointer
    // test spares the full comparison when objects share one ClassInfo. Writing members cannot
    // disturb the list, because MemberValue only queues class objects.
    for (const auto& [earlier, earlierId] : sameName) {
        if (earlier == &info || *earlier == info) {
            Record(RecordType::ClassWithId);
            I32(id);
            // Names the object whose record spelled the metadata out. Objects written this way are
            // not added to the list, so later ones point at that first object too.
            I32(earlierId);
            for (std::size_t i = 0; i < object.values.size(); ++i) {
                if (!MemberValue(info.hasTypes ? &info.memberTypes[i] : nullptr, object.values[i]))
                    return false;
            }
            return true;
        }
    }

    std::vector<const TypeDesc*> types;
    for (const TypeDesc& desc : info.memberTypes)
        types.push_back(&desc);
    if (!Libraries(types, &info))
        return false;
    RecordType record =
        info.isSystem ? (info.hasTypes ? RecordType::SystemClassWithMembersAndTypes
                                       : RecordType::SystemClassWithMembers)
                      : (info.hasTypes ? RecordType::ClassWithMembersAndTypes : RecordType::ClassWithMembers);
    Record(record);
    I32(id);
    if (!Text(info.name))
        return false;
    I32(static_cast<std::int32_t>(info.memberNames.size()));
    for (const std::string& name : info.memberNames) {
        if (!Text(name))
            return false;
    }
    if (info.hasTypes) {
        // Two passes: the format wants all the kind bytes together, then the extra data of all the
        // members.
        for (const TypeDesc& desc : info.memberTypes)
            U8(static_cast<std::uint8_t>(desc.kind));
        for (const TypeDesc& desc : info.memberTypes) {
            if (!TypeInfo(desc))
                return false;
        }
    }
    if (!info.isSystem)
        I32(libraryIds.at(info.libraryName));
    // The entry is added only once the full metadata is out, since later records point back to it.
    sameName.emplace_back(&info, id);
    for (std::size_t i = 0; i < object.values.size(); ++i) {
        // Without declared types a null type is passed, which makes MemberValue tag each primitive
        // with its own type.
        if (!MemberValue(info.hasTypes ? &info.memberTypes[i] : nullptr, object.values[i]))
            return false;
    }
    return true;
}

bool StreamWriter::StringRecord(ObjectId graphId, const StringObject& object)
{
    written.insert(graphId);
    Record(RecordType::BinaryObjectString);
    I32(IdOf(graphId));
    // Utf16ToUtf8 replaces lone surrogates, so the UTF-8 test in Text passes here and only the
    // length can fail.
    return Text(Utf16ToUtf8(object.text));
}

bool StreamWriter::ArrayRecord(ObjectId graphId, const ArrayObject& array)
{
    written.insert(graphId);
    ObjectId id = IdOf(graphId);
    switch (array.record) {
    case ArrayRecord::SingleObject:
        Record(RecordType::ArraySingleObject);
        I32(id);
        I32(array.lengths[0]);
        break;
    case ArrayRecord::SingleString:
        Record(RecordType::ArraySingleString);
        I32(id);
        I32(array.lengths[0]);
        break;
    case ArrayRecord::SinglePrimitive:
        Record(RecordType::ArraySinglePrimitive);
        I32(id);
        I32(array.lengths[0]);
        U8(static_cast<std::uint8_t>(array.elementType.primitive));
        break;
    case ArrayRecord::Binary:
        // Only this form spells out an element type that may name a library, and the library's
        // record must come before the array's.
        if (!Libraries({&array.elementType}, nullptr))
            return false;
        Record(RecordType::BinaryArray);
        I32(id);
        U8(static_cast<std::uint8_t>(array.shape));
        I32(static_cast<std::int32_t>(array.lengths.size()));
        for (std::int32_t length : array.lengths)
            I32(length);
        for (std::int32_t bound : array.lowerBounds)
            I32(bound);
        U8(static_cast<std::uint8_t>(array.elementType.kind));
        if (!TypeInfo(array.elementType))
            return false;
        break;
    }
    return Elements(array.elementType, array.elements);
}

bool StreamWriter::Elements(const TypeDesc& type, const std::vector<Value>& elements)
{
    // The header has no increment; each pass moves i itself. For a value followed by three nulls,
    // the first pass writes the value, and the second writes one ObjectNullMultiple256 with count
    // 3 and moves i from 1 to 4.
    for (std::size_t i = 0; i < elements.size();) {
        std::size_t run = 0;
        while (i + run < elements.size() && std::holds_alternative<Null>(elements[i + run]))
            ++run;
        if (run == 0) {
            if (!MemberValue(&type, elements[i]))
                return false;
            ++i;
            continue;
        }
        if (run == 1) {
            Record(RecordType::ObjectNull);
        } else if (run < 256) {
            Record(RecordType::ObjectNullMultiple256);
            U8(static_cast<std::uint8_t>(run));
        } else {
            Record(RecordType::ObjectNullMultiple);
            I32(static_cast<std::int32_t>(run));
        }
        i += run;
    }
    return true;
}

bool StreamWriter::MemberValue(const TypeDesc* type, const Value& value)
{
    if (std::holds_alternative<Null>(value)) {
        Record(RecordType::ObjectNull);
        return true;
    }
    if (const Primitive* p = std::get_if<Primitive>(&value)) {
        // A declared primitive is written bare, as its type is already known. Anywhere else the
        // value needs a record and a type code in front to be readable.
        if (!type || type->kind != BinaryType::Primitive) {
            Record(RecordType::MemberPrimitiveTyped);
            U8(static_cast<std::uint8_t>(p->type));
        }
        return PrimitiveValue(*p);
    }
    ObjectId graphId = std::get<Reference>(value).id;
    const Object& target = *graph.Find(graphId);
    if (const StringObject* s = std::get_if<StringObject>(&target); s && !written.contains(graphId))
        return StringRecord(graphId, *s); // a string goes in place where it is first used
    Record(RecordType::MemberReference);
    // The target may not be written yet; IdOf fixes its id now, and the target's own record later
    // gets the same one.
    I32(IdOf(graphId));
    if (!written.contains(graphId))
        pending.push_back(graphId);
    return true;
}

bool StreamWriter::PrimitiveValue(const Primitive& value)
{
    if (value.type == PrimitiveType::Decimal)
        return Text(value.decimal);
    // A char is written as its UTF-8 bytes with no length in front: 0xE9 becomes C3 A9.
    if (value.type == PrimitiveType::Char) {
        std::string utf8;
        AppendUtf8(utf8, static_cast<char32_t>(value.bits));
        out.insert(out.end(), utf8.begin(), utf8.end());
        return true;
    }
    LittleEndian(FixedSize(value.type), value.bits);
    return true;
}

} // namespace fs::nrbf::detail
