/*
 * Carries typed fields between JSON and memory, and runs the event lists read that way.
 * ReadRecordFields finds each key in a type's field table and hands the value to that field's
 * reader, which reports problems through ReadContext, where Step objects track the place in the
 * file. Objects named in the data may not exist yet, so references are queued with DeferObject and
 * assigned later through pointers to the fields, which must not move in the meantime. Records and
 * event lists go on after a bad entry, so one pass reports many problems.
 */
#include "engine/core/FieldCodecs.h"

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonDocument.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/TypeRegistry.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace fs {

// ---- message names ----------------------------------------------------------------------------

namespace {
// The two members grow together: ids maps a name to its position in names. Position 0 is taken
// from the start, so the first name registered gets 1.
struct MessageNames
{
    std::unordered_map<std::string, std::uint32_t> ids;
    std::vector<std::string> names{""};
};
MessageNames& Names()
{
    static MessageNames n;
    return n;
}
} // namespace

// Gives equal names the same number for the life of the process. Numbers follow the order of first
// use and can differ between runs, so saved data has to hold the name, as EventCall does.
MessageId::MessageId(std::string_view name)
{
    MessageNames& n = Names();
    auto it = n.ids.find(std::string(name));
    if (it != n.ids.end()) {
        id_ = it->second;
        return;
    }
    id_ = static_cast<std::uint32_t>(n.names.size());
    n.names.emplace_back(name);
    n.ids.emplace(std::string(name), id_);
}

// The reference points into a vector that grows with each new name. Copy the text if it has to
// outlast the creation of another MessageId.
const std::string& MessageId::Name() const
{
    return Names().names[id_];
}

// Null can mean either that the argument holds another type or that it holds a null object.
GameObject* ArgObject(const MessageArg& arg)
{
    if (auto o = std::get_if<GameObject*>(&arg))
        return *o;
    return nullptr;
}

// Returns the first match in component order, so with several components of one kind the earliest
// that is not destroyed wins.
Component* FindComponentOn(GameObject* object, const std::function<bool(Component*)>& match)
{
    if (!object)
        return nullptr;
    for (const auto& c : object->Components())
        if (!c->IsDestroyed() && match(c.get()))
            return c.get();
    return nullptr;
}

// ---- contexts ---------------------------------------------------------------------------------

std::string LoadError::ToString() const
{
    // Empty parts are left out together with their separators. A full message reads like
    // "scenes/a.json:12: Room/Door: speed: expected a number".
    std::string s = file;
    if (line > 0)
        s += ":" + std::to_string(line);
    if (!s.empty())
        s += ": ";
    if (!objectPath.empty())
        s += objectPath + ": ";
    if (!field.empty())
        s += field + ": ";
    return s + message;
}

// Captures the place being read at this moment: the pointer is turned into a line number now,
// because the context moves on. Without a document the line is 0, which ToString leaves out.
LoadError ReadContext::Here(const std::string& message) const
{
    LoadError e;
    e.file = file;
    e.line = document ? document->LineOf(pointer) : 0;
    e.objectPath = objectPath;
    e.field = field;
    e.message = message;
    return e;
}

// Shortens the problems added since from and leaves earlier ones alone. With a limit of N, N + 3
// problems and 2 uncounted ones end as N entries and "and 5 more problems". A short list also gets
// that last line when uncounted is not 0.
void CapProblems(LoadErrors& errors, std::size_t from, const std::string& file, std::size_t uncounted)
{
    std::size_t count = errors.size() > from ? errors.size() - from : 0;
    if (count <= kMaxProblemsListed && uncounted == 0)
        return;
    std::size_t more = uncounted + (count > kMaxProblemsListed ? count - kMaxProblemsListed : 0);
    errors.resize(from + std::min(count, kMaxProblemsListed));
    errors.push_back(
        {file, 0, "", "", "and " + std::to_string(more) + " more problem" + (more == 1 ? "" : "s")});
}

// Returns false in every case, so that readers can report and fail in one statement: return
// ctx.Error(...).
bool ReadContext::Error(const std::string& message)
{
    // A hostile file can hold millions of bad values; past a few thousand they are only counted.
    constexpr std::size_t kMaxKept = 10 * kMaxProblemsListed;
    if (errors && errors->size() >= kMaxKept)
        ++droppedProblems;
    else if (errors)
        errors->push_back(Here(message));
    return false;
}

void ReadContext::DeferObject(const std::string& reference,
                              std::function<bool(GameObject*, std::string*)> assign)
{
    // The place is recorded now, because the pointer, object path and field will have moved on by
    // the time the reference is resolved. The empty message leaves room for the reason.
    deferred.push_back({reference, std::move(assign), Here("")});
}

std::shared_ptr<Asset> ReadContext::LoadAsset(std::type_index kind, const std::string& assetPath,
                                              const TypeInfoBase* described)
{
    if (!assets) {
        Error("assets cannot be loaded here");
        return nullptr;
    }
    // Problems of the asset are gathered apart, so that the first can be worded as the reason why
    // this field failed. The others follow as separate entries with their own file and line.
    LoadErrors local;
    std::shared_ptr<Asset> a = assets->Load(kind, assetPath, local, described);
    if (!a) {
        std::string why = local.empty() ? "cannot load" : local.front().ToString();
        // When the first problem concerns the asset file as a whole, its path is already in the
        // text below, so only the bare message is used.
        if (!local.empty() && local.front().file == assetPath && local.front().line == 0)
            why = local.front().message;
        Error("asset \"" + assetPath + "\": " + why);
        for (std::size_t i = 1; i < local.size(); ++i)
            if (errors)
                errors->push_back(local[i]);
        return nullptr;
    }
    return a;
}

// Returns a layer number from 0 to 31, or -1 once the problem has been reported. Callers must test
// for -1 before they shift by the result.
int ReadContext::Layer(const Json& value)
{
    if (value.is_number_integer()) {
        // Read wide: a huge number must not wrap round into a layer.
        long long l = value.is_number_unsigned() && value.get<unsigned long long>() > kLayerCount
                          ? kLayerCount
                          : value.get<long long>();
        if (l < 0 || l >= kLayerCount) {
            Error("layers are 0..31");
            return -1;
        }
        return static_cast<int>(l);
    }
    if (value.is_string() && layerNames) {
        const std::string name = value.get<std::string>();
        // Unused layers have empty names, so an empty text must not match one of them. If two
        // layers share a name, the lower number wins.
        for (std::size_t i = 0; i < layerNames->size(); ++i)
            if ((*layerNames)[i] == name && !name.empty())
                return static_cast<int>(i);
        Error("unknown layer \"" + name + "\"");
        return -1;
    }
    Error("expected a layer name or number");
    return -1;
}

void ValidateContext::Error(const std::string& field, const std::string& message)
{
    ErrorAt(object, field, message);
}

// The line and path lookups are optional callbacks; without them, or without an object, the
// problem is still reported, just with less of its place.
void ValidateContext::ErrorAt(const GameObject* where, const std::string& field, const std::string& message)
{
    if (!errors)
        return;
    LoadError e;
    e.file = file;
    e.line = where && lineOf ? lineOf(where) : 0;
    e.objectPath = where && pathOf ? pathOf(where) : "";
    e.field = field;
    e.message = message;
    errors->push_back(e);
}

// ---- codecs -----------------------------------------------------------------------------------

namespace {
// Gives 9 significant digits without trailing zeros, so 0.1 prints as "0.1" where std::to_string
// would give "0.100000".
std::string Shortest(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}
} // namespace

bool CheckMagnitude(double value, ReadContext& ctx)
{
    // Written as "inside the limit" so that NaN, for which every comparison is false, is refused
    // as well.
    if (std::abs(value) <= kMaxMagnitude)
        return true;
    return ctx.Error("expected a number from " + Shortest(-kMaxMagnitude) + " to " + Shortest(kMaxMagnitude));
}

// Checks a number, or each number of a list and its nested lists, against bounds that are
// themselves allowed. Other kinds of value pass, since wrong types are for the field's reader to
// report. It stops at the first number out of range.
bool CheckRange(const Json& value, double lo, double hi, ReadContext& ctx)
{
    if (value.is_number()) {
        const double v = value.get<double>();
        if (v >= lo && v <= hi)
            return true;
        return ctx.Error("expected a number from " + Shortest(lo) + " to " + Shortest(hi));
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            ReadContext::Step step(ctx, i);
            if (!CheckRange(value[i], lo, hi, ctx))
                return false;
        }
    }
    return true;
}

// saved_ takes the old pointer before the body extends it. Nested Steps build up the path, such as
// /scenes/2/level for the "level" key of the third scene, and errors reported inside the scope
// find their line through it.
ReadContext::Step::Step(ReadContext& ctx, const std::string& key) : ctx_(ctx), saved_(ctx.pointer)
{
    ctx.pointer = JsonPointerAppend(ctx.pointer, key);
}

ReadContext::Step::Step(ReadContext& ctx, std::size_t index) : ctx_(ctx), saved_(ctx.pointer)
{
    ctx.pointer = JsonPointerAppend(ctx.pointer, index);
}

bool ReadWholeNumber(const Json& j, long long lo, unsigned long long hi, long long& out, ReadContext& ctx)
{
    if (j.is_number_integer() || j.is_number_unsigned()) {
        long long v =
            j.is_number_unsigned() ? static_cast<long long>(j.get<unsigned long long>()) : j.get<long long>();
        // The test for v > 0 matters: a negative v turned into an unsigned number would be huge
        // and fail against hi, although lo may allow it.
        if (v < lo || (v > 0 && static_cast<unsigned long long>(v) > hi))
            return ctx.Error("number out of range");
        out = v;
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Compared before the conversion, which is undefined for numbers a type cannot hold.
        if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)))
            return ctx.Error("number out of range");
        // Accepts 3.0 as 3 and refuses 3.5, by converting to a whole number and back and
        // comparing.
        if (d != static_cast<double>(static_cast<long long>(d)))
            return ctx.Error("expected a whole number");
        out = static_cast<long long>(d);
        return true;
    }
    return ctx.Error("expected a whole number");
}

void WriteWholeNumber(long long v, Json& out)
{
    out = v;
}

// A separate overload for unsigned numbers, so that values above the signed range keep their size
// in the JSON.
void WriteWholeNumber(unsigned long long v, Json& out)
{
    out = v;
}

namespace {
template <class T> bool ReadAnyNumber(const Json& j, T& out, ReadContext& ctx)
{
    if (!j.is_number())
        return ctx.Error("expected a number");
    // Tested as a double before the conversion to T, so a number too large for a float is reported
    // and never stored. On failure out keeps its old value.
    if (!CheckMagnitude(j.get<double>(), ctx))
        return false;
    out = j.get<T>();
    return true;
}
} // namespace

bool ReadNumber(const Json& j, float& out, ReadContext& ctx)
{
    return ReadAnyNumber(j, out, ctx);
}

bool ReadNumber(const Json& j, double& out, ReadContext& ctx)
{
    return ReadAnyNumber(j, out, ctx);
}

// Floats are widened to double on the way in, which is exact but shows in the file: 0.1f is
// written as 0.10000000149011612.
void WriteNumber(double v, Json& out)
{
    out = v;
}

// Takes either a name from the table, matched with its exact case, or a plain number. A number
// only has to fit an int and need not belong to an entry of the table.
bool ReadEnumValue(const Json& j, int& out, const EnumTable* names, ReadContext& ctx)
{
    if (j.is_number_integer()) {
        // Read wide: a huge number must not wrap round into a valid value.
        if (j.is_number_unsigned()
                ? j.get<unsigned long long>() > 0x7fffffffULL
                : (j.get<long long>() < -0x80000000LL || j.get<long long>() > 0x7fffffffLL))
            return ctx.Error("number out of range");
        out = j.get<int>();
        return true;
    }
    if (j.is_string()) {
        const std::string& name = j.get_ref<const std::string&>();
        std::string known;
        if (names) {
            for (const EnumEntry& e : *names) {
                if (name == e.name) {
                    out = e.value;
                    return true;
                }
            }
            // Reached when no name matched, so the message can list the valid ones, as in "(one of
            // Box, Sphere)".
            for (const EnumEntry& e : *names)
                known += (known.empty() ? "" : ", ") + std::string(e.name);
        }
        return ctx.Error("unknown value \"" + name + "\"" + (known.empty() ? "" : " (one of " + known + ")"));
    }
    return ctx.Error("expected a name or a number");
}

void WriteText(const std::string& v, Json& out)
{
    out = v;
}

void WriteNull(Json& out)
{
    out = nullptr;
}

bool ReadListSize(const Json& j, std::size_t& count, ReadContext& ctx)
{
    if (!j.is_array())
        return ctx.Error("expected a list [ ... ]");
    count = j.size();
    return true;
}

const Json& ListItem(const Json& list, std::size_t index)
{
    return list[index];
}

void WriteEmptyList(Json& out)
{
    out = Json::array();
}

// Adds a null item and returns it for the caller to fill. The next append may move the items, so
// finish with the reference before adding another.
Json& AppendListItem(Json& list)
{
    list.push_back(Json());
    return list.back();
}

Json FieldValue(const FieldDesc& field, const void* object, WriteContext& ctx)
{
    Json out;
    field.write(object, out, ctx);
    return out;
}

bool FieldCodec<bool>::Read(const Json& j, bool& out, ReadContext& ctx)
{
    if (!j.is_boolean())
        return ctx.Error("expected true or false");
    out = j.get<bool>();
    return true;
}

void FieldCodec<bool>::Write(bool v, Json& out, WriteContext&)
{
    out = v;
}

bool FieldCodec<std::string>::Read(const Json& j, std::string& out, ReadContext& ctx)
{
    if (!j.is_string())
        return ctx.Error("expected a text in quotes");
    out = j.get<std::string>();
    // Adds up the size of the texts read, as the list reader below does with its item count.
    ctx.dataBytes += out.size();
    return true;
}

void FieldCodec<Vec2>::Write(Vec2 v, Json& out, WriteContext&)
{
    out = Json::array({v.x, v.y});
}

void FieldCodec<Vec3>::Write(Vec3 v, Json& out, WriteContext&)
{
    out = Json::array({v.x, v.y, v.z});
}

void FieldCodec<Vec4>::Write(Vec4 v, Json& out, WriteContext&)
{
    out = Json::array({v.x, v.y, v.z, v.w});
}

void FieldCodec<Quat>::Write(Quat q, Json& out, WriteContext&)
{
    out = Json::array({q.x, q.y, q.z, q.w});
}

void FieldCodec<Color>::Write(Color c, Json& out, WriteContext&)
{
    out = Json::array({c.r, c.g, c.b, c.a});
}

void FieldCodec<LayerMask>::Write(LayerMask m, Json& out, WriteContext&)
{
    out = m.bits;
}

// std::vector<bool> packs its items and cannot hand out a bool&, so each one is read into a local
// first.
bool FieldCodec<std::vector<bool>>::Read(const Json& j, std::vector<bool>& out, ReadContext& ctx)
{
    if (!j.is_array())
        return ctx.Error("expected a list [ ... ]");
    out.clear();
    ctx.dataBytes += j.size();
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Step step(ctx, i);
        bool b = false;
        // Read stands to the left of && so that it still runs after an earlier failure and every
        // bad item is reported. A bad item is stored as false, which keeps the later ones at their
        // own index.
        ok = FieldCodec<bool>::Read(j[i], b, ctx) && ok;
        out.push_back(b);
    }
    return ok;
}

void FieldCodec<std::vector<bool>>::Write(const std::vector<bool>& v, Json& out, WriteContext&)
{
    out = Json::array();
    for (bool b : v)
        out.push_back(b);
}

bool ReadAssetPath(const Json& j, std::type_index kind, const TypeInfoBase* described,
                   std::shared_ptr<Asset>& slot, ReadContext& ctx)
{
    // Null is a valid value and empties the slot. A path that fails to load also leaves the slot
    // empty, but returns false.
    if (j.is_null()) {
        slot.reset();
        return true;
    }
    if (!j.is_string())
        return ctx.Error("expected an asset path in quotes");
    slot = ctx.LoadAsset(kind, j.get<std::string>(), described);
    return slot != nullptr;
}

// Needs exactly count numbers. They are written one at a time, so after a failure out may hold
// some new values; callers that must keep the old ones read into a local array.
bool ReadFloats(const Json& j, float* out, int count, ReadContext& ctx)
{
    if (!j.is_array() || static_cast<int>(j.size()) != count)
        return ctx.Error("expected a list of " + std::to_string(count) + " numbers");
    for (int i = 0; i < count; ++i) {
        if (!j[i].is_number())
            return ctx.Error("expected a list of " + std::to_string(count) + " numbers");
        ReadContext::Step step(ctx, static_cast<std::size_t>(i));
        // Too large a number is reported at its own item, while a wrong type above is reported for
        // the list as a whole.
        if (!CheckMagnitude(j[i].get<double>(), ctx))
            return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool FieldCodec<Quat>::Read(const Json& j, Quat& out, ReadContext& ctx)
{
    float e[3];
    if (!ReadFloats(j, e, 3, ctx))
        return false;
    out = FromEuler(Vec3(e[0], e[1], e[2]));
    return true;
}

namespace {
// Returns -1 for anything that is not a hex digit, in either case.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool FieldCodec<Color>::Read(const Json& j, Color& out, ReadContext& ctx)
{
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {1, 1, 1, 1};
            // Starts behind the '#' and takes two digits per channel: "#ff8800" gives 255, 136 and
            // 0, stored as 1, 0.533 and 0. Alpha keeps its preset of 1 unless the text has nine
            // characters.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0)
                    return ctx.Error("expected a colour like \"#ff8800\"");
                c[i / 2] = (hi * 16 + lo) / 255.0f;
            }
            out = {c[0], c[1], c[2], c[3]};
            return true;
        }
        return ctx.Error("expected a colour like \"#ff8800\" or [r, g, b, a]");
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // With three numbers alpha stays 1. The channels are not limited to 1, so brighter colours
        // can be given this way.
        float c[4] = {1, 1, 1, 1};
        if (!ReadFloats(j, c, static_cast<int>(j.size()), ctx))
            return false;
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    return ctx.Error("expected a colour like \"#ff8800\" or [r, g, b, a]");
}

bool FieldCodec<Curve>::Read(const Json& j, Curve& out, ReadContext& ctx)
{
    if (!j.is_array())
        return ctx.Error("expected a list of keys [[time, value], ...]");
    std::vector<CurveKey> keys;
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Step step(ctx, i);
        const Json& k = j[i];
        // Three numbers are refused, since a key has either both tangents or none.
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            return ctx.Error("a key is [time, value] or [time, value, inTangent, outTangent]");
        float v[4] = {0, 0, 0, 0};
        if (!ReadFloats(k, v, static_cast<int>(k.size()), ctx))
            return false;
        // The last member is true only for keys of four numbers; keys of two are left for the
        // curve to give smooth tangents.
        keys.push_back({v[0], v[1], v[2], v[3], k.size() == 4});
    }
    out = Curve(std::move(keys));
    return true;
}

void FieldCodec<Curve>::Write(const Curve& c, Json& out, WriteContext&)
{
    out = Json::array();
    for (const CurveKey& k : c.Keys())
        out.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
}

// A bare number is the mask itself, but a number inside a list is a layer: 3 means layers 0 and 1,
// while [3] means layer 3 alone.
bool FieldCodec<LayerMask>::Read(const Json& j, LayerMask& out, ReadContext& ctx)
{
    if (j.is_number_integer() || j.is_number_unsigned()) {
        long long v = j.get<long long>();
        // Negative numbers are allowed because a mask may be written as a signed 32-bit value; -1
        // becomes 0xffffffff, with every layer set.
        if (v < -2147483648LL || v > 0xffffffffLL)
            return ctx.Error("a layer mask is a 32-bit number");
        out.bits = static_cast<std::uint32_t>(v);
        return true;
    }
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s == "Everything") {
            out = LayerMask::Everything();
            return true;
        }
        if (s == "Nothing") {
            out.bits = 0;
            return true;
        }
        // The two special words are tested first, so a layer that has one of them as its name
        // cannot be picked by a plain text.
        int l = ctx.Layer(j);
        if (l < 0)
            return false;
        out = LayerMask::Only(l);
        return true;
    }
    if (j.is_array()) {
        LayerMask m;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::Step step(ctx, i);
            int l = ctx.Layer(j[i]);
            if (l < 0)
                return false;
            // Each layer adds its bit: layers 0 and 3 give 1 | 8 = 9.
            m.bits |= 1u << l;
        }
        // Assigned only once the whole list has been read, so a bad entry leaves out unchanged.
        out = m;
        return true;
    }
    return ctx.Error("expected a layer mask: a number, \"Everything\", or a list of layer names");
}

bool FieldCodec<Ref<GameObject>>::Read(const Json& j, Ref<GameObject>& out, ReadContext& ctx)
{
    if (j.is_null()) {
        out.Reset();
        return true;
    }
    if (!j.is_string() || j.get<std::string>().empty())
        return ctx.Error("expected an object path in quotes, or null");
    // The named object may stand further down in the file, so only its path is kept for now. The
    // lambda writes through this pointer later, so out must stay at the same address until then.
    Ref<GameObject>* slot = &out;
    ctx.DeferObject(j.get<std::string>(), [slot](GameObject* o, std::string*) {
        *slot = Ref<GameObject>(o);
        return true;
    });
    return true;
}

void FieldCodec<Ref<GameObject>>::Write(const Ref<GameObject>& r, Json& out, WriteContext& ctx)
{
    GameObject* o = r.Get();
    if (!o)
        out = nullptr;
    else
        out = ctx.pathOf ? ctx.pathOf(o) : o->Path();
}

void FieldCodec<Ref<GameObject>>::Copy(Ref<GameObject>& dst, const Ref<GameObject>& src, CopyContext& ctx)
{
    // Goes through ctx.Map, so the copy can refer to another object than its source does.
    dst = Ref<GameObject>(ctx.Map(src.Get()));
}

bool ReadComponentReference(const Json& j, ReadContext& ctx, const std::function<bool(Component*)>& match,
                            const std::function<void(Component*)>& assign, const char*)
{
    if (j.is_null()) {
        assign(nullptr);
        return true;
    }
    if (!j.is_string() || j.get<std::string>().empty())
        return ctx.Error("expected an object path in quotes, or null");
    // match and assign are captured by value, because the call is made later, when the references
    // passed in may be gone. An object without a fitting component makes the lambda return false,
    // with the reason in why.
    ctx.DeferObject(j.get<std::string>(), [match, assign](GameObject* o, std::string* why) {
        Component* c = FindComponentOn(o, match);
        if (!c) {
            if (why)
                *why = "object \"" + o->Path() + "\" has no component of the kind this field needs";
            return false;
        }
        assign(c);
        return true;
    });
    return true;
}

void WriteComponentReference(const Component* c, Json& out, WriteContext& ctx)
{
    if (!c) {
        out = nullptr;
        return;
    }
    const GameObject& o = c->Object();
    std::string path = ctx.pathOf ? ctx.pathOf(&o) : o.Path();
    // The type name after '#' says which component is meant, which the object's path alone would
    // leave open.
    out = path + "#" + c->Type().name;
}

namespace {
// Picks the argument's type from the JSON value: 3 becomes an int and 3.0 a float, so the test for
// integers has to come before the one for numbers. Null stays empty, which lets Invoke pass its
// own argument on. For an object only objectSlot is filled, as the object itself cannot be looked
// up yet.
bool ReadArgument(const Json& j, MessageArg& out, ReadContext& ctx,
                  std::function<void(GameObject*)>& objectSlot)
{
    if (j.is_null()) {
        out = std::monostate{};
    } else if (j.is_boolean()) {
        out = j.get<bool>();
    } else if (j.is_number_integer()) {
        out = j.get<int>();
    } else if (j.is_number()) {
        out = j.get<float>();
    } else if (j.is_string()) {
        out = j.get<std::string>();
    } else if (j.is_array() && j.size() == 3) {
        Vec3 v;
        if (!ReadFloats(j, &v.x, 3, ctx))
            return false;
        out = v;
    } else if (j.is_object() && j.size() == 1 && j.contains("object") && j["object"].is_string()) {
        objectSlot = [&out](GameObject* o) { out = o; };
        return true;
    } else {
        return ctx.Error("an argument is a number, true/false, a text, [x, y, z] or {\"object\": path}");
    }
    return true;
}
// Whether an event-list call reaches something on its target: a component (of the named type,
// when one is given) with the operation, or the object's own SetActive, or SetEnabled on a
// component. Mirrors what EventList::Invoke does, so a call that would do nothing is refused.
bool CallFindsItsOperation(const EventCall& call, const GameObject& target, std::string* why)
{
    // SetActive belongs to the object itself, so it needs no component, but only when the call
    // names no component type.
    if (call.method == "SetActive" && call.component.empty())
        return true;
    MessageId id(call.method);
    std::vector<std::string> known;
    if (call.component.empty())
        known.push_back("SetActive");
    bool anyComponent = false;
    for (const auto& comp : target.Components()) {
        if (!call.component.empty() && comp->Type().name != call.component)
            continue;
        if (comp->Type().FindMethod(id))
            return true;
        anyComponent = true;
        // Collects the operations seen on the way, so that a misspelt name can be answered with a
        // suggestion.
        for (const MethodDesc& m : comp->Type().methods)
            known.push_back(m.name);
    }
    // Any component that fits can be enabled or disabled, even if its type does not list the
    // operation.
    if (anyComponent && call.method == "SetEnabled")
        return true;
    if (anyComponent)
        known.push_back("SetEnabled");
    if (why)
        *why = "object \"" + target.Path() + "\" has no " +
               (call.component.empty() ? "component" : call.component) + " with an operation \"" +
               call.method + "\"" + SuggestName(call.method, known);
    return false;
}
} // namespace

bool FieldCodec<EventList>::Read(const Json& j, EventList& out, ReadContext& ctx)
{
    if (!j.is_array())
        return ctx.Error("expected a list of calls [{\"target\": ..., \"method\": ...}]");
    out.calls.clear();
    // Sized once, before the loop, because the deferred lambdas below keep pointers to the calls
    // and their arguments. Adding calls one by one could move them and leave those pointers
    // dangling.
    out.calls.resize(j.size());
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Step step(ctx, i);
        const Json& c = j[i];
        EventCall& call = out.calls[i];
        if (!c.is_object() || !c.contains("target") || !c.contains("method") || !c["method"].is_string()) {
            ok = ctx.Error("a call needs \"target\" and \"method\"");
            continue;
        }
        for (auto& [key, v] : c.items())
            if (key != "target" && key != "method" && key != "component" && key != "arg") {
                ReadContext::Step s(ctx, key);
                // Error returns false, so this marks the list as failed while the loop goes on to
                // the next key.
                ok = ctx.Error("unknown key \"" + key + "\" in a call");
            }
        call.method = c["method"].get<std::string>();
        if (c.contains("component")) {
            if (!c["component"].is_string())
                ok = ctx.Error("\"component\" is a component type name");
            else
                call.component = c["component"].get<std::string>();
        }
        {
            // The target is found, and its operation checked, once every object of the file exists.
            ReadContext::Step s(ctx, "target");
            const Json& target = c["target"];
            if (!target.is_string() || target.get<std::string>().empty())
                ok = ctx.Error("a call's target is an object path in quotes");
            else
                ctx.DeferObject(target.get<std::string>(),
                                [callPtr = &call](GameObject* o, std::string* why) {
                                    callPtr->target = Ref<GameObject>(o);
                                    return CallFindsItsOperation(*callPtr, *o, why);
                                });
        }
        if (c.contains("arg")) {
            ReadContext::Step s(ctx, "arg");
            std::function<void(GameObject*)> objectSlot;
            if (!ReadArgument(c["arg"], call.arg, ctx, objectSlot))
                ok = false;
            else if (objectSlot) {
                MessageArg* arg = &call.arg;
                ctx.DeferObject(c["arg"]["object"].get<std::string>(), [arg](GameObject* o, std::string*) {
                    *arg = o;
                    return true;
                });
            }
        }
    }
    return ok;
}

void FieldCodec<EventList>::Write(const EventList& e, Json& out, WriteContext& ctx)
{
    out = Json::array();
    for (const EventCall& c : e.calls) {
        Json j = Json::object();
        FieldCodec<Ref<GameObject>>::Write(c.target, j["target"], ctx);
        if (!c.component.empty())
            j["component"] = c.component;
        j["method"] = c.method;
        out.push_back(j);
    }
}

void FieldCodec<EventList>::Copy(EventList& dst, const EventList& src, CopyContext& ctx)
{
    // Only the calls bound in level data are copied. Listeners added at run time are not taken
    // over, and those already on dst stay.
    dst.calls = src.calls;
    for (EventCall& c : dst.calls) {
        c.target = Ref<GameObject>(ctx.Map(c.target.Get()));
        // An object passed as argument is mapped just like the target, so that a copied group of
        // objects does not call back into its source.
        if (auto o = std::get_if<GameObject*>(&c.arg))
            c.arg = ctx.Map(*o);
    }
}

void EventList::Invoke(const MessageArg& dynamicArg) const
{
    // Copies: a call may change this list (a listener removing itself, a scene load).
    std::vector<EventCall> calls = this->calls;
    for (const EventCall& c : calls) {
        GameObject* target = c.target.Get();
        if (!target)
            continue;
        // An authored argument wins; the one given to Invoke is used only when the call has none.
        const MessageArg& arg = std::holds_alternative<std::monostate>(c.arg) ? dynamicArg : c.arg;
        if (c.method == "SetActive" && c.component.empty()) {
            target->SetActive(ConvertArg<bool>(arg));
            continue;
        }
        MessageId id(c.method);
        // Goes by index and asks for the list again each round, because a called operation may add
        // components, and that could invalidate iterators.
        for (std::size_t i = 0; i < target->Components().size(); ++i) {
            Component* comp = target->Components()[i].get();
            if (comp->IsDestroyed())
                continue;
            if (!c.component.empty() && comp->Type().name != c.component)
                continue;
            // A type that has its own SetEnabled operation gets that one called below; the
            // built-in switch serves the others.
            if (c.method == "SetEnabled" && !comp->Type().FindMethod(id)) {
                comp->SetEnabled(ConvertArg<bool>(arg));
                continue;
            }
            if (const MethodDesc* m = comp->Type().FindMethod(id))
                m->invoke(comp->Type().Self(comp), arg);
        }
    }
    // Copied for the same reason as the calls. Listeners receive Invoke's argument, never an
    // authored one.
    auto listeners = listeners_;
    for (auto& l : listeners)
        l(dynamicArg);
}

// ---- records ----------------------------------------------------------------------------------

namespace {
// Counts the single-letter insertions, deletions and replacements that turn a into b, ignoring
// case: "sped" to "speed" is 1. Two rows are enough, because each cell needs only its left, upper
// and upper-left neighbours.
std::size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        prev[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t sub = prev[j - 1] + (std::tolower(a[i - 1]) == std::tolower(b[j - 1]) ? 0 : 1);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
        }
        std::swap(prev, cur);
    }
    // The swap at the end of each round leaves the newest row in prev. With an empty a no round
    // runs, and prev still holds the right answer, the length of b.
    return prev[b.size()];
}
} // namespace

std::string SuggestName(const std::string& wrong, const std::vector<std::string>& known)
{
    std::string best;
    // Starting at 3 with a strict comparison accepts at most two wrong letters and keeps the first
    // of equally close names. "postion" finds "position" at distance 1.
    std::size_t bestDistance = 3;
    for (const std::string& k : known) {
        std::size_t d = EditDistance(wrong, k);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best.empty() ? "" : " (did you mean \"" + best + "\"?)";
}

// Reads the keys present in the JSON; fields it does not mention keep the values they had. Unknown
// keys count as errors, so a misspelt field does not go unnoticed.
bool ReadRecordFields(const Json& j, void* record, const TypeInfoBase& info, ReadContext& ctx)
{
    if (!j.is_object())
        return ctx.Error("expected an object { ... }");
    bool ok = true;
    std::string savedField = ctx.field;
    for (auto& [key, value] : j.items()) {
        ReadContext::Step step(ctx, key);
        const FieldDesc* f = info.FindField(key);
        // Nested records build up a dotted name: key "range" read inside field "light" is reported
        // as "light.range".
        std::string fieldName = savedField.empty() ? key : savedField + "." + key;
        ctx.field = fieldName;
        if (!f) {
            std::vector<std::string> names;
            for (const FieldDesc& d : info.fields)
                names.push_back(d.name);
            ok = ctx.Error("unknown field" + SuggestName(key, names));
            continue;
        }
        // The reader comes before && so that every field is read and reported, even after a
        // failure.
        ok = f->read(record, value, ctx) && ok;
    }
    // Put back for the caller, which may be this same function one level up, halfway through its
    // own fields.
    ctx.field = savedField;
    return ok;
}

// Writes every field the type describes, including those that still hold their defaults.
void WriteRecordFields(const void* record, const TypeInfoBase& info, Json& out, WriteContext& ctx)
{
    out = Json::object();
    for (const FieldDesc& f : info.fields)
        f.write(record, out[f.name], ctx);
}

} // namespace fs
