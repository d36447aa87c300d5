#pragma once
/// MS-NRBF streams (".NET Remoting: Binary Format", what .NET's BinaryFormatter writes), read into
/// and written from a small object graph: class records with named, typed members; strings;
/// arrays; nulls; primitives; references between objects by id.
///
/// The reader takes its input as hostile. It follows the published format record by record and
/// refuses anything else (truncated data, an unknown or misplaced record, a bad length, a
/// reference to an id the stream never defines, an id defined twice, a value that does not fit
/// its declared type) with an error string that names the byte offset. It never reads out of
/// bounds, and memory stays bounded: every count is checked against the bytes that remain, and
/// ReadLimits caps what compressed null runs and nesting could otherwise blow up.
///
/// The writer lays records out as BinaryFormatter does: the root first, then every other object
/// in the order it is first referenced; strings written in place at their first use and shared by
/// reference after that; ids numbered from 1 in that order, libraries taking ids from the same
/// count; a class whose metadata was already written becomes a ClassWithId record; runs of nulls
/// in arrays compressed.
///
/// Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fs::nrbf {

/// Object ids as the stream gives them. 0 never names an object.
using ObjectId = std::int32_t;

/// PrimitiveTypeEnumeration. (17 Null and 18 String only occur in remoting method records, which
/// these streams never hold; 4 is unused.)
enum class PrimitiveType : std::uint8_t
{
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
};

/// BinaryTypeEnumeration: how a member or an array element is declared.
enum class BinaryType : std::uint8_t
{
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

/// A declared type: the BinaryTypeEnumeration with its additional information.
struct TypeDesc
{
    BinaryType kind = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Int32; ///< Primitive and PrimitiveArray only
    std::string className;                          ///< SystemClass and Class only
    std::string libraryName;                        ///< Class only: the name its BinaryLibrary gives

    bool operator==(const TypeDesc&) const = default;
};

TypeDesc PrimitiveDesc(PrimitiveType type);
TypeDesc StringDesc();
TypeDesc ObjectDesc();
TypeDesc SystemClassDesc(std::string className);
TypeDesc ClassDesc(std::string className, std::string libraryName);

/// A primitive value. `bits` holds the value's little-endian bytes zero-extended to 64 bits
/// (Single and Double: their IEEE bits; Char: its UTF-16 code unit; Boolean: 0 or 1), so every
/// value, NaN payloads included, survives a read and a write unchanged.
struct Primitive
{
    PrimitiveType type = PrimitiveType::Int32;
    std::uint64_t bits = 0;
    std::string decimal; ///< Decimal only: its invariant text, e.g. "-12.50"

    static Primitive Boolean(bool value);
    static Primitive Int32(std::int32_t value);
    static Primitive Int64(std::int64_t value);
    static Primitive Single(float value);
    static Primitive Double(double value);

    /// The value when this is an Int32, else nullopt.
    std::optional<std::int32_t> AsInt32() const;

    bool operator==(const Primitive&) const = default;
};

struct Null
{
    bool operator==(const Null&) const = default;
};

struct Reference
{
    ObjectId id = 0;
    bool operator==(const Reference&) const = default;
};

/// A member's or an array element's value.
using Value = std::variant<Null, Primitive, Reference>;

/// A class's metadata, shared by every object of that class in a stream.
struct ClassInfo
{
    std::string name;                     ///< e.g. "TinyData", "System.Collections.Generic.List`1[[...]]"
    bool isSystem = false;                ///< a class of the system library (no BinaryLibrary)
    std::string libraryName;              ///< the BinaryLibrary's name; empty for a system class
    bool hasTypes = true;                 ///< *WithMembersAndTypes; false for *WithMembers
    std::vector<std::string> memberNames; ///< unique
    std::vector<TypeDesc> memberTypes;    ///< one per member when hasTypes, else empty

    bool operator==(const ClassInfo&) const = default;
};

struct StringObject
{
    std::u16string text;
};

struct ClassObject
{
    std::shared_ptr<const ClassInfo> info;
    std::vector<Value> values; ///< one per member, in member order

    /// The value of the member named `name`, or nullptr when the class has no such member.
    const Value* Member(std::string_view name) const;
};

/// Which array record holds the array.
enum class ArrayRecord : std::uint8_t
{
    Binary,
    SingleObject,
    SinglePrimitive,
    SingleString
};

/// BinaryArrayTypeEnumeration.
enum class ArrayShape : std::uint8_t
{
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

struct ArrayObject
{
    ArrayRecord record = ArrayRecord::Binary;
    ArrayShape shape = ArrayShape::Single; ///< BinaryArray only; Single for the others
    std::vector<std::int32_t> lengths;     ///< one per dimension, each >= 0
    std::vector<std::int32_t> lowerBounds; ///< one per dimension for the *Offset shapes, else empty
    TypeDesc elementType;                  ///< Object / Primitive / String for the Single* records
    std::vector<Value> elements;           ///< product of `lengths`, row-major
};

using Object = std::variant<StringObject, ClassObject, ArrayObject>;

/// One stream's objects by id.
struct Graph
{
    ObjectId rootId = 0; ///< 0: the stream's root is null
    std::map<ObjectId, Object> objects;

    const Object* Find(ObjectId id) const;
    template <class T> const T* Get(ObjectId id) const
    {
        const Object* object = Find(id);
        return object ? std::get_if<T>(object) : nullptr;
    }
    /// The object a value refers to, or nullptr for a null, a primitive or a dangling reference.
    const Object* Follow(const Value& value) const;
    template <class T> const T* FollowAs(const Value& value) const
    {
        const Object* object = Follow(value);
        return object ? std::get_if<T>(object) : nullptr;
    }
};

/// Bounds on what a stream may make the reader build, beyond what its size already bounds.
struct ReadLimits
{
    /// Objects, libraries, member names, member values and array elements over the whole stream,
    /// each of which costs tens of bytes in memory for as little as one byte of input (and a
    /// five-byte ObjectNullMultiple record stands for up to two billion nulls).
    std::size_t maxValues = std::size_t{1} << 20;
    /// Class records nested in place inside other class records' members.
    int maxDepth = 64;
};

/// Reads the first stream of `bytes`: SerializationHeaderRecord, records, MessageEnd. Bytes after
/// its MessageEnd are left unread, as .NET's own reader leaves them (a file rewritten in place by a
/// shorter stream keeps the tail of the longer one); their count goes to `trailing` when given.
/// Returns nullopt and sets `error` (when given) on any fault; the graph then is not half-built.
std::optional<Graph> Read(std::span<const std::uint8_t> bytes, std::string* error = nullptr,
                          const ReadLimits& limits = {}, std::size_t* trailing = nullptr);

/// Writes the objects reachable from `graph.rootId` as one stream (ids renumbered as described
/// above). Returns nullopt and sets `error` when the graph is inconsistent: a dangling reference, a
/// value that does not fit its declared type, element counts that do not match the lengths.
std::optional<std::vector<std::uint8_t>> Write(const Graph& graph, std::string* error = nullptr);

/// Checks what Write needs: every reference resolves and every value fits its declared type.
bool Check(const Graph& graph, std::string* error = nullptr);

/// UTF-8 to UTF-16. Invalid sequences become U+FFFD, as .NET's decoder makes them.
std::u16string Utf8ToUtf16(std::string_view text);
/// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD, as .NET's encoder makes them.
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace fs::nrbf
