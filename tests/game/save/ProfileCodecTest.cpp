/*
 * Checks that player profiles are written and read as MS-NRBF streams with the expected records,
 * and that streams of another shape are refused with a clear message. Encoding is compared byte by
 * byte with a stream built by hand, then decoded again. Decoding is also fed a differently
 * arranged but valid stream, and a good layout in which one part at a time is replaced. The last
 * test goes through files on disk, where absence and size are reported as well. StreamBytes builds
 * the streams, so object ids and references have to be kept consistent by hand.
 */
#include "game/save/ProfileCodec.h"
#include "engine/nrbf/Nrbf.h"
#include "game/save/SerializatorBinary.h"
#include "tests/engine/nrbf/StreamBytes.h"
#include "tests/game/save/SaveFixture.h"

#include <functional>

namespace fs {
namespace {

using nrbf::test::StreamBytes;

const std::string kLib = ProfileCodec::kLibraryName;
// The element type carries its library name inside the list's class name, so the library's name
// turns up in the stream both on its own and within this text.
const std::string kList = "System.Collections.Generic.List`1[[TinySaveData, " + kLib + "]]";

// Keeps the order and any duplicates, so a comparison covers the sequence of records as well as
// their names.
std::vector<std::u16string> KeysOf(const TinyData& data)
{
    std::vector<std::u16string> keys;
    for (const TinySaveData& item : data.items)
        keys.push_back(item.Key);
    return keys;
}

TEST(ProfileCodec, WritesTheProfileLayoutRecordByRecord)
{
    TinyData data;
    data.AddItem(TinySaveData(u"a", u"v1"));
    data.AddItem(TinySaveData(u"bb", u"v2"));

    // Integers are little-endian and take four bytes unless noted. Ids follow the order in which
    // objects are first met: root 1, library 2, list 3, array 4, records 5 and 6, then the strings
    // from 7.
    StreamBytes w;
    // SerializationHeaderRecord: root object 1, no header id (-1), version 1.0
    w.Raw({0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
           0x00});
    // BinaryLibrary 2: the game's code library (63 bytes of name: a one-byte length)
    ASSERT_EQ(kLib.size(), 63u);
    w.Raw({0x0C, 0x02, 0x00, 0x00, 0x00, 63});
    // The length byte has just been written by hand, so the name is appended raw. Str would put a
    // second length in front of it.
    w.bytes.insert(w.bytes.end(), kLib.begin(), kLib.end());
    // ClassWithMembersAndTypes 1 "TinyData", 1 member "items" of SystemClass <list>, library 2
    w.Raw({0x05, 0x01, 0x00, 0x00, 0x00}).Str("TinyData").Raw({0x01, 0x00, 0x00, 0x00}).Str("items");
    w.Raw({0x03}).Str(kList).Raw({0x02, 0x00, 0x00, 0x00});
    // The list itself comes later in the stream. A member that is a class or an array is written
    // as a reference, while a string appears in place.
    w.Raw({0x09, 0x03, 0x00, 0x00, 0x00}); //   items = MemberReference 3
    // SystemClassWithMembersAndTypes 3 <list>: _items Class "TinySaveData[]" of library 2, _size Int32,
    // _version Int32
    w.Raw({0x04, 0x03, 0x00, 0x00, 0x00}).Str(kList).Raw({0x03, 0x00, 0x00, 0x00});
    // The type codes for all three members come first (class, primitive, primitive). Their details
    // follow in the same order: the array's class name with its library, then 8 for Int32 twice.
    w.Str("_items").Str("_size").Str("_version").Raw({0x04, 0x00, 0x00});
    w.Str("TinySaveData[]").Raw({0x02, 0x00, 0x00, 0x00, 0x08, 0x08});
    w.Raw({0x09, 0x04, 0x00, 0x00, 0x00}); //   _items = MemberReference 4
    w.Raw({0x02, 0x00, 0x00, 0x00});       //   _size = 2
    // Two items were added, so the version is 2, equal to the size here. The two are separate
    // numbers, as a list of 3 with version 17 shows further down.
    w.Raw({0x02, 0x00, 0x00, 0x00});       //   _version = 2
    // BinaryArray 4: Single, rank 1, length 4, of Class "TinySaveData" in library 2
    w.Raw({0x07, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04});
    w.Str("TinySaveData").Raw({0x02, 0x00, 0x00, 0x00});
    w.Raw({0x09, 0x05, 0x00, 0x00, 0x00}); //   [0] = MemberReference 5
    w.Raw({0x09, 0x06, 0x00, 0x00, 0x00}); //   [1] = MemberReference 6
    // The first item gives the array 4 slots. The two unused ones are written as a single record
    // with a count instead of two nulls.
    w.Raw({0x0D, 0x02});                   //   [2], [3] = ObjectNullMultiple256 of 2
    // ClassWithMembersAndTypes 5 "TinySaveData": two String members, library 2
    w.Raw({0x05, 0x05, 0x00, 0x00, 0x00}).Str("TinySaveData").Raw({0x02, 0x00, 0x00, 0x00});
    // Two string members need no further type details, so the library id follows the two type
    // codes directly.
    w.Str("<Key>k__BackingField").Str("<Value>k__BackingField").Raw({0x01, 0x01, 0x02, 0x00, 0x00, 0x00});
    w.Raw({0x06, 0x07, 0x00, 0x00, 0x00, 0x01, 'a'});      //   BinaryObjectString 7 "a"
    w.Raw({0x06, 0x08, 0x00, 0x00, 0x00, 0x02, 'v', '1'}); //   BinaryObjectString 8 "v1"
    // ClassWithId 6, metadata of object 5
    w.Raw({0x01, 0x06, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00});
    // A class record that borrows its metadata repeats neither names nor types, so the values
    // follow at once, key before value.
    w.Raw({0x06, 0x09, 0x00, 0x00, 0x00, 0x02, 'b', 'b'}); //   BinaryObjectString 9 "bb"
    w.Raw({0x06, 0x0A, 0x00, 0x00, 0x00, 0x02, 'v', '2'}); //   BinaryObjectString 10 "v2"
    w.Raw({0x0B});                                         // MessageEnd

    std::vector<std::uint8_t> bytes = ProfileCodec::Encode(data);
    // Stops the test when the lengths differ, since the loop below indexes both arrays with the
    // same counter.
    ASSERT_EQ(bytes.size(), w.bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], w.bytes[i]) << "first difference at byte " << i;

    std::string error;
    std::optional<TinyData> back = ProfileCodec::Decode(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(KeysOf(*back), (std::vector<std::u16string>{u"a", u"bb"}));
    EXPECT_EQ(back->items[1].Value, u"v2");
    EXPECT_EQ(back->itemsVersion, 2);
}

TEST(ProfileCodec, GivesTheListTheCapacityDotNetsListWouldHave)
{
    // Capacity is 0 for an empty list, 4 from the first item on, and then doubles whenever it is
    // full: 5 items need 8, and 17 go through 8 and 16 to 32.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {17, 32}};
    for (auto [count, capacity] : cases) {
        SCOPED_TRACE(count);
        TinyData data;
        // The keys are all different, ka to kq for 17 items, so the number of records equals the
        // number of calls.
        for (int i = 0; i < count; ++i)
            data.AddItem(TinySaveData(u"k" + std::u16string(1, char16_t(u'a' + i)), u"v"));
        std::vector<std::uint8_t> bytes = ProfileCodec::Encode(data);
        // The raw graph is read because the decoded data has just the items in use and does not
        // show the spare slots.
        std::optional<nrbf::Graph> graph = nrbf::Read(bytes);
        ASSERT_TRUE(graph);
        // Object 1 is the root. Its member holds a reference, which has to be followed to reach
        // the list, and the same goes for the list's array.
        const nrbf::ClassObject* list =
            graph->FollowAs<nrbf::ClassObject>(*graph->Get<nrbf::ClassObject>(1)->Member("items"));
        ASSERT_NE(list, nullptr);
        const nrbf::ArrayObject* slots = graph->FollowAs<nrbf::ArrayObject>(*list->Member("_items"));
        ASSERT_NE(slots, nullptr);
        EXPECT_EQ(slots->elements.size(), static_cast<std::size_t>(capacity));
        std::optional<TinyData> back = ProfileCodec::Decode(bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->items.size(), static_cast<std::size_t>(count));
    }
}

TEST(ProfileCodec, KeepsEveryUtf16CodeUnitOfScrambledValues)
{
    TinyData data;
    std::u16string value;
    // These sit at the edges of encodings: a NUL, a quote, the last unit that takes one byte in
    // UTF-8, both sides of the one-byte limit, a surrogate pair (D83D DE00 is U+1F600), the
    // replacement character and the highest unit. Appending them one by one keeps the NUL from
    // ending the string early.
    for (char16_t unit : {0x0000, 0x0022, 0x007F, 0x00FF, 0x0100, 0xD83D, 0xDE00, 0xFFFD, 0xFFFF})
        value.push_back(unit);
    data.AddItem(TinySaveData(u"k\u00E9y", value));
    std::optional<TinyData> back = ProfileCodec::Decode(ProfileCodec::Encode(data));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->items.size(), 1u);
    EXPECT_EQ(back->items[0].Key, u"k\u00E9y");
    EXPECT_EQ(back->items[0].Value, value);
}

// A profile as another conforming writer might lay it out: another library name, classes in a
// namespace, the records before the list that holds them, a library named mid-stream, a string
// shared by two records, spare capacity filled by ObjectNullMultiple256, a later _version.
std::vector<std::uint8_t> ForeignProfile()
{
    const std::string lib = "MyGame.Scripts, Version=3.1.0.0, Culture=neutral, PublicKeyToken=null";
    const std::string list = "System.Collections.Generic.List`1[[Game.Save.TinySaveData, " + lib + "]]";
    StreamBytes b;
    b.Header(1).Library(9, lib);
    // The root points at list 50, which has not been written yet, so a reader has to resolve
    // references after the whole stream is known.
    b.U8(0x05).I32(1).Str("Game.Save.TinyData").I32(1).Str("items").U8(3).Str(list).I32(9).Ref(50);
    // the records first, each at the top level
    b.U8(0x05).I32(60).Str("Game.Save.TinySaveData").I32(2).Str("<Key>k__BackingField");
    b.Str("<Value>k__BackingField").Raw({1, 1}).I32(9).String(70, "SelectedLocalization").String(71, "kj");
    // No record refers to library 12. It stands between two records to show that a library may be
    // declared there and go unused.
    b.Library(12, "Unused.Library");
    // Record 61 takes its member names and types from record 60, so its key and value follow
    // without any description.
    b.U8(0x01).I32(61).I32(60).String(72, "settings_fullscreen").String(73, "k");
    b.U8(0x01).I32(62).I32(60).String(74, "settings_quality").Ref(73); // shares record 61's value
    // the list, and its array of capacity 16
    b.U8(0x04).I32(50).Str(list).I32(3).Str("_items").Str("_size").Str("_version").Raw({4, 0, 0});
    // The array is object 51, the size is 3 and the version is 17, a number that cannot be
    // mistaken for the count.
    b.Str("Game.Save.TinySaveData[]").I32(9).U8(8).U8(8).Ref(51).I32(3).I32(17);
    b.U8(0x07).I32(51).U8(0).I32(1).I32(16).U8(4).Str("Game.Save.TinySaveData").I32(9);
    // Three references and 13 nulls fill the 16 slots.
    b.Ref(60).Ref(61).Ref(62).U8(0x0D).U8(13);
    b.End();
    return b.bytes;
}

TEST(ProfileCodec, ReadsAProfileFromAnotherConformingWriter)
{
    std::string error;
    std::optional<TinyData> data = ProfileCodec::Decode(ForeignProfile(), &error);
    ASSERT_TRUE(data) << error;
    // The order is that of the list's slots, and the namespace in front of the class names does
    // not prevent a match.
    EXPECT_EQ(KeysOf(*data), (std::vector<std::u16string>{u"SelectedLocalization", u"settings_fullscreen",
                                                          u"settings_quality"}));
    EXPECT_EQ(data->items[0].Value, u"kj");
    EXPECT_EQ(data->items[1].Value, u"k");
    EXPECT_EQ(data->items[2].Value, u"k");
    // The version is the one found in the stream, not a recount of the three items.
    EXPECT_EQ(data->itemsVersion, 17);
}

// The profile layout with one part replaced, for the refusal table. The default is good.
struct Layout
{
    std::string rootClass = "TinyData";
    // 5 is a class that belongs to a library and 4 a system class. Bytes() writes a library id
    // after the member types for 5 alone, so that the stream stays well formed with either.
    std::uint8_t rootRecord = 0x05;
    std::string itemsName = "items";
    // Parts that may hold different kinds of record are functions that write them, so a case can
    // put a null, another reference or another type in the same place.
    std::function<void(StreamBytes&)> itemsValue = [](StreamBytes& b) { b.Ref(3); };
    std::string listClass = "System.Collections.Generic.List`1[[TinySaveData, Lib]]";
    std::uint8_t listRecord = 0x04;
    // This declares the types of both numbers, so a case that changes the type of _size has to
    // change sizeValue along with it.
    std::function<void(StreamBytes&)> listTypes = [](StreamBytes& b) { b.U8(8).U8(8); }; // _size, _version
    std::function<void(StreamBytes&)> sizeValue = [](StreamBytes& b) { b.I32(1); };
    std::function<void(StreamBytes&)> slotsValue = [](StreamBytes& b) { b.Ref(4); };
    // Two slots, the record and a null. Together with a size of 1 this gives one item and a spare
    // slot.
    std::function<void(StreamBytes&)> array = [](StreamBytes& b) {
        b.U8(0x07).I32(4).U8(0).I32(1).I32(2).U8(4).Str("TinySaveData").I32(2).Ref(5).Null();
    };
    std::string recordClass = "TinySaveData";
    std::function<void(StreamBytes&)> keyValue = [](StreamBytes& b) { b.String(6, "k"); };
    std::function<void(StreamBytes&)> valueValue = [](StreamBytes& b) { b.String(7, "v"); };

    // Writes root 1, list 3, array 4 and record 5 in that order, with the replaceable parts in
    // their places. The array and the record are written even if a case no longer refers to them,
    // so a change stays limited to its own part.
    std::vector<std::uint8_t> Bytes() const
    {
        StreamBytes b;
        b.Header(1).Library(2, "Lib");
        b.U8(rootRecord).I32(1).Str(rootClass).I32(1).Str(itemsName).U8(3).Str(listClass);
        if (rootRecord == 0x05)
            b.I32(2);
        itemsValue(b);
        b.U8(listRecord)
            .I32(3)
            .Str(listClass)
            .I32(3)
            .Str("_items")
            .Str("_size")
            .Str("_version")
            .Raw({4, 0, 0});
        b.Str("TinySaveData[]").I32(2);
        listTypes(b);
        if (listRecord == 0x05)
            b.I32(2);
        // Values must follow the order in which the members were named: the array, the size, then
        // the version, which is fixed at 1.
        slotsValue(b);
        sizeValue(b);
        b.I32(1);
        array(b);
        b.U8(0x05).I32(5).Str(recordClass).I32(2).Str("<Key>k__BackingField").Str("<Value>k__BackingField");
        b.Raw({2, 1}).I32(2); // Key is declared Object so that tests can put other things in it
        keyValue(b);
        valueValue(b);
        b.End();
        return b.bytes;
    }
};

// The refusals below mean something only while the unchanged layout decodes. Otherwise a case
// could be refused for a reason it does not test.
TEST(ProfileCodec, TheLayoutOfTheRefusalTableIsGood)
{
    std::string error;
    std::optional<TinyData> data = ProfileCodec::Decode(Layout{}.Bytes(), &error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->items.size(), 1u);
    EXPECT_EQ(data->items[0].Key, u"k");
}

TEST(ProfileCodec, RefusesStreamsOfAnotherLayout)
{
    struct Case
    {
        const char* what;
        std::function<void(Layout&)> change;
        // A part of the expected message, looked up with find, so the text around it may vary.
        const char* error;
    };
    const Case cases[] = {
        {"a root of another class", [](Layout& l) { l.rootClass = "Settings"; },
         "the root is of class 'Settings', not TinyData"},
        {"a root class whose name only ends like it", [](Layout& l) { l.rootClass = "MyTinyData"; },
         "the root is of class 'MyTinyData'"},
        {"a system class as the root", [](Layout& l) { l.rootRecord = 0x04; },
         "the root is the system class 'TinyData'"},
        {"no items member", [](Layout& l) { l.itemsName = "records"; }, "TinyData has no member 'items'"},
        {"items null", [](Layout& l) { l.itemsValue = [](StreamBytes& b) { b.Null(); }; },
         "'items' is not a list object"},
        {"items referring to the root itself",
         [](Layout& l) { l.itemsValue = [](StreamBytes& b) { b.Ref(1); }; },
         "of class 'TinyData', not a system generic list"},
        {"a list of another element class",
         [](Layout& l) { l.listClass = "System.Collections.Generic.List`1[[Other, Lib]]"; },
         "a list of 'Other', not TinySaveData"},
        {"a dictionary instead of a list",
         [](Layout& l) { l.listClass = "System.Collections.Generic.Dictionary`2[[TinySaveData, Lib]]"; },
         "not a system generic list"},
        {"a list recorded as a class of the game's library", [](Layout& l) { l.listRecord = 0x05; },
         "not a system generic list"},
        {"_items referring back to the root (a cycle)",
         [](Layout& l) { l.slotsValue = [](StreamBytes& b) { b.Ref(1); }; },
         "'_items' is not a one-dimensional array"},
        {"_size past the capacity", [](Layout& l) { l.sizeValue = [](StreamBytes& b) { b.I32(3); }; },
         "'_size' 3 is outside its capacity 2"},
        {"a negative _size", [](Layout& l) { l.sizeValue = [](StreamBytes& b) { b.I32(-1); }; },
         "'_size' -1 is outside"},
        {"an Int64 _size",
         [](Layout& l) {
             // 9 declares an Int64, and the value is written in eight bytes to match. With four,
             // the reader would lose its place in the stream and fail before the type of _size was
             // looked at.
             l.listTypes = [](StreamBytes& b) { b.U8(9).U8(8); };
             l.sizeValue = [](StreamBytes& b) { b.LE(1, 8); };
         },
         "'_size' or '_version' is not an Int32"},
        {"a null slot inside _size",
         [](Layout& l) {
             // The size is 1, so slot 0 is the one slot in use. Swapping the null into it leaves
             // the record in the spare slot, where it does not count.
             l.array = [](StreamBytes& b) {
                 b.U8(0x07).I32(4).U8(0).I32(1).I32(2).U8(4).Str("TinySaveData").I32(2).Null().Ref(5);
             };
         },
         "record 0 of the list is missing or not a class record"},
        {"a record of another class", [](Layout& l) { l.recordClass = "Setting"; },
         "record 0 is of class 'Setting', not TinySaveData"},
        {"a null key", [](Layout& l) { l.keyValue = [](StreamBytes& b) { b.Null(); }; },
         "record 0's '<Key>k__BackingField' is not a string"},
        {"a number as the key",
         [](Layout& l) { l.keyValue = [](StreamBytes& b) { b.U8(0x08).U8(8).I32(5); }; },
         "record 0's '<Key>k__BackingField' is not a string"},
        {"a two-dimensional _items",
         [](Layout& l) {
             l.array = [](StreamBytes& b) {
                 // A rectangular array of rank 2 with lengths 1 and 2. It still has two elements,
                 // so the stream itself is valid and the refusal comes from the profile check.
                 b.U8(0x07).I32(4).U8(2).I32(2).I32(1).I32(2).U8(4).Str("TinySaveData").I32(2).Ref(5).Null();
             };
         },
         "'_items' is not a one-dimensional array"},
        {"a malformed stream underneath", [](Layout& l) { l.valueValue = [](StreamBytes& b) { b.Ref(99); }; },
         "not an MS-NRBF stream: stream: object 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh good layout, so changes do not add up from one case to
        // the next.
        Layout layout;
        c.change(layout);
        std::string error;
        EXPECT_FALSE(ProfileCodec::Decode(layout.Bytes(), &error));
        // Being refused is not enough. The message must name the intended reason, which catches a
        // stream that is turned down earlier for something else.
        EXPECT_NE(error.find(c.error), std::string::npos) << "error was: " << error;
    }
}

TEST(ProfileCodec, UsesOnlyTheFirstSizeEntriesOfTheList)
{
    Layout layout;
    // The size decides what is in use. The record in slot 0 is left over and must not come back as
    // an item.
    layout.sizeValue = [](StreamBytes& b) { b.I32(0); };
    // Slot 0 holds a record, but _size says the list is empty.
    std::optional<TinyData> data = ProfileCodec::Decode(layout.Bytes());
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->items.empty());
}

TEST(ProfileCodec, ReadsAStreamWithANullRootAsAnEmptyStore)
{
    StreamBytes b;
    // Root id 0 with a null record is a saved null. It decodes to a store without items and is not
    // treated as an error.
    b.Header(0).Null().End();
    std::optional<TinyData> data = ProfileCodec::Decode(b.bytes);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->items.empty());
}

using SerializatorBinaryFile = SaveFixture;

TEST_F(SerializatorBinaryFile, LoadBinaryExplainsWhatItCannotRead)
{
    std::string error;
    // A file that does not exist gives an empty result and a message, so a caller can tell it
    // apart from one that cannot be read.
    EXPECT_FALSE(SerializatorBinary::LoadBinary(Path("none.bin"), &error));
    EXPECT_EQ(error, "no such file");

    // One byte over the limit is enough to be refused. The bytes are all zero and would be no
    // valid profile either, so the message shows that the size is what was reported.
    Put(Path("big.bin"), std::vector<std::uint8_t>(SerializatorBinary::kMaxProfileBytes + 1, 0));
    EXPECT_FALSE(SerializatorBinary::LoadBinary(Path("big.bin"), &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    // The same bytes that decode from memory above must also load by way of a file.
    Put(Path("foreign.bin"), ForeignProfile());
    EXPECT_TRUE(SerializatorBinary::LoadBinary(Path("foreign.bin"), &error)) << error;
}

} // namespace
} // namespace fs
