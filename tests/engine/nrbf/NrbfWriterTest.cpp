#include "engine/nrbf/Nrbf.h"
#include "tests/engine/nrbf/StreamBytes.h"

#include <gtest/gtest.h>

namespace fs::nrbf {
namespace {

using test::StreamBytes;

std::shared_ptr<ClassInfo> Info(std::string name, std::vector<std::string> members,
                                std::vector<TypeDesc> types, std::string library = "L")
{
    auto info = std::make_shared<ClassInfo>();
    info->name = std::move(name);
    info->libraryName = std::move(library);
    info->memberNames = std::move(members);
    info->memberTypes = std::move(types);
    return info;
}

ArrayObject ObjectArray(std::vector<Value> elements)
{
    ArrayObject array;
    array.record = ArrayRecord::SingleObject;
    array.lengths = {static_cast<std::int32_t>(elements.size())};
    array.elementType = ObjectDesc();
    array.elements = std::move(elements);
    return array;
}

TEST(NrbfWriter, NumbersObjectsInTheOrderFirstReferencedAndReusesClassMetadata)
{
    // Graph ids are arbitrary; the stream numbers from 1 as objects are first met, libraries
    // taking ids from the same count.
    Graph g;
    g.rootId = 100;
    auto a = Info("A", {"x", "y"}, {ClassDesc("B", "L"), ClassDesc("B", "L")});
    auto b = Info("B", {"v"}, {PrimitiveDesc(PrimitiveType::Int32)});
    g.objects.emplace(100, ClassObject{a, {Reference{42}, Reference{7}}});
    g.objects.emplace(42, ClassObject{b, {Primitive::Int32(5)}});
    g.objects.emplace(7, ClassObject{b, {Primitive::Int32(6)}});
    g.objects.emplace(55, StringObject{u"unreachable, so not written"});

    StreamBytes want;
    want.Header(1).Library(2, "L");
    want.U8(0x05).I32(1).Str("A").I32(2).Str("x").Str("y").Raw({4, 4}).Str("B").I32(2).Str("B").I32(2).I32(2);
    want.Ref(3).Ref(4);
    want.U8(0x05).I32(3).Str("B").I32(1).Str("v").Raw({0, 8}).I32(2).I32(5);
    want.U8(0x01).I32(4).I32(3).I32(6); // ClassWithId: object 4 with the metadata of object 3
    want.End();

    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes = Write(g, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(*bytes, want.bytes);
}

TEST(NrbfWriter, WritesAStringInPlaceAtItsFirstUseAndRefersToItAfterwards)
{
    Graph g;
    g.rootId = 1;
    ArrayObject array;
    array.record = ArrayRecord::SingleString;
    array.lengths = {3};
    array.elementType = StringDesc();
    array.elements = {Reference{10}, Reference{10}, Reference{11}};
    g.objects.emplace(1, std::move(array));
    g.objects.emplace(10, StringObject{u"s"});
    g.objects.emplace(11, StringObject{u"t"});

    StreamBytes want;
    want.Header(1).U8(0x11).I32(1).I32(3).String(2, "s").Ref(2).String(3, "t").End();
    EXPECT_EQ(Write(g), want.bytes);
}

TEST(NrbfWriter, CompressesRunsOfNullsAsTheFormatAllows)
{
    struct Case
    {
        int nulls;
        std::vector<std::uint8_t> run;
    };
    const Case cases[] = {
        {1, {0x0A}},
        {2, {0x0D, 0x02}},
        {255, {0x0D, 0xFF}},
        {256, {0x0E, 0x00, 0x01, 0x00, 0x00}},
        {1000, {0x0E, 0xE8, 0x03, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nulls);
        std::vector<Value> elements(static_cast<std::size_t>(c.nulls), Null{});
        elements.push_back(Reference{2});
        Graph g;
        g.rootId = 1;
        g.objects.emplace(1, ObjectArray(elements));
        g.objects.emplace(2, StringObject{u"end"});

        StreamBytes want;
        want.Header(1).U8(0x10).I32(1).I32(c.nulls + 1);
        want.bytes.insert(want.bytes.end(), c.run.begin(), c.run.end());
        want.String(2, "end").End();
        std::optional<std::vector<std::uint8_t>> bytes = Write(g);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, want.bytes);
        std::optional<Graph> back = Read(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Get<ArrayObject>(1)->elements, elements);
    }
}

TEST(NrbfWriter, EncodesStringLengthsInSevenBitGroups)
{
    struct Case
    {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    const Case cases[] = {
        {0, {0x00}},         {127, {0x7F}},         {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}}, {16383, {0xFF, 0x7F}}, {16384, {0x80, 0x80, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Graph g;
        g.rootId = 1;
        g.objects.emplace(1, StringObject{std::u16string(c.length, u'z')});
        std::optional<std::vector<std::uint8_t>> bytes = Write(g);
        ASSERT_TRUE(bytes);
        // header (17 bytes), record type, id (4 bytes), then the length
        ASSERT_GE(bytes->size(), 22 + c.prefix.size());
        EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin() + 22, bytes->begin() + 22 + c.prefix.size()),
                  c.prefix);
        EXPECT_EQ(bytes->size(), 22 + c.prefix.size() + c.length + 1);
    }
}

TEST(NrbfWriter, RefusesInconsistentGraphs)
{
    struct Case
    {
        const char* what;
        std::function<void(Graph&)> build;
        const char* error;
    };
    auto oneMember = [](TypeDesc type, Value value) {
        return [type, value](Graph& g) {
            g.rootId = 1;
            g.objects.emplace(1, ClassObject{Info("C", {"m"}, {type}), {value}});
            g.objects.emplace(2, StringObject{u"s"});
            g.objects.emplace(3, ObjectArray({}));
        };
    };
    const Case cases[] = {
        {"root missing", [](Graph& g) { g.rootId = 9; }, "the root, object 9, is not defined"},
        {"dangling reference", oneMember(StringDesc(), Reference{9}),
         "refers to object 9, which the stream never"},
        {"a String member holding a primitive", oneMember(StringDesc(), Primitive::Int32(1)),
         "a member of type String holds a primitive"},
        {"a String member holding an array", oneMember(StringDesc(), Reference{3}),
         "which is of another kind"},
        {"an Int32 member holding a Single",
         oneMember(PrimitiveDesc(PrimitiveType::Int32), Primitive::Single(1)),
         "a member of type Int32 holds something else"},
        {"an Int32 member holding a null", oneMember(PrimitiveDesc(PrimitiveType::Int32), Null{}),
         "a member of type Int32 holds something else"},
        {"Boolean 2", oneMember(ObjectDesc(), Primitive{PrimitiveType::Boolean, 2, {}}), "Boolean value 2"},
        {"Int16 with high bits", oneMember(ObjectDesc(), Primitive{PrimitiveType::Int16, 0x10000, {}}),
         "bits beyond its 2 bytes"},
        {"a surrogate Char", oneMember(ObjectDesc(), Primitive{PrimitiveType::Char, 0xD800, {}}),
         "Char value"},
        {"Decimal text", oneMember(ObjectDesc(), Primitive{PrimitiveType::Decimal, 0, "1,5"}),
         "not a decimal number"},
        {"values fewer than members",
         [](Graph& g) {
             g.rootId = 1;
             g.objects.emplace(1, ClassObject{Info("C", {"a", "b"}, {ObjectDesc(), ObjectDesc()}), {Null{}}});
         },
         "has 1 values for 2 members"},
        {"a member named twice",
         [](Graph& g) {
             g.rootId = 1;
             g.objects.emplace(
                 1, ClassObject{Info("C", {"a", "a"}, {ObjectDesc(), ObjectDesc()}), {Null{}, Null{}}});
         },
         "names member 'a' twice"},
        {"no metadata",
         [](Graph& g) {
             g.rootId = 1;
             g.objects.emplace(1, ClassObject{});
         },
         "has no class metadata"},
        {"elements not matching the length",
         [](Graph& g) {
             g.rootId = 1;
             ArrayObject a = ObjectArray({Null{}});
             a.lengths = {2};
             g.objects.emplace(1, a);
         },
         "1 elements for lengths making 2"},
        {"lengths whose product passes 2^64",
         [](Graph& g) {
             g.rootId = 1;
             ArrayObject a;
             a.shape = ArrayShape::Rectangular;
             a.lengths = {1 << 30, 1 << 30, 1 << 30};
             g.objects.emplace(1, a);
         },
         "0 elements for lengths making"},
        {"a single-dimension record of rank 2",
         [](Graph& g) {
             g.rootId = 1;
             ArrayObject a = ObjectArray({Null{}});
             a.lengths = {1, 1};
             g.objects.emplace(1, a);
         },
         "one zero-based dimension"},
        {"a name that is not UTF-8",
         [](Graph& g) {
             g.rootId = 1;
             g.objects.emplace(1, ClassObject{Info("\xFF", {}, {}), {}});
         },
         "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Graph g;
        c.build(g);
        std::string error;
        EXPECT_FALSE(Write(g, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << "error was: " << error;
    }
}

TEST(NrbfText, ConvertsBetweenUtf8AndUtf16AsDotNetDoes)
{
    struct Case
    {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    const Case both[] = {
        {"empty", "", u""},
        {"ASCII with a NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two-byte form", "\xC3\xA9", u"\u00E9"},
        {"three-byte form", "\xE2\x82\xAC", u"\u20AC"},
        {"supplementary plane as a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : both) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD"); // unpaired high surrogate
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"a"), "\xEF\xBF\xBD"
                                                                       "a");
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFD"
              "b");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong '/'
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD"); // cut short
}

} // namespace
} // namespace fs::nrbf
