/*
 * Checks the NRBF reader, and through round trips the writer, on streams assembled byte by byte.
 * One rich stream, laid out unlike the writer's own output, is read, checked by content, written
 * and read again, and also cut at each possible length. Smaller streams cover primitive encodings,
 * untyped classes, null roots, trailing bytes, cycles and limits. The refusal table starts mostly
 * from small valid streams with one thing wrong, and compares part of the error text so that a
 * refusal for another reason does not pass.
 */
#include "engine/nrbf/Nrbf.h"
#include "tests/engine/nrbf/StreamBytes.h"

#include <bit>
#include <functional>
#include <gtest/gtest.h>

namespace fs::nrbf {
namespace {

using test::StreamBytes;

// Gives the float's bit pattern as an integer, so the stream builder can emit it byte by byte
// without a numeric conversion.
std::uint32_t F32(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}
std::uint64_t F64(double v)
{
    return std::bit_cast<std::uint64_t>(v);
}

std::u16string TextOf(const Graph& g, const Value& v)
{
    // Anything that does not lead to a string yields a marker text, so a wrong kind shows up as a
    // readable mismatch instead of a null dereference.
    const StringObject* s = g.FollowAs<StringObject>(v);
    return s ? s->text : u"<not a string>";
}

// A stream as a writer other than ours might lay it out: forward references, records in an
// order of its own, an inline class with a negative id, a library named in a member position,
// ClassWithId, shared strings, every kind of array record and null run.
std::vector<std::uint8_t> ForeignStream()
{
    StreamBytes b;
    b.Header(1).Library(5, "Other.Library, Version=2.0.0.0");
    // ClassWithMembersAndTypes 1 "Game.Inventory", seven members
    b.U8(0x05).I32(1).Str("Game.Inventory").I32(7);
    b.Str("name").Str("count").Str("slots").Str("tags").Str("scores").Str("extra").Str("pos");
    b.Raw({1, 0, 4, 6, 7, 2, 4}); // String, Primitive, Class, StringArray, PrimitiveArray, Object, Class
    // Additional type info follows in member order, but only for the types that carry some: count,
    // slots, scores and pos. String, StringArray and Object have none, so name, tags and extra are
    // skipped.
    b.U8(8);                      // count: Int32
    b.Str("Game.Slot[]").I32(5);  // slots
    b.U8(6);                      // scores: Double
    b.Str("Game.Vec").I32(5);     // pos
    b.I32(5);                     // the class's library
    b.Ref(10);                    // name: defined further on
    b.I32(3);                     // count
    b.Ref(20).Ref(30).Ref(40);    // slots, tags, scores: all further on
    // The member is declared as Object, so its value has to bring its own type code (11, Single);
    // a bare four-byte float would be read as a record.
    b.U8(0x08).U8(11).LE(F32(1.5f), 4); // extra: MemberPrimitiveTyped Single
    // pos: a library record, then a class in place with a negative id (as value types are written)
    b.Library(6, "Vec.Library");
    // Both members are Primitive with type Single, so the two floats follow raw, after library id
    // 6. That id was introduced only by the record just before, so the reader must register the
    // library before it reads this class.
    b.U8(0x05).I32(-7).Str("Game.Vec").I32(2).Str("x").Str("y").Raw({0, 0}).U8(11).U8(11).I32(6);
    b.LE(F32(2.0f), 4).LE(F32(-3.0f), 4);

    // slots: BinaryArray 20, Single, rank 1, length 6, of class Game.Slot
    b.U8(0x07).I32(20).U8(0).I32(1).I32(6).U8(4).Str("Game.Slot").I32(5);
    // This record also defines the metadata that slot 22 borrows later: a String item and an Int32
    // amount, from library 5.
    b.U8(0x05).I32(21).Str("Game.Slot").I32(2).Str("item").Str("amount").Raw({1, 0}).U8(8).I32(5);
    // The string is defined in place under id 11; the tags array and slot 22 refer back to that
    // id.
    b.String(11, "potion").I32(2); // slot 21 in place
    b.Ref(22);                     // slot 22 further on
    // The run counts for three elements: one class in place, one reference, three nulls from the
    // run and the single null below make up the declared six.
    b.U8(0x0D).U8(3);              // ObjectNullMultiple256: 3 nulls
    b.Null();

    // tags: ArraySingleString 30 of 4
    b.U8(0x11).I32(30).I32(4).String(31, "a").Ref(11).Null().String(32, "b");
    // scores: ArraySinglePrimitive 40 of 2 Doubles
    b.U8(0x0F).I32(40).I32(2).U8(6).LE(F64(0.25), 8).LE(F64(-2.0), 8);
    // This top-level record resolves the reference that the root's first member made at the start
    // of the stream.
    b.String(10, "Backpack");
    // slot 22: ClassWithId using slot 21's metadata, sharing its string
    b.U8(0x01).I32(22).I32(21).Ref(11).I32(7);
    b.End();
    return b.bytes;
}

// Shared by the direct read and the round trip, so it looks only at content, not at layout. A
// failed ASSERT returns from this helper alone; the calling test carries on.
void ExpectForeignContent(const Graph& g)
{
    const ClassObject* root = g.Get<ClassObject>(g.rootId);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->info->name, "Game.Inventory");
    EXPECT_EQ(root->info->libraryName, "Other.Library, Version=2.0.0.0");
    EXPECT_EQ(TextOf(g, *root->Member("name")), u"Backpack");
    EXPECT_EQ(std::get<Primitive>(*root->Member("count")).AsInt32(), 3);
    EXPECT_EQ(std::get<Primitive>(*root->Member("extra")), Primitive::Single(1.5f));

    const ArrayObject* slots = g.FollowAs<ArrayObject>(*root->Member("slots"));
    ASSERT_NE(slots, nullptr);
    ASSERT_EQ(slots->elements.size(), 6u);
    const ClassObject* first = g.FollowAs<ClassObject>(slots->elements[0]);
    const ClassObject* second = g.FollowAs<ClassObject>(slots->elements[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Slot 22 was written without names or types of its own, so equal info shows that it took over
    // slot 21's metadata.
    EXPECT_EQ(*first->info, *second->info);
    EXPECT_EQ(TextOf(g, *first->Member("item")), u"potion");
    EXPECT_EQ(TextOf(g, *second->Member("item")), u"potion");
    // Equal text would also hold for two copies; equal references show that both slots still share
    // one string object.
    EXPECT_EQ(std::get<Reference>(*first->Member("item")), std::get<Reference>(*second->Member("item")));
    EXPECT_EQ(std::get<Primitive>(*first->Member("amount")).AsInt32(), 2);
    EXPECT_EQ(std::get<Primitive>(*second->Member("amount")).AsInt32(), 7);
    // Elements 2 to 4 come from the run of three and element 5 from the single null, so the run
    // must be expanded into separate elements.
    for (std::size_t i = 2; i < 6; ++i)
        EXPECT_TRUE(std::holds_alternative<Null>(slots->elements[i])) << i;

    const ArrayObject* tags = g.FollowAs<ArrayObject>(*root->Member("tags"));
    ASSERT_NE(tags, nullptr);
    ASSERT_EQ(tags->elements.size(), 4u);
    EXPECT_EQ(TextOf(g, tags->elements[0]), u"a");
    // This element is a reference to string 11, which was defined inside slot 21, so ids are
    // shared across the whole stream and not per container.
    EXPECT_EQ(TextOf(g, tags->elements[1]), u"potion");
    EXPECT_TRUE(std::holds_alternative<Null>(tags->elements[2]));
    EXPECT_EQ(TextOf(g, tags->elements[3]), u"b");

    const ArrayObject* scores = g.FollowAs<ArrayObject>(*root->Member("scores"));
    ASSERT_NE(scores, nullptr);
    ASSERT_EQ(scores->elements.size(), 2u);
    EXPECT_EQ(std::get<Primitive>(scores->elements[0]), Primitive::Double(0.25));
    EXPECT_EQ(std::get<Primitive>(scores->elements[1]), Primitive::Double(-2.0));

    const ClassObject* pos = g.FollowAs<ClassObject>(*root->Member("pos"));
    ASSERT_NE(pos, nullptr);
    // The name comes from the library record placed in the member position, which must take effect
    // without being taken for the value of pos.
    EXPECT_EQ(pos->info->libraryName, "Vec.Library");
    EXPECT_EQ(std::get<Primitive>(*pos->Member("x")), Primitive::Single(2.0f));
    EXPECT_EQ(std::get<Primitive>(*pos->Member("y")), Primitive::Single(-3.0f));
}

TEST(NrbfReader, ReadsAForeignWritersStreamWithForwardReferencesAndSharedStrings)
{
    std::string error;
    std::optional<Graph> g = Read(ForeignStream(), &error);
    ASSERT_TRUE(g) << error;
    ExpectForeignContent(*g);
}

// The first output is not compared with the foreign bytes, because the writer may order records
// differently. Its content is checked instead, and writing the graph read from it must give the
// same bytes again.
TEST(NrbfReader, WhatItReadsWritesBackAndReadsTheSame)
{
    std::optional<Graph> g = Read(ForeignStream());
    ASSERT_TRUE(g);
    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes = Write(*g, &error);
    ASSERT_TRUE(bytes) << error;
    std::optional<Graph> again = Read(*bytes, &error);
    ASSERT_TRUE(again) << error;
    ExpectForeignContent(*again);
    // Our own layout is a fixed point.
    EXPECT_EQ(Write(*again), bytes);
}

TEST(NrbfReader, RefusesEveryTruncationOfAGoodStream)
{
    std::vector<std::uint8_t> full = ForeignStream();
    // Runs from the empty prefix up to the stream without its last byte, the MessageEnd. The full
    // length is left out because that stream is valid.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::string error;
        std::span<const std::uint8_t> prefix(full.data(), n);
        EXPECT_FALSE(Read(prefix, &error)) << "prefix of " << n << " bytes";
        EXPECT_FALSE(error.empty()) << n;
    }
}

// A member of each primitive type, written raw as a typed member and wrapped in
// MemberPrimitiveTyped as an Object member; both read to the same value and write back unchanged.
TEST(NrbfReader, ReadsEveryPrimitiveTypeInBothForms)
{
    struct Case
    {
        PrimitiveType type;
        std::vector<std::uint8_t> wire;
        // The value's bits, zero-extended to 64 and not sign-extended: Int16 -2 arrives as FE FF
        // and is kept as 0xFFFE.
        std::uint64_t bits;
        // Used by Decimal alone, which travels as length-prefixed text; its bits stay 0 and the
        // text keeps its trailing zero, as in "-1.50".
        std::string decimal;
    };
    // Multi-byte numbers are little-endian, so 78 56 34 12 is 0x12345678. Char is UTF-8 of varying
    // length: C3 A9 gives (3 << 6) + 0x29 = 0xE9. Int64 and SByte have the top bit set to catch an
    // unwanted sign extension.
    const Case cases[] = {
        {PrimitiveType::Boolean, {0x01}, 1, ""},
        {PrimitiveType::Byte, {0xFF}, 0xFF, ""},
        {PrimitiveType::Char, {'A'}, 'A', ""},
        {PrimitiveType::Char, {0xC3, 0xA9}, 0xE9, ""},
        {PrimitiveType::Char, {0xE2, 0x82, 0xAC}, 0x20AC, ""},
        {PrimitiveType::Decimal, {5, '-', '1', '.', '5', '0'}, 0, "-1.50"},
        {PrimitiveType::Double, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, F64(1.0), ""},
        {PrimitiveType::Int16, {0xFE, 0xFF}, 0xFFFE, ""},
        {PrimitiveType::Int32, {0x78, 0x56, 0x34, 0x12}, 0x12345678, ""},
        {PrimitiveType::Int64, {1, 2, 3, 4, 5, 6, 7, 0x88}, 0x8807060504030201ull, ""},
        {PrimitiveType::SByte, {0x80}, 0x80, ""},
        {PrimitiveType::Single, {0, 0, 0xC0, 0x7F}, 0x7FC00000, ""}, // NaN keeps its bits
        {PrimitiveType::TimeSpan, {0x10, 0x27, 0, 0, 0, 0, 0, 0}, 10000, ""},
        {PrimitiveType::DateTime, {0, 0, 0, 0, 0, 0, 0, 0x40}, 0x4000000000000000ull, ""},
        {PrimitiveType::UInt16, {0x34, 0x12}, 0x1234, ""},
        {PrimitiveType::UInt32, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, ""},
        {PrimitiveType::UInt64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ~0ull, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto code = static_cast<std::uint8_t>(c.type);
        StreamBytes b;
        b.Header(1).Library(2, "L");
        // The type codes are Primitive for raw and Object for boxed. Only the former has
        // additional info, which is why the primitive code appears once, ahead of library id 2.
        b.U8(0x05).I32(1).Str("C").I32(2).Str("raw").Str("boxed").Raw({0, 2}).U8(code).I32(2);
        b.bytes.insert(b.bytes.end(), c.wire.begin(), c.wire.end());
        b.U8(0x08).U8(code);
        b.bytes.insert(b.bytes.end(), c.wire.begin(), c.wire.end());
        b.End();

        std::string error;
        std::optional<Graph> g = Read(b.bytes, &error);
        ASSERT_TRUE(g) << error;
        const ClassObject* root = g->Get<ClassObject>(1);
        ASSERT_NE(root, nullptr);
        // Built from type, bits and text, so the NaN row can be matched exactly, though NaN never
        // equals itself as a float.
        Primitive want{c.type, c.bits, c.decimal};
        EXPECT_EQ(std::get<Primitive>(*root->Member("raw")), want);
        EXPECT_EQ(std::get<Primitive>(*root->Member("boxed")), want);
        // Byte equality also shows that the raw and the wrapped form are each written back in the
        // form the member's declared type asks for.
        EXPECT_EQ(Write(*g), b.bytes);
    }
}

TEST(NrbfReader, ReadsClassesRecordedWithoutMemberTypes)
{
    StreamBytes b;
    b.Header(1).Library(2, "L");
    // ClassWithMembers: no member types, so every value is a record.
    b.U8(0x03).I32(1).Str("Untyped").I32(3).Str("n").Str("s").Str("o").I32(2);
    // With no declared types even the Int32 needs a type code of its own, so it comes as
    // MemberPrimitiveTyped with code 8, holding -5.
    b.U8(0x08).U8(8).I32(-5).String(3, "hi").Null();
    b.End();
    std::string error;
    std::optional<Graph> g = Read(b.bytes, &error);
    ASSERT_TRUE(g) << error;
    const ClassObject* root = g->Get<ClassObject>(1);
    ASSERT_NE(root, nullptr);
    // The graph has to remember that types were absent; otherwise the writer could not reproduce
    // the same class record, as the last check demands.
    EXPECT_FALSE(root->info->hasTypes);
    EXPECT_EQ(std::get<Primitive>(*root->Member("n")).AsInt32(), -5);
    EXPECT_EQ(TextOf(*g, *root->Member("s")), u"hi");
    EXPECT_TRUE(std::holds_alternative<Null>(*root->Member("o")));
    EXPECT_EQ(Write(*g), b.bytes);
}

TEST(NrbfReader, ReadsAStreamWhoseRootIsNull)
{
    StreamBytes b;
    // Root id 0 names no object, and the null record defines none, so the object table stays empty
    // and the root check must let 0 through.
    b.Header(0).Null().End();
    std::optional<Graph> g = Read(b.bytes);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->rootId, 0);
    EXPECT_TRUE(g->objects.empty());
}

TEST(NrbfReader, AcceptsALengthPrefixInMoreBytesThanItNeeds)
{
    StreamBytes b;
    // The prefix holds seven bits per byte, lowest first: 0x82 gives 2 with more to follow, 0x80
    // adds nothing, and 0x00 ends it. The length is 2, which 0x02 alone would have said.
    b.Header(1).U8(0x06).I32(1).Raw({0x82, 0x80, 0x00}).Raw({'o', 'k'}).End();
    std::optional<Graph> g = Read(b.bytes);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Get<StringObject>(1)->text, u"ok");
}

// A stream with one class "C" (library 2) whose single String member holds string 3.
StreamBytes Minimal(std::function<void(StreamBytes&)> member = {},
                    std::function<void(StreamBytes&)> after = {})
{
    // The member callback replaces the string record and must write whatever stands for the value
    // of s. The after callback adds records between that finished class and the MessageEnd.
    StreamBytes b;
    b.Header(1).Library(2, "L");
    // Type code 1 is String, which has no additional info, so library id 2 follows directly and
    // the member value comes next.
    b.U8(0x05).I32(1).Str("C").I32(1).Str("s").U8(1).I32(2);
    if (member)
        member(b);
    else
        b.String(3, "x");
    if (after)
        after(b);
    b.End();
    return b;
}

// Guards the refusal table: if the unmodified template were refused, its cases could fail for a
// reason other than the change they make.
TEST(NrbfReader, TheMinimalStreamOfTheRefusalTableIsGood)
{
    std::string error;
    EXPECT_TRUE(Read(Minimal().bytes, &error)) << error;
}

TEST(NrbfReader, ReadsTheFirstStreamAndLeavesWhatFollowsItsEndUnread)
{
    // A shorter stream written over a longer one in place leaves the longer one's tail behind;
    // .NET reads the first stream and stops at its MessageEnd.
    std::vector<std::uint8_t> longer = ForeignStream();
    const std::vector<std::uint8_t> shorter = Minimal().bytes;
    // The copy below writes the shorter stream over the start of the longer one, so it must fit; a
    // strict difference also guarantees that there is a tail to report.
    ASSERT_LT(shorter.size(), longer.size());
    std::vector<std::uint8_t> overwritten = longer;
    std::copy(shorter.begin(), shorter.end(), overwritten.begin());

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // The number of bytes expected to remain after the first MessageEnd.
        std::size_t trailing;
    };
    std::vector<std::uint8_t> twice = longer;
    twice.insert(twice.end(), longer.begin(), longer.end());
    const Case cases[] = {
        {"one byte",
         [&] {
             auto b = shorter;
             b.push_back(0);
             return b;
         }(),
         1},
        {"the tail of a longer stream", overwritten, longer.size() - shorter.size()},
        {"a whole second stream", twice, longer.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::size_t trailing = 0;
        // The empty braces keep the default limits; the last argument receives the count of unread
        // bytes.
        std::optional<Graph> g = Read(c.bytes, &error, {}, &trailing);
        ASSERT_TRUE(g) << error;
        EXPECT_EQ(trailing, c.trailing);
        // Reading just the first stream, with the tail cut off, must give the same graph, so the
        // trailing bytes have had no influence. Graphs are compared through their written form.
        EXPECT_EQ(Write(*g), Write(*Read(std::span(c.bytes).first(c.bytes.size() - c.trailing))));
    }
}

TEST(NrbfReader, RefusesMalformedStreamsWithAClearError)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        // A fragment that must occur in the message, not the whole message, so offsets or other
        // context around it may change freely.
        const char* error;
    };
    auto header = [](std::int32_t major, std::int32_t minor) {
        StreamBytes b;
        // Written out by hand because the version is what varies here. The fields are root id 1,
        // header id -1, then major and minor, and the string gives the root a definition.
        b.U8(0).I32(1).I32(-1).I32(major).I32(minor).String(1, "x").End();
        return b.bytes;
    };
    auto withoutEnd = Minimal().bytes;
    // MessageEnd is a single byte, so dropping one byte leaves complete records that merely lack
    // their terminator.
    withoutEnd.pop_back();
    // A class "C" with one member "m" declared by `memberTypes` (type code, additional info).
    auto classWith = [](std::vector<std::uint8_t> memberTypes, std::function<void(StreamBytes&)> rest) {
        StreamBytes b;
        b.Header(1).Library(2, "L");
        b.U8(0x05).I32(1).Str("C").I32(1).Str("m");
        b.bytes.insert(b.bytes.end(), memberTypes.begin(), memberTypes.end());
        // The class's library id comes after the type info, so the callback has to write that
        // first (or the rest of the type info) and then the member's value.
        rest(b);
        b.End();
        return b.bytes;
    };
    auto nested = [](int depth) {
        StreamBytes b;
        b.Header(1).Library(2, "L");
        // Each class holds the next one in place as its only member, so the loop opens depth
        // records inside one another and the null below closes the innermost.
        for (int i = 1; i <= depth; ++i)
            b.U8(0x05).I32(i).Str("N").I32(1).Str("next").U8(4).Str("N").I32(2).I32(2);
        b.Null();
        b.End();
        return b.bytes;
    };

    // Apart from the empty, headerless and unterminated inputs, the streams have a header and a
    // MessageEnd, so that the intended defect is what the reader meets first.
    const Case cases[] = {
        {"empty input", {}, "ends early"},
        {"no header", {0x0B}, "does not start with a SerializationHeaderRecord"},
        {"version 2.0", header(2, 0), "format version 2.0"},
        {"no MessageEnd", withoutEnd, "ends early"},
        {"unknown record type", Minimal({}, [](StreamBytes& b) { b.U8(0x30); }).bytes,
         "unknown record type 48"},
        {"a primitive between objects", Minimal({}, [](StreamBytes& b) { b.U8(0x08).U8(8).I32(1); }).bytes,
         "record type 8 cannot stand between objects"},
        {"a second header", Minimal({}, [](StreamBytes& b) { b.Header(1); }).bytes,
         "a second SerializationHeader"},
        {"a remoting method call", Minimal({}, [](StreamBytes& b) { b.U8(21); }).bytes, "not supported"},
        {"string length past the end",
         Minimal([](StreamBytes& b) { b.U8(0x06).I32(3).U8(100).Raw({'x'}); }).bytes,
         "string length 100 runs past the end"},
        {"length prefix of six bytes", Minimal([](StreamBytes& b) {
                                           // Five bytes with the continuation bit set demand a
                                           // sixth, while a 32-bit length never needs more than
                                           // five.
                                           b.U8(0x06).I32(3).Raw({0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
                                       }).bytes,
         "longer than 5 bytes"},
        {"string not UTF-8", Minimal([](StreamBytes& b) { b.U8(0x06).I32(3).Str("\xC3\x28"); }).bytes,
         "not valid UTF-8"},
        {"surrogate encoded in UTF-8",
         Minimal([](StreamBytes& b) { b.U8(0x06).I32(3).Str("\xED\xA0\x80"); }).bytes, "not valid UTF-8"},
        {"reference to nowhere", Minimal([](StreamBytes& b) { b.Ref(9); }).bytes,
         "refers to object 9, which the stream never defines"},
        {"reference to id 0", Minimal([](StreamBytes& b) { b.Ref(0); }).bytes, "not positive"},
        {"object id defined twice", Minimal([](StreamBytes& b) { b.String(1, "again"); }).bytes,
         "object id 1 defined twice"},
        {"library id defined twice", Minimal({}, [](StreamBytes& b) { b.Library(2, "M"); }).bytes,
         "library id 2 defined twice"},
        {"class in an undefined library",
         [] {
             StreamBytes b;
             b.Header(1).U8(0x05).I32(1).Str("C").I32(0).I32(7).End();
             return b.bytes;
         }(),
         "library id 7 is not defined"},
        {"ClassWithId without earlier metadata",
         [] {
             StreamBytes b;
             // Object 1 asks for the metadata of object 5, which no class record has supplied.
             // Metadata must come earlier in the stream, unlike an object reference, which may
             // point forward.
             b.Header(1).U8(0x01).I32(1).I32(5).End();
             return b.bytes;
         }(),
         "no earlier class record defines"},
        {"root never defined",
         [] {
             StreamBytes b;
             b.Header(4).String(1, "x").End();
             return b.bytes;
         }(),
         "the root, object 4, is not defined"},
        {"a String member holding a class",
         Minimal([](StreamBytes& b) { b.U8(0x05).I32(3).Str("D").I32(0).I32(2); }).bytes,
         "a member of type String refers to object 3, which is of another kind"},
        {"a String member holding a primitive",
         Minimal([](StreamBytes& b) { b.U8(0x08).U8(8).I32(1); }).bytes,
         "MemberPrimitiveTyped record cannot stand for a value of type String"},
        {"a run of nulls in a class", Minimal([](StreamBytes& b) { b.U8(0x0D).U8(1); }).bytes,
         "a run of nulls can only fill array elements"},
        {"an array in place of a value", Minimal([](StreamBytes& b) { b.U8(0x10).I32(3).I32(0); }).bytes,
         "arrays are referenced"},
        {"Boolean 2", classWith({0, 1}, [](StreamBytes& b) { b.I32(2).U8(2); }), "Boolean value 2"},
        {"binary type code 8", classWith({8}, [](StreamBytes& b) { b.I32(2); }), "binary type code 8"},
        {"primitive type code 4", classWith({0, 4}, [](StreamBytes& b) { b.I32(2); }),
         "primitive type code 4"},
        {"primitive type code 18 (String)", classWith({0, 18}, [](StreamBytes& b) { b.I32(2); }),
         "primitive type code 18"},
        {"Char that is a surrogate",
         classWith({0, 3},
                   [](StreamBytes& b) {
                       // ED A0 80 would decode to 0xD800, half of a surrogate pair, which UTF-8
                       // does not allow to be encoded by itself.
                       b.I32(2).Raw({0xED, 0xA0, 0x80});
                   }),
         "Char is not one UTF-8 encoded UTF-16 code unit"},
        {"Decimal that is not a number", classWith({0, 5}, [](StreamBytes& b) { b.I32(2).Str("1e5"); }),
         "is not a decimal number"},
        {"member count past the bytes left",
         [] {
             StreamBytes b;
             // A million members are announced with only the MessageEnd byte left, so the count
             // can be refused by comparing it with the remaining input.
             b.Header(1).U8(0x05).I32(1).Str("C").I32(1000000).End();
             return b.bytes;
         }(),
         "member count 1000000 does not fit"},
        {"negative member count",
         [] {
             StreamBytes b;
             b.Header(1).U8(0x05).I32(1).Str("C").I32(-1).End();
             return b.bytes;
         }(),
         "member count -1"},
        {"a member named twice",
         [] {
             StreamBytes b;
             // Record type 4 is a system class and carries no library id. Both members have a type
             // and a value, so the repeated name is the only defect.
             b.Header(1).U8(0x04).I32(1).Str("S").I32(2).Str("a").Str("a").Raw({0, 0}).Raw({8, 8}).I32(1).I32(
                 2);
             b.End();
             return b.bytes;
         }(),
         "names member 'a' twice"},
        {"negative array length",
         [] {
             StreamBytes b;
             b.Header(1).U8(0x10).I32(1).I32(-1).End();
             return b.bytes;
         }(),
         "array length -1 is negative"},
        {"array id not positive",
         [] {
             StreamBytes b;
             // The header names -1 as root too, so the root matches and the id itself is what gets
             // refused. Classes in place may have negative ids, as the foreign stream shows;
             // arrays may not.
             b.Header(-1).U8(0x10).I32(-1).I32(0).End();
             return b.bytes;
         }(),
         "array id -1 is not positive"},
        {"a null run past the end of its array",
         [] {
             StreamBytes b;
             // One null fills the first of three elements, which leaves two for a run of three.
             b.Header(1).U8(0x10).I32(1).I32(3).Null().U8(0x0D).U8(3).End();
             return b.bytes;
         }(),
         "a run of 3 nulls passes the end of the array (2 left)"},
        {"ObjectNullMultiple of zero",
         [] {
             StreamBytes b;
             b.Header(1).U8(0x10).I32(1).I32(3).U8(0x0E).I32(0).End();
             return b.bytes;
         }(),
         "ObjectNullMultiple count 0 is not positive"},
        {"primitive array longer than the bytes left",
         [] {
             StreamBytes b;
             // A thousand Int32 values take 4000 bytes, but only one value and the MessageEnd
             // follow.
             b.Header(1).U8(0x0F).I32(1).I32(1000).U8(8).I32(1).End();
             return b.bytes;
         }(),
         "1000 Int32 elements need more than"},
        {"two billion nulls (a five-byte record)",
         [] {
             StreamBytes b;
             // The run fills the array exactly, so the stream is consistent in itself and just the
             // limit on values can stop a few bytes from expanding into billions of elements.
             b.Header(1).U8(0x10).I32(1).I32(0x7FFFFFFF).U8(0x0E).I32(0x7FFFFFFF).End();
             return b.bytes;
         }(),
         "the reader's limit"},
        {"a rectangular array of huge dimensions",
         [] {
             StreamBytes b;
             // Three lengths of 2^31 - 1 multiply to about 2^93, more than 64 bits hold, so the
             // product has to be checked against the limit without wrapping round.
             b.Header(1).U8(0x07).I32(1).U8(2).I32(3).I32(0x7FFFFFFF).I32(0x7FFFFFFF).I32(0x7FFFFFFF).U8(2);
             b.U8(0x0E).I32(0x7FFFFFFF).End();
             return b.bytes;
         }(),
         "the reader's limit"},
        {"a single array of rank 2",
         [] {
             StreamBytes b;
             // Shape 0 is a single array, which has one dimension; two lengths are supplied so
             // that the record is complete for the rank it claims.
             b.Header(1).U8(0x07).I32(1).U8(0).I32(2).I32(1).I32(1).U8(2).Null().End();
             return b.bytes;
         }(),
         "array rank 2 does not fit its shape"},
        {"an array shape of 6",
         [] {
             StreamBytes b;
             b.Header(1).U8(0x07).I32(1).U8(6).I32(1).I32(0).U8(2).End();
             return b.bytes;
         }(),
         "array shape 6"},
        {"an ObjectArray member holding a string array",
         classWith({5},
                   [](StreamBytes& b) {
                       // The array is defined after the reference to it, so its kind can only be
                       // checked once object 3 has been read.
                       b.I32(2).Ref(3);
                       b.U8(0x11).I32(3).I32(0);
                   }),
         "a member of type ObjectArray refers to object 3"},
        {"class records nested past the limit", nested(100), "nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        // The call passes no limits, so the nesting and null-run cases run against the reader's
        // defaults.
        EXPECT_FALSE(Read(c.bytes, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << "error was: " << error;
    }
}

TEST(NrbfReader, NestingAndValueLimitsCanBeSetByTheCaller)
{
    StreamBytes nested;
    nested.Header(1).Library(2, "L");
    for (int i = 1; i <= 5; ++i)
        nested.U8(0x05).I32(i).Str("N").I32(1).Str("next").U8(4).Str("N").I32(2).I32(2);
    nested.Null().End();
    // Five nested records pass with a depth limit of 4 and fail with 3, so the outermost class
    // does not count as a level. The first limit, 100 values, is wide enough to play no part.
    EXPECT_TRUE(Read(nested.bytes, nullptr, ReadLimits{100, 4}));
    EXPECT_FALSE(Read(nested.bytes, nullptr, ReadLimits{100, 3}));

    // One array object and its ten elements.
    StreamBytes nulls;
    // The array and its ten nulls count as eleven values even though the nulls take one two-byte
    // record. A limit of 11 is still accepted, so the bound is inclusive.
    nulls.Header(1).U8(0x10).I32(1).I32(10).U8(0x0D).U8(10).End();
    EXPECT_TRUE(Read(nulls.bytes, nullptr, ReadLimits{11, 64}));
    EXPECT_FALSE(Read(nulls.bytes, nullptr, ReadLimits{10, 64}));
}

TEST(NrbfReader, ReferencesAndIdsMayAppearInAnyOrder)
{
    // The list refers to a class defined after it, which refers back to the list: a cycle, which
    // object graphs may have.
    StreamBytes b;
    // The root is the list itself, and its one element points forward to object 9.
    b.Header(5).U8(0x10).I32(5).I32(1).Ref(9);
    b.Library(2, "L").U8(0x05).I32(9).Str("Node").I32(1).Str("owner").U8(2).I32(2).Ref(5);
    b.End();
    std::string error;
    std::optional<Graph> g = Read(b.bytes, &error);
    ASSERT_TRUE(g) << error;
    const ArrayObject* list = g->Get<ArrayObject>(5);
    ASSERT_NE(list, nullptr);
    const ClassObject* node = g->FollowAs<ClassObject>(list->elements[0]);
    ASSERT_NE(node, nullptr);
    // Compares addresses, not content: following the cycle must lead back to the same list object
    // and not to a copy of it.
    EXPECT_EQ(g->FollowAs<ArrayObject>(*node->Member("owner")), list);
}

} // namespace
} // namespace fs::nrbf
