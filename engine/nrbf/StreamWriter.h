/*
 * Declares a single-use writer that borrows a graph and builds the stream in memory. Run drives
 * it: TopLevel picks the record for each queued object, and MemberValue feeds the queue. All bytes
 * go through one buffer, while the id maps remember what the stream has already named.
 */
#pragma once
// Writes a Graph as one MS-NRBF stream, laid out as BinaryFormatter lays out its streams.

#include "engine/nrbf/Nrbf.h"
#include "engine/nrbf/RecordType.h"

#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace fs::nrbf::detail {

class StreamWriter
{
public:
    explicit StreamWriter(const Graph& graph);

    std::optional<std::vector<std::uint8_t>> Run(std::string* error);

private:
    bool Fail(std::string message);

    void Record(RecordType type) { U8(static_cast<std::uint8_t>(type)); }
    void U8(std::uint8_t value) { out.push_back(value); }
    void I32(std::int32_t value) { LittleEndian(4, static_cast<std::uint32_t>(value)); }
    void LittleEndian(std::size_t size, std::uint64_t bits);
    bool Text(std::string_view text);

    ObjectId IdOf(ObjectId graphId);
    bool Libraries(const std::vector<const TypeDesc*>& types, const ClassInfo* info);
    bool TypeInfo(const TypeDesc& desc);

    bool TopLevel(ObjectId graphId);
    bool ClassRecord(ObjectId graphId, const ClassObject& object);
    bool StringRecord(ObjectId graphId, const StringObject& object);
    bool ArrayRecord(ObjectId graphId, const ArrayObject& array);
    bool Elements(const TypeDesc& type, const std::vector<Value>& elements);
    bool MemberValue(const TypeDesc* type, const Value& value);
    bool PrimitiveValue(const Primitive& value);

    // A reference, so the graph must outlive the writer and stay unchanged during Run.
    const Graph& graph;
    std::vector<std::uint8_t> out;
    std::string error;
    // Counts for objects and libraries alike, so the two never share an id.
    ObjectId nextId = 1;
    std::unordered_map<ObjectId, ObjectId> streamIds; // graph id -> id in the stream
    std::unordered_set<ObjectId> written;             // graph ids
    std::deque<ObjectId> pending;                     // graph ids, in the order first referenced
    std::unordered_map<std::string, std::int32_t> libraryIds;
    // Class name to the metadata written under it. The pointers borrow from the graph, and the ids
    // are stream ids, not graph ids.
    std::unordered_map<std::string, std::vector<std::pair<const ClassInfo*, ObjectId>>> writtenClasses;
};

} // namespace fs::nrbf::detail
