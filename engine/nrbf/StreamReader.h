/*
 * Declares a decoder that walks a borrowed span of bytes with one cursor, pos, and gathers its
 * result in a Graph. Its steps answer with a bool, and Fail takes a message with the offset it
 * concerns. The cursor, the graph and the id tables are members shared by the steps.
 */
#pragma once
// Reads one MS-NRBF stream into a Graph, record by record, trusting nothing in it.

#include "engine/nrbf/Nrbf.h"
#include "engine/nrbf/RecordType.h"

#include <set>
#include <unordered_map>

namespace fs::nrbf::detail {

class StreamReader
{
public:
    StreamReader(std::span<const std::uint8_t> bytes, const ReadLimits& limits);

    std::optional<Graph> Run(std::string* error, std::size_t* trailing);

private:
    bool Fail(std::string message, std::size_t at);
    bool Fail(std::string message) { return Fail(std::move(message), pos); }
    // The subtraction is unsigned, so it needs pos <= bytes.size(); past the end it would wrap to
    // a huge count.
    std::size_t Remaining() const { return bytes.size() - pos; }

    bool U8(std::uint8_t& value);
    bool I32(std::int32_t& value);
    bool LittleEndian(std::size_t size, std::uint64_t& bits);
    bool Length(std::uint32_t& length);
    bool Text(std::string& text);

    bool Header();
    bool Library();
    bool SkipLibraries();
    bool LibraryRef(std::string& name);
    bool Reserve(ObjectId id, std::size_t at);
    bool CountValues(std::uint64_t count);

    bool ClassRecord(RecordType type, int depth, ObjectId& id);
    bool MemberTypes(ClassInfo& info);
    bool StringRecord(ObjectId& id);
    bool ArrayRecord(RecordType type);
    bool Elements(const TypeDesc& type, std::uint64_t count, std::vector<Value>& elements);
    bool MemberValue(const TypeDesc* type, int depth, Value& value);
    bool PrimitiveValue(PrimitiveType type, Primitive& value);

    // A view, not a copy: the caller's buffer must outlive the reading.
    std::span<const std::uint8_t> bytes;
    ReadLimits limits;
    std::size_t pos = 0;
    std::size_t valueCount = 0;
    std::string error;
    Graph graph;
    std::set<ObjectId> definedIds;
    std::unordered_map<std::int32_t, std::string> libraries;
    std::unordered_map<ObjectId, std::shared_ptr<const ClassInfo>> metadata;
};

} // namespace fs::nrbf::detail
