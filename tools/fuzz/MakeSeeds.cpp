// Writes the fuzzer's seed corpus into the folder given: real profiles as the game writes them,
// and streams that use every record kind the reader knows.

#include "engine/nrbf/Nrbf.h"
#include "game/save/ProfileCodec.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace fs::nrbf;

// Replaces a file of the same name. A stream that failed to open ignores the write and stays
// failed, so the result is false; the folder must exist, as ofstream does not create it.
bool Put(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Xors every UTF-16 unit with 0x5A, so a second pass restores the text: u"10" becomes u"kj" (0x31
// ^ 0x5A = 0x6B, 0x30 ^ 0x5A = 0x6A). Only the low byte changes, which keeps the halves of a
// surrogate pair in their ranges.
std::u16string Scrambled(std::u16string text)
{
    for (char16_t& unit : text)
        unit = static_cast<char16_t>(unit ^ 0x5A);
    return text;
}

fs::TinyData GameProfile()
{
    fs::TinyData data;
    data.AddItem(fs::TinySaveData(u"SelectedLocalization", Scrambled(u"10")));
    data.AddItem(fs::TinySaveData(u"settings_resolution", Scrambled(u"3")));
    data.AddItem(fs::TinySaveData(u"settings_fullscreen", Scrambled(u"1")));
    data.AddItem(fs::TinySaveData(u"settings_quality", Scrambled(u"2")));
    data.AddItem(fs::TinySaveData(u"settings_limitFPS", Scrambled(u"0")));
    return data;
}

// One object of every kind: typed and untyped classes, every primitive, every array record,
// shared strings, null runs, jagged and rectangular arrays with offsets.
Graph EveryRecord()
{
    // Objects are stored by id and refer to each other by id, so a Reference may be made before
    // its target is added; each id used must have an entry by the end.
    Graph g;
    g.rootId = 1;
    // The root object shares this ClassInfo, so members appended to it later also belong to the
    // root. Names, types and values are matched by position and must grow together.
    auto info = std::make_shared<ClassInfo>();
    info->name = "Everything";
    info->libraryName = "Seeds";
    const PrimitiveType primitives[] = {
        PrimitiveType::Boolean, PrimitiveType::Byte,   PrimitiveType::Char,     PrimitiveType::Decimal,
        PrimitiveType::Double,  PrimitiveType::Int16,  PrimitiveType::Int32,    PrimitiveType::Int64,
        PrimitiveType::SByte,   PrimitiveType::Single, PrimitiveType::TimeSpan, PrimitiveType::DateTime,
        PrimitiveType::UInt16,  PrimitiveType::UInt32, PrimitiveType::UInt64};
    ClassObject root{info, {}};
    for (PrimitiveType p : primitives) {
        info->memberNames.push_back("p" + std::to_string(static_cast<int>(p)));
        info->memberTypes.push_back(PrimitiveDesc(p));
        // Char gets 0x20AC, which does not fit in one byte, and Boolean gets 1; the others carry
        // 7, except Decimal, which holds its number as text.
        Primitive value{p, p == PrimitiveType::Char ? 0x20ACu : (p == PrimitiveType::Boolean ? 1u : 7u), {}};
        if (p == PrimitiveType::Decimal) {
            value.bits = 0;
            value.decimal = "-12.50";
        }
        root.values.push_back(value);
    }
    auto add = [&](std::string name, TypeDesc type, Value value) {
        info->memberNames.push_back(std::move(name));
        info->memberTypes.push_back(std::move(type));
        root.values.push_back(std::move(value));
    };
    add("text", StringDesc(), Reference{2});
    add("again", StringDesc(), Reference{2});
    add("boxed", ObjectDesc(), Primitive::Double(0.5));
    add("objects", TypeDesc{BinaryType::ObjectArray, PrimitiveType::Int32, {}, {}}, Reference{3});
    add("strings", TypeDesc{BinaryType::StringArray, PrimitiveType::Int32, {}, {}}, Reference{4});
    add("ints", TypeDesc{BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, {}}, Reference{5});
    add("grid", ClassDesc("Cell[,]", "Seeds"), Reference{6});
    add("jagged", SystemClassDesc("System.Int32[][]"), Reference{7});
    add("untyped", ClassDesc("Loose", "Other"), Reference{8});
    add("nothing", ObjectDesc(), Null{});
    // The root is moved into the graph here, so add must not be called below this line.
    g.objects.emplace(1, std::move(root));
    g.objects.emplace(2, StringObject{u"shared \U0001F600"});

    ArrayObject objects;
    objects.record = ArrayRecord::SingleObject;
    objects.lengths = {300};
    objects.elementType = ObjectDesc();
    // Filling first and then setting 0, 1 and 5 leaves null runs of 3 (2 to 4) and 294 (6 to 299);
    // the second exceeds what a one-byte count can hold.
    objects.elements.assign(300, Null{});
    objects.elements[0] = Reference{2};
    objects.elements[1] = Primitive::Int32(1);
    objects.elements[5] = Reference{8};
    g.objects.emplace(3, std::move(objects));

    ArrayObject strings;
    strings.record = ArrayRecord::SingleString;
    strings.lengths = {3};
    strings.elementType = StringDesc();
    strings.elements = {Reference{2}, Null{}, Reference{9}};
    g.objects.emplace(4, std::move(strings));
    g.objects.emplace(9, StringObject{u"third"});

    ArrayObject ints;
    ints.record = ArrayRecord::SinglePrimitive;
    ints.lengths = {3};
    ints.elementType = PrimitiveDesc(PrimitiveType::Int32);
    ints.elements = {Primitive::Int32(-1), Primitive::Int32(0), Primitive::Int32(1)};
    g.objects.emplace(5, std::move(ints));

    ArrayObject grid;
    grid.shape = ArrayShape::RectangularOffset;
    grid.lengths = {2, 2};
    // Indices run from 1 to 2 and from -1 to 0, so the first of the 2 * 2 = 4 elements is [1, -1]
    // and the last [2, 0].
    grid.lowerBounds = {1, -1};
    grid.elementType = ClassDesc("Cell", "Seeds");
    grid.elements = {Reference{10}, Null{}, Null{}, Reference{11}};
    g.objects.emplace(6, std::move(grid));
    auto cell = std::make_shared<ClassInfo>();
    cell->name = "Cell";
    cell->libraryName = "Seeds";
    cell->memberNames = {"v"};
    cell->memberTypes = {PrimitiveDesc(PrimitiveType::Single)};
    g.objects.emplace(10, ClassObject{cell, {Primitive::Single(1.5f)}});
    g.objects.emplace(11, ClassObject{cell, {Primitive::Single(-2.0f)}});

    ArrayObject jagged;
    jagged.shape = ArrayShape::Jagged;
    jagged.lengths = {2};
    jagged.elementType = TypeDesc{BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, {}};
    // Row 0 is the same array the root's ints member refers to; row 1 is null.
    jagged.elements = {Reference{5}, Null{}};
    g.objects.emplace(7, std::move(jagged));

    auto loose = std::make_shared<ClassInfo>();
    loose->name = "Loose";
    loose->libraryName = "Other";
    // memberTypes stays empty for this class, so the values alone tell what each member holds.
    loose->hasTypes = false;
    loose->memberNames = {"n", "s", "self"};
    // The last member refers to the object itself, so the graph has a cycle that code walking it
    // must not follow forever.
    g.objects.emplace(8, ClassObject{loose, {Primitive::Int64(-5), Reference{9}, Reference{8}}});
    return g;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: nrbf_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    fs::TinyData empty;
    fs::TinyData one;
    one.AddItem(fs::TinySaveData(u"name", Scrambled(u"Zo\u00EB \U0001F600")));
    std::string error;
    // Built before the first file is written, so a refusal leaves the folder as it was.
    std::optional<std::vector<std::uint8_t>> every = Write(EveryRecord(), &error);
    if (!every) {
        std::fprintf(stderr, "nrbf_seeds: %s\n", error.c_str());
        return 1;
    }
    // The chain stops at the first file that fails: earlier ones remain, later ones are not
    // written, and the exit code is 1.
    bool ok = Put(folder, "profile-game-keys.bin", fs::ProfileCodec::Encode(GameProfile())) &&
              Put(folder, "profile-empty.bin", fs::ProfileCodec::Encode(empty)) &&
              Put(folder, "profile-unicode.bin", fs::ProfileCodec::Encode(one)) &&
              Put(folder, "every-record.bin", *every);
    return ok ? 0 : 1;
}
