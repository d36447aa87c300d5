/*
 * Parses a serialized byte stream into a Graph in one forward pass. Run reads the header,
 * dispatches on the leading byte of each record until MessageEnd, then passes the finished graph
 * to Check. Class records read their members through MemberValue, which calls ClassRecord again
 * for nested objects, while arrays fill their slots through Elements. The methods share the cursor
 * pos, a running value count and the tables of libraries, class metadata and used ids, so a
 * library or class description must be read before a record can name it. The first failure sets
 * the error text, and false then travels back up to Run.
 */
#include "engine/nrbf/StreamReader.h"

#include "engine/nrbf/Primitives.h"
#include "engine/nrbf/Utf8.h"

#include <algorithm>

namespace fs::nrbf::detail {

namespace {

bool IsClassRecord(RecordType type)
{
    return type == RecordType::ClassWithId || type == RecordType::SystemClassWithMembers ||
           type == RecordType::ClassWithMembers || type == RecordType::SystemClassWithMembersAndTypes ||
           type == RecordType::ClassWithMembersAndTypes;
}

// Run sends these to ArrayRecord, while MemberValue refuses them, because a member or element
// holds an array by reference.
bool IsArrayRecord(RecordType type)
{
    return type == RecordType::BinaryArray || type == RecordType::ArraySinglePrimitive ||
           type == RecordType::ArraySingleObject || type == RecordType::ArraySingleString;
}

std::string Num(std::uint64_t n)
{
    return std::to_string(n);
}

} // namespace

StreamReader::StreamReader(std::span<const std::uint8_t> bytes, const ReadLimits& limits)
    : bytes(bytes), limits(limits)
{}

// Call this once per reader: the cursor, tables and error are not reset, and a successful run
// moves the graph out.
std::optional<Graph> StreamReader::Run(std::string* errorOut, std::size_t* trailing)
{
    auto failed = [&]() -> std::optional<Graph> {
        if (errorOut)
            *errorOut = error;
        return std::nullopt;
    };
    if (!Header())
        return failed();
    // MessageEnd is the one way out that leads to success. A stream that merely runs out of bytes
    // fails in U8.
    for (;;) {
        std::size_t start = pos;
        std::uint8_t code;
        if (!U8(code))
            return failed();
        RecordType type = static_cast<RecordType>(code);
        ObjectId id;
        if (type == RecordType::MessageEnd)
            break;
        bool ok;
        if (type == RecordType::BinaryLibrary) {
            ok = Library();
        } else if (IsClassRecord(type)) {
            ok = ClassRecord(type, 0, id);
        } else if (type == RecordType::BinaryObjectString) {
            ok = StringRecord(id);
        } else if (IsArrayRecord(type)) {
            ok = ArrayRecord(type);
        } else if (type == RecordType::ObjectNull && graph.rootId == 0) {
            // With a nonzero root id in the header, an ObjectNull does not get here and is refused
            // further down.
            ok = true; // a null root
        } else if (type == RecordType::MethodCall || type == RecordType::MethodReturn) {
            ok = Fail("remoting method records are not supported", start);
        } else if (type == RecordType::SerializedStreamHeader) {
            ok = Fail("a second SerializationHeaderRecord", start);
        } else if (code <= 22) {
            // A MemberReference, for example, ends up here: it is a value and needs a member or an
            // element to fill.
            ok = Fail("record type " + Num(code) + " cannot stand between objects", start);
        } else {
            ok = Fail("unknown record type " + Num(code), start);
        }
        if (!ok)
            return failed();
    }
    // Bytes after MessageEnd are reported, not refused. The count is set before Check, so it is
    // filled in even if the graph is then rejected.
    if (trailing)
        *trailing = Remaining();
    std::string why;
    // Check has to wait until all records are in, because a member may refer to an object that
    // comes later. Its message has no byte position, so it is stored directly and not through
    // Fail.
    if (!Check(graph, &why)) {
        error = "stream: " + why;
        return failed();
    }
    // graph is a member, so returning it without the move would copy every object.
    return std::move(graph);
}

// Keeps the first message, which lies closest to the cause, and returns false so that callers can
// report and leave in one statement.
bool StreamReader::Fail(std::string message, std::size_t at)
{
    if (error.empty())
        error = "byte " + Num(at) + ": " + message;
    return false;
}

bool StreamReader::U8(std::uint8_t& value)
{
    if (Remaining() < 1)
        return Fail("the stream ends early");
    value = bytes[pos++];
    return true;
}

// Puts the lowest byte first: 34 12 becomes 0x1234. The size must not exceed 8, or the shift would
// pass the width of bits. All bytes are checked for before any is taken, so a failure leaves pos
// and bits as they were.
bool StreamReader::LittleEndian(std::size_t size, std::uint64_t& bits)
{
    if (Remaining() < size)
        return Fail("the stream ends early");
    bits = 0;
    for (std::size_t i = 0; i < size; ++i)
        bits |= static_cast<std::uint64_t>(bytes[pos + i]) << (8 * i);
    pos += size;
    return true;
}

bool StreamReader::I32(std::int32_t& value)
{
    std::uint64_t bits = 0;
    if (!LittleEndian(4, bits))
        return false;
    // Narrowing to 32 bits first turns the top bit into the sign: FF FF FF FF gives -1.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    return true;
}

// The LengthPrefixedString length: 7 bits a byte, high bit "more follows", at most 5 bytes and
// at most 2^31 - 1.
bool StreamReader::Length(std::uint32_t& length)
{
    std::size_t start = pos;
    length = 0;
    for (int k = 0; k < 5; ++k) {
        std::uint8_t b;
        if (!U8(b))
            return false;
        // Four bytes have already supplied 28 bits, so the fifth may add three to reach 31. The
        // mask covers the "more follows" bit too, so the loop cannot end with a continuation still
        // pending.
        if (k == 4 && (b & 0xF8) != 0)
            return Fail("string length prefix is longer than 5 bytes or past 2^31 - 1", start);
        // The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
        length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * k);
        if ((b & 0x80) == 0)
            break;
    }
    // Text and StringRecord build a view over this many bytes without a test of their own, so the
    // bound must hold here.
    if (length > Remaining())
        return Fail("string length " + Num(length) + " runs past the end of the stream (" + Num(Remaining()) +
                        " bytes left)",
                    start);
    return true;
}

bool StreamReader::Text(std::string& text)
{
    std::uint32_t length;
    if (!Length(length))
        return false;
    std::string_view view(reinterpret_cast<const char*>(bytes.data() + pos), length);
    if (!IsValidUtf8(view))
        return Fail("string is not valid UTF-8");
    text.assign(view);
    pos += length;
    return true;
}

bool StreamReader::Header()
{
    std::uint8_t code;
    if (!U8(code))
        return false;
    if (code != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
        return Fail("the stream does not start with a SerializationHeaderRecord", 0);
    std::int32_t rootId, headerId, major, minor;
    // The || operators run left to right and stop at the first failure, which keeps the reads in
    // wire order.
    if (!I32(rootId) || !I32(headerId) || !I32(major) || !I32(minor))
        return false;
    // Position 9 is where the major version starts, after one code byte and two 4-byte ids.
    // headerId is read just to step over it.
    if (major != 1 || minor != 0)
        return Fail(
            "format version " + std::to_string(major) + "." + std::to_string(minor) + "; only 1.0 exists", 9);
    graph.rootId = rootId;
    return true;
}

bool StreamReader::Library()
{
    // The caller has already consumed the record code, so the record starts one byte back. The
    // class, string and array readers rely on the same convention.
    std::size_t start = pos - 1;
    std::int32_t id;
    std::string name;
    if (!I32(id) || !Text(name))
        return false;
    if (!libraries.emplace(id, std::move(name)).second)
        return Fail("library id " + std::to_string(id) + " defined twice", start);
    // A library adds no object to the graph but still uses up the limit, so a stream made of
    // library records stays bounded too.
    return CountValues(1);
}

// Library records may stand in front of any value that is itself a record, even between two
// members of a class. Running out of bytes is not an error here, since the caller's next read
// reports it.
bool StreamReader::SkipLibraries()
{
    while (Remaining() > 0 && bytes[pos] == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
        ++pos;
        if (!Library())
            return false;
    }
    return true;
}

bool StreamReader::LibraryRef(std::string& name)
{
    std::size_t start = pos;
    std::int32_t id;
    if (!I32(id))
        return false;
    auto it = libraries.find(id);
    if (it == libraries.end())
        return Fail("library id " + std::to_string(id) + " is not defined by an earlier BinaryLibrary record",
                    start);
    name = it->second;
    return true;
}

// Claims an id before the record's contents are read, so a nested object that reuses the id of the
// object around it is caught. Because of this, the later emplace calls on graph.objects need not
// check for duplicates. Negative ids pass: class records may have them, while strings and arrays
// test for a positive id themselves.
bool StreamReader::Reserve(ObjectId id, std::size_t at)
{
    if (id == 0)
        return Fail("object id 0", at);
    if (!definedIds.insert(id).second)
        return Fail("object id " + std::to_string(id) + " defined twice", at);
    return CountValues(1);
}

bool StreamReader::CountValues(std::uint64_t count)
{
    // Written as a subtraction because valueCount + count could wrap when ArrayRecord passes a
    // saturated count. Every accepted count leaves valueCount within the limit, so the difference
    // does not wrap. With a limit of 100 and 90 used, 10 more pass and 11 fail.
    if (count > limits.maxValues - valueCount)
        return Fail("the stream holds more than " + Num(limits.maxValues) + " values, the reader's limit");
    valueCount += static_cast<std::size_t>(count);
    return true;
}

// Reads one object and leaves its id in `id`, so that MemberValue can store a Reference to it.
// Nested objects are read in full on the way and enter graph.objects before the object that
// contains them.
bool StreamReader::ClassRecord(RecordType type, int depth, ObjectId& id)
{
    std::size_t start = pos - 1;
    // Nested objects recurse on the call stack, and this limit bounds that recursion. Run passes
    // 0, and each nested class adds 1.
    if (depth > limits.maxDepth)
        return Fail("class records nested more than " + std::to_string(limits.maxDepth) + " deep", start);
    std::shared_ptr<const ClassInfo> info;
    if (type == RecordType::ClassWithId) {
        std::int32_t metadataId;
        if (!I32(id) || !I32(metadataId))
            return false;
        // Only records with a full class description enter this table, so the id of another
        // ClassWithId object is not found here.
        auto it = metadata.find(metadataId);
        if (it == metadata.end())
            return Fail("ClassWithId refers to the metadata of object " + std::to_string(metadataId) +
                            ", which no earlier class record defines",
                        start);
        // The description is shared, not copied, so many objects of one class point to the same
        // ClassInfo. It must not change once it is in the table.
        info = it->second;
        if (!Reserve(id, start))
            return false;
    } else {
        auto made = std::make_shared<ClassInfo>();
        std::int32_t memberCount;
        if (!I32(id) || !Reserve(id, start) || !Text(made->name) || !I32(memberCount))
            return false;
        // Every member name takes at least one byte, which bounds what a count can ask for.
        if (memberCount < 0 || static_cast<std::uint32_t>(memberCount) > Remaining())
            return Fail("member count " + std::to_string(memberCount) + " does not fit the " +
                            Num(Remaining()) + " bytes left",
                        pos - 4);
        // Names are charged here and values again below. A class with 5 members therefore costs 1
        // + 5 + 5 = 11, and a later ClassWithId of the same class costs 1 + 5 = 6, besides what
        // its members add.
        if (!CountValues(static_cast<std::uint64_t>(memberCount)))
            return false;
        made->memberNames.resize(static_cast<std::size_t>(memberCount));
        for (std::string& name : made->memberNames) {
            if (!Text(name))
                return false;
        }
        // Sorting puts equal names side by side, so one pass finds a duplicate. Views are sorted
        // instead of the names themselves because the order of memberNames pairs each name with
        // its type and value.
        std::vector<std::string_view> sorted(made->memberNames.begin(), made->memberNames.end());
        std::sort(sorted.begin(), sorted.end());
        auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end())
            return Fail("class '" + made->name + "' names member '" + std::string(*twice) + "' twice", start);
        made->isSystem =
            type == RecordType::SystemClassWithMembers || type == RecordType::SystemClassWithMembersAndTypes;
        made->hasTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                         type == RecordType::ClassWithMembersAndTypes;
        // On the wire the member types come before the class's own library id, so these two steps
        // cannot be swapped.
        if (made->hasTypes && !MemberTypes(*made))
            return false;
        if (!made->isSystem && !LibraryRef(made->libraryName))
            return false;
        info = made;
        // Registered before any member value is read, so a nested object of the same class, such
        // as the next node of a list, can already name this one in a ClassWithId record.
        metadata.emplace(id, info);
    }

    std::size_t memberCount = info->memberNames.size();
    if (!CountValues(memberCount))
        return false;
    ClassObject object;
    object.info = info;
    // For ClassWithId the count comes from an earlier record and was not compared with the bytes
    // left now. Each value takes at least one byte, so the smaller number is enough.
    object.values.reserve(std::min(memberCount, Remaining()));
    for (std::size_t i = 0; i < memberCount; ++i) {
        Value value;
        // Without recorded types there is no description to pass, and each value must identify
        // itself by its record code.
        if (!MemberValue(info->hasTypes ? &info->memberTypes[i] : nullptr, depth, value))
            return false;
        object.values.push_back(std::move(value));
    }
    graph.objects.emplace(id, std::move(object));
    return true;
}

// Takes two passes because the stream holds all type codes first and the details afterwards. For
// an Int32, a String and a Class member, three codes come first, then the primitive code of Int32,
// then the class name and library id. The String adds nothing to the second part.
bool StreamReader::MemberTypes(ClassInfo& info)
{
    std::size_t count = info.memberNames.size();
    if (count > Remaining())
        return Fail("member types run past the end of the stream");
    info.memberTypes.resize(count);
    for (TypeDesc& desc : info.memberTypes) {
        std::uint8_t code;
        if (!U8(code))
            return false;
        if (!IsBinaryTypeCode(code))
            return Fail("binary type code " + Num(code) + " is not one of the format's", pos - 1);
        desc.kind = static_cast<BinaryType>(code);
    }
    for (TypeDesc& desc : info.memberTypes) {
        switch (desc.kind) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: {
            std::uint8_t code;
            if (!U8(code))
                return false;
            if (!IsPrimitiveCode(code))
                return Fail("primitive type code " + Num(code) + " is not one of the format's", pos - 1);
            desc.primitive = static_cast<PrimitiveType>(code);
            break;
        }
        case BinaryType::SystemClass:
            if (!Text(desc.className))
                return false;
            break;
        case BinaryType::Class:
            if (!Text(desc.className) || !LibraryRef(desc.libraryName))
                return false;
            break;
        // String, Object, ObjectArray and StringArray are complete with their code and have no
        // details to read.
        default:
            break;
        }
    }
    return true;
}

// Serves both a string standing between objects and one standing in place of a value. In the
// second case the caller keeps just a Reference to the id.
bool StreamReader::StringRecord(ObjectId& id)
{
    std::size_t start = pos - 1;
    if (!I32(id))
        return false;
    if (id <= 0)
        return Fail("string id " + std::to_string(id) + " is not positive", start);
    if (!Reserve(id, start))
        return false;
    // Reads the length itself instead of calling Text, so the bytes are decoded straight into the
    // object without a UTF-8 copy in between.
    std::uint32_t length;
    if (!Length(length))
        return false;
    StringObject object;
    std::string_view view(reinterpret_cast<const char*>(bytes.data() + pos), length);
    if (!DecodeUtf8Strict(view, &object.text))
        return Fail("string is not valid UTF-8");
    pos += length;
    graph.objects.emplace(id, std::move(object));
    return true;
}

// Brings the four kinds of array record to one form: lengths, an element type and a flat list of
// elements in stream order. Only Run calls it, so arrays are read between objects and not inside
// them.
bool StreamReader::ArrayRecord(RecordType type)
{
    std::size_t start = pos - 1;
    ObjectId id;
    if (!I32(id))
        return false;
    if (id <= 0)
        return Fail("array id " + std::to_string(id) + " is not positive", start);
    if (!Reserve(id, start))
        return false;

    ArrayObject array;
    if (type == RecordType::BinaryArray) {
        std::uint8_t shape;
        std::int32_t rank;
        if (!U8(shape) || !I32(rank))
            return false;
        // The rank has been read by now, so the shape byte lies 1 + 4 = 5 bytes back.
        if (shape > 5)
            return Fail("array shape " + Num(shape) + " is not one of the format's", pos - 5);
        array.shape = static_cast<ArrayShape>(shape);
        bool offset = array.shape == ArrayShape::SingleOffset || array.shape == ArrayShape::JaggedOffset ||
                      array.shape == ArrayShape::RectangularOffset;
        // A jagged array counts as one dimension, because its elements are arrays with lengths of
        // their own.
        bool oneDimension =
            array.shape != ArrayShape::Rectangular && array.shape != ArrayShape::RectangularOffset;
        if (rank < 1 || rank > 32 || (oneDimension && rank != 1))
            return Fail("array rank " + std::to_string(rank) + " does not fit its shape", pos - 4);
        array.lengths.resize(static_cast<std::size_t>(rank));
        for (std::int32_t& length : array.lengths) {
            if (!I32(length))
                return false;
            if (length < 0)
                return Fail("array length " + std::to_string(length) + " is negative", pos - 4);
        }
        // For the shapes without an offset the stream has no bounds, and lowerBounds stays empty.
        if (offset) {
            array.lowerBounds.resize(static_cast<std::size_t>(rank));
            for (std::int32_t& bound : array.lowerBounds) {
                if (!I32(bound))
                    return false;
            }
        }
        std::uint8_t code;
        if (!U8(code))
            return false;
        if (!IsBinaryTypeCode(code))
            return Fail("binary type code " + Num(code) + " is not one of the format's", pos - 1);
        array.elementType.kind = static_cast<BinaryType>(code);
        switch (array.elementType.kind) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            if (!U8(code))
                return false;
            if (!IsPrimitiveCode(code))
                return Fail("primitive type code " + Num(code) + " is not one of the format's", pos - 1);
            array.elementType.primitive = static_cast<PrimitiveType>(code);
            break;
        case BinaryType::SystemClass:
            if (!Text(array.elementType.className))
                return false;
            break;
        case BinaryType::Class:
            if (!Text(array.elementType.className) || !LibraryRef(array.elementType.libraryName))
                return false;
            break;
        default:
            break;
        }
    } else {
        std::int32_t length;
        if (!I32(length))
            return false;
        if (length < 0)
            return Fail("array length " + std::to_string(length) + " is negative", pos - 4);
        array.lengths = {length};
        if (type == RecordType::ArraySinglePrimitive) {
            std::uint8_t code;
            if (!U8(code))
                return false;
            if (!IsPrimitiveCode(code))
                return Fail("primitive type code " + Num(code) + " is not one of the format's", pos - 1);
            array.record = ArrayRecord::SinglePrimitive;
            array.elementType = PrimitiveDesc(static_cast<PrimitiveType>(code));
        } else if (type == RecordType::ArraySingleString) {
            array.record = ArrayRecord::SingleString;
            array.elementType = StringDesc();
        } else {
            array.record = ArrayRecord::SingleObject;
            array.elementType = ObjectDesc();
        }
    }

    // The product saturates rather than overflows (and a zero length still makes it 0).
    std::uint64_t count = 1;
    // For four lengths of 65536, count reaches 2^48 after three. UINT64_MAX / 65536 is 2^48 - 1,
    // which is smaller, so the fourth step saturates. Testing n != 0 first also avoids a division
    // by zero.
    for (std::int32_t length : array.lengths) {
        auto n = static_cast<std::uint64_t>(length);
        count = (n != 0 && count > UINT64_MAX / n) ? UINT64_MAX : count * n;
    }
    // The count must pass the limit before Elements runs, because Elements reserves memory and
    // expands runs of nulls on the strength of it.
    if (!CountValues(count) || !Elements(array.elementType, count, array.elements))
        return false;
    graph.objects.emplace(id, std::move(array));
    return true;
}

// Primitive elements lie packed together without record codes. Elements of other types are
// records, where one null record can fill many slots at once.
bool StreamReader::Elements(const TypeDesc& type, std::uint64_t count, std::vector<Value>& elements)
{
    if (type.kind == BinaryType::Primitive) {
        // Char and Decimal have no fixed size but take at least one byte each, so 1 is a sound
        // lower bound and keeps the divisor from being 0. Ten Int32 elements with 39 bytes left
        // are refused, since 39 / 4 is 9. Dividing avoids the overflow that count * size could
        // have.
        std::size_t size = std::max<std::size_t>(FixedSize(type.primitive), 1);
        if (count > Remaining() / size)
            return Fail(Num(count) + " " + Name(type.primitive) + " elements need more than the " +
                        Num(Remaining()) + " bytes left");
        elements.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            Primitive value;
            if (!PrimitiveValue(type.primitive, value))
                return false;
            elements.push_back(std::move(value));
        }
        return true;
    }
    // Runs of nulls let few bytes stand for many elements, so reserve only what the bytes bound.
    elements.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, Remaining())));
    while (elements.size() < count) {
        if (!SkipLibraries())
            return false;
        std::size_t start = pos;
        std::uint8_t code;
        if (Remaining() > 0 && (bytes[pos] == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256) ||
                                bytes[pos] == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple))) {
            // Cannot fail, since the condition above has seen a byte at pos, so the result is
            // ignored.
            U8(code);
            std::uint64_t run;
            if (code == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256)) {
                std::uint8_t n;
                if (!U8(n))
                    return false;
                run = n;
            } else {
                std::int32_t n;
                if (!I32(n))
                    return false;
                if (n < 1)
                    return Fail("ObjectNullMultiple count " + std::to_string(n) + " is not positive", start);
                run = static_cast<std::uint64_t>(n);
            }
            // With 5 elements declared and 3 present, a run of 3 is refused because 2 are left.
            // The list must never outgrow count, since the value limit was charged for exactly
            // that many.
            std::uint64_t left = count - elements.size();
            if (run > left)
                return Fail("a run of " + Num(run) + " nulls passes the end of the array (" + Num(left) +
                                " left)",
                            start);
            elements.insert(elements.end(), static_cast<std::size_t>(run), Value{Null{}});
            continue;
        }
        Value value;
        // Arrays are read from Run, not from inside a class, so class nesting starts again from 0
        // for each element.
        if (!MemberValue(&type, 0, value))
            return false;
        elements.push_back(std::move(value));
    }
    return true;
}

// One member's or element's value. `type` is null for a class recorded without member types.
bool StreamReader::MemberValue(const TypeDesc* type, int depth, Value& value)
{
    // A primitive of declared type has no record code in front of it. This must come before
    // SkipLibraries, which could otherwise mistake the first data byte for a library record.
    if (type && type->kind == BinaryType::Primitive) {
        Primitive p;
        if (!PrimitiveValue(type->primitive, p))
            return false;
        value = std::move(p);
        return true;
    }
    if (!SkipLibraries())
        return false;
    std::size_t start = pos;
    std::uint8_t code;
    if (!U8(code))
        return false;
    RecordType record = static_cast<RecordType>(code);
    ObjectId id;
    switch (record) {
    case RecordType::MemberPrimitiveTyped: {
        // A value that states its own type fits an Object slot or a member without a recorded
        // type. Slots declared Primitive were dealt with above.
        if (type && type->kind != BinaryType::Object)
            return Fail(std::string("a MemberPrimitiveTyped record cannot stand for a value of type ") +
                            Name(type->kind),
                        start);
        std::uint8_t primitiveCode;
        if (!U8(primitiveCode))
            return false;
        if (!IsPrimitiveCode(primitiveCode))
            return Fail("primitive type code " + Num(primitiveCode) + " is not one of the format's", pos - 1);
        Primitive p;
        if (!PrimitiveValue(static_cast<PrimitiveType>(primitiveCode), p))
            return false;
        value = std::move(p);
        return true;
    }
    case RecordType::MemberReference:
        if (!I32(id))
            return false;
        if (id <= 0)
            return Fail("MemberReference to id " + std::to_string(id) + ", which is not positive", start);
        // The target may come later in the stream, so the id is stored without looking it up.
        value = Reference{id};
        return true;
    case RecordType::BinaryObjectString:
        if (!StringRecord(id))
            return false;
        // The string becomes an object of its own, so later MemberReference records can share it
        // by id.
        value = Reference{id};
        return true;
    case RecordType::ObjectNull:
        value = Null{};
        return true;
    case RecordType::ObjectNullMultiple:
    case RecordType::ObjectNullMultiple256:
        // This method yields exactly one value. Elements handles runs itself before it calls here,
        // so a run that arrives is in the wrong place.
        return Fail("a run of nulls can only fill array elements", start);
    default:
        break;
    }
    if (IsClassRecord(record)) {
        if (!ClassRecord(record, depth + 1, id))
            return false;
        value = Reference{id};
        return true;
    }
    if (IsArrayRecord(record))
        return Fail("an array record cannot stand in place of a value (arrays are referenced)", start);
    return Fail("record type " + Num(code) + " cannot stand for a value", start);
}

// Expects a type code that has passed IsPrimitiveCode. Bits and text are both cleared first, so a
// reused value cannot keep data from another type, and a finished one has Decimal text or bits but
// not both, as CheckPrimitive demands.
bool StreamReader::PrimitiveValue(PrimitiveType type, Primitive& value)
{
    std::size_t start = pos;
    value.type = type;
    value.bits = 0;
    value.decimal.clear();
    if (type == PrimitiveType::Decimal) {
        if (!Text(value.decimal))
            return false;
        if (!IsDecimalText(value.decimal))
            return Fail("Decimal text '" + value.decimal + "' is not a decimal number", start);
        return true;
    }
    if (type == PrimitiveType::Char) {
        // One UTF-16 code unit, written as its UTF-8 form: one to three bytes.
        std::uint8_t lead;
        if (!U8(lead))
            return false;
        // The lead byte alone gives the length. 80 to BF are continuation bytes, C0 and C1 could
        // only begin overlong forms, and F0 upwards would need two UTF-16 units, so all of these
        // give 0.
        std::size_t size = lead < 0x80                      ? 1
                           : (lead >= 0xC2 && lead <= 0xDF) ? 2
                           : (lead >= 0xE0 && lead <= 0xEF) ? 3
                                                            : 0;
        // The lead byte is already consumed, so size - 1 more are needed. Testing for 0 first
        // keeps that subtraction from wrapping.
        if (size == 0 || Remaining() < size - 1)
            return Fail("Char is not one UTF-8 encoded UTF-16 code unit", start);
        std::u16string unit;
        std::string_view view(reinterpret_cast<const char*>(bytes.data() + start), size);
        // The decoder checks the continuation bytes, which the lead byte says nothing about. E2 82
        // AC decodes to the single unit 0x20AC and passes.
        if (!DecodeUtf8Strict(view, &unit) || unit.size() != 1)
            return Fail("Char is not one UTF-8 encoded UTF-16 code unit", start);
        // Counted from start because U8 has already moved pos past the lead byte.
        pos = start + size;
        value.bits = unit[0];
        return true;
    }
    // Bits keep the raw pattern without sign extension: an Int16 of -1 is stored as 0xFFFF. Char
    // and Decimal, whose size is 0, have returned before this point.
    if (!LittleEndian(FixedSize(type), value.bits))
        return false;
    if (type == PrimitiveType::Boolean && value.bits > 1)
        return Fail("Boolean value " + Num(value.bits) + " is neither 0 nor 1", start);
    return true;
}

} // namespace fs::nrbf::detail
