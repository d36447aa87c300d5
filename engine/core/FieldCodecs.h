#pragma once
/// How each kind of field reads from level data, writes to the state dump and copies from a
/// template. Included by TypeInfo.h; add a specialisation of FieldCodec for a new kind:
///
///     static bool Read(const Json& j, T& out, ReadContext& ctx);   // false: error recorded
///     static void Write(const T& v, Json& out, WriteContext& ctx);  // `out` comes in as null
///     static void Copy(T& dst, const T& src, CopyContext& ctx);
///
/// This header names the JSON type only (engine/core/JsonFwd.h): whatever looks inside a value is
/// a function of FieldCodecs.cpp, so that the files declaring fields stay light to compile. A
/// codec of a file's own that needs more includes engine/core/JsonDocument.h there.

#include "engine/core/TypeInfo.h"

#include "engine/core/Asset.h"
#include "engine/core/Color.h"
#include "engine/core/Contexts.h"
#include "engine/core/Curve.h"
#include "engine/core/EventList.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace fs {

// ---- enums: name tables found by argument-dependent lookup -------------------------------

struct EnumEntry
{
    const char* name;
    int value;
};
using EnumTable = std::vector<EnumEntry>;

/// An enum described as
///     inline const fs::EnumTable& DescribeEnum(AmmoType) { static const fs::EnumTable t{{"Bullet", 0}, ...};
///     return t; }
/// reads by name or by number and dumps by name.
template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires(E e)
{
    {
        DescribeEnum(e)
        } -> std::convertible_to<const EnumTable&>;
};

template <class E> std::string EnumName(E value)
{
    if constexpr (DescribedEnum<E>) {
        for (const EnumEntry& e : DescribeEnum(E{}))
            if (e.value == static_cast<int>(value))
                return e.name;
    }
    return std::to_string(static_cast<long long>(value));
}

template <class E> std::optional<E> EnumFromName(const std::string& name)
{
    if constexpr (DescribedEnum<E>) {
        for (const EnumEntry& e : DescribeEnum(E{}))
            if (name == e.name)
                return static_cast<E>(e.value);
    }
    return std::nullopt;
}

// ---- the JSON work the templates below hand on (FieldCodecs.cpp) ------------------------------

/// A whole number within lo..hi from a number value (a float must be whole); false, with the
/// error recorded, otherwise.
bool ReadWholeNumber(const Json& j, long long lo, unsigned long long hi, long long& out, ReadContext& ctx);
void WriteWholeNumber(long long v, Json& out);
void WriteWholeNumber(unsigned long long v, Json& out);
/// Any number within -kMaxMagnitude..kMaxMagnitude.
bool ReadNumber(const Json& j, float& out, ReadContext& ctx);
bool ReadNumber(const Json& j, double& out, ReadContext& ctx);
void WriteNumber(double v, Json& out);
/// An enum's value from a number, or from a name of `names` (null for an enum without names).
bool ReadEnumValue(const Json& j, int& out, const EnumTable* names, ReadContext& ctx);
void WriteText(const std::string& v, Json& out);
void WriteNull(Json& out);
/// False (with the error recorded) unless `j` is a list; `count` is its length.
bool ReadListSize(const Json& j, std::size_t& count, ReadContext& ctx);
const Json& ListItem(const Json& list, std::size_t index);
/// Makes `out` an empty list; AppendListItem adds a null item and returns it to be written.
void WriteEmptyList(Json& out);
Json& AppendListItem(Json& list);

/// The value `field` writes for `object` (for tools and tests; needs the full JSON header).
Json FieldValue(const FieldDesc& field, const void* object, WriteContext& ctx);

// ---- plain values ---------------------------------------------------------------------------

template <class T> struct PlainCopy
{
    static void Copy(T& dst, const T& src, CopyContext&) { dst = src; }
};

template <> struct FieldCodec<bool> : PlainCopy<bool>
{
    static bool Read(const Json& j, bool& out, ReadContext& ctx);
    static void Write(bool v, Json& out, WriteContext&);
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : PlainCopy<T>
{
    static bool Read(const Json& j, T& out, ReadContext& ctx)
    {
        long long v = 0;
        if (!ReadWholeNumber(j, static_cast<long long>(std::numeric_limits<T>::min()),
                             static_cast<unsigned long long>(std::numeric_limits<T>::max()), v, ctx))
            return false;
        out = static_cast<T>(v);
        return true;
    }
    static void Write(T v, Json& out, WriteContext&)
    {
        if constexpr (std::is_unsigned_v<T>)
            WriteWholeNumber(static_cast<unsigned long long>(v), out);
        else
            WriteWholeNumber(static_cast<long long>(v), out);
    }
};

/// Every number a level file gives a field lies within -kMaxMagnitude..kMaxMagnitude: finite, and
/// far enough inside a float's range that squaring it (distances, lengths) stays finite too.
constexpr double kMaxMagnitude = 1e9;

/// False (with the error recorded) for a number outside -kMaxMagnitude..kMaxMagnitude.
bool CheckMagnitude(double value, ReadContext& ctx);

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> : PlainCopy<T>
{
    static bool Read(const Json& j, T& out, ReadContext& ctx) { return ReadNumber(j, out, ctx); }
    static void Write(T v, Json& out, WriteContext&) { WriteNumber(v, out); }
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCopy<E>
{
    static bool Read(const Json& j, E& out, ReadContext& ctx)
    {
        const EnumTable* names = nullptr;
        if constexpr (DescribedEnum<E>)
            names = &DescribeEnum(E{});
        int v = 0;
        if (!ReadEnumValue(j, v, names, ctx))
            return false;
        out = static_cast<E>(v);
        return true;
    }
    static void Write(E v, Json& out, WriteContext&)
    {
        if constexpr (DescribedEnum<E>)
            WriteText(EnumName(v), out);
        else
            WriteWholeNumber(static_cast<long long>(v), out);
    }
};

template <> struct FieldCodec<std::string> : PlainCopy<std::string>
{
    static bool Read(const Json& j, std::string& out, ReadContext& ctx);
    static void Write(const std::string& v, Json& out, WriteContext&) { WriteText(v, out); }
};

bool ReadFloats(const Json& j, float* out, int count, ReadContext& ctx);

template <> struct FieldCodec<Vec2> : PlainCopy<Vec2>
{
    static bool Read(const Json& j, Vec2& out, ReadContext& ctx) { return ReadFloats(j, &out.x, 2, ctx); }
    static void Write(Vec2 v, Json& out, WriteContext&);
};

template <> struct FieldCodec<Vec3> : PlainCopy<Vec3>
{
    static bool Read(const Json& j, Vec3& out, ReadContext& ctx) { return ReadFloats(j, &out.x, 3, ctx); }
    static void Write(Vec3 v, Json& out, WriteContext&);
};

template <> struct FieldCodec<Vec4> : PlainCopy<Vec4>
{
    static bool Read(const Json& j, Vec4& out, ReadContext& ctx) { return ReadFloats(j, &out.x, 4, ctx); }
    static void Write(Vec4 v, Json& out, WriteContext&);
};

/// Rotations read as Euler degrees [pitch, yaw, roll] and dump as quaternions [x, y, z, w].
template <> struct FieldCodec<Quat> : PlainCopy<Quat>
{
    static bool Read(const Json& j, Quat& out, ReadContext& ctx);
    static void Write(Quat q, Json& out, WriteContext&);
};

/// Colours read as [r, g, b] or [r, g, b, a] floats 0..1, or "#rrggbb" / "#rrggbbaa".
template <> struct FieldCodec<Color> : PlainCopy<Color>
{
    static bool Read(const Json& j, Color& out, ReadContext& ctx);
    static void Write(Color c, Json& out, WriteContext&);
};

/// Curves read as [[time, value], ...] or [[time, value, inTangent, outTangent], ...].
template <> struct FieldCodec<Curve> : PlainCopy<Curve>
{
    static bool Read(const Json& j, Curve& out, ReadContext& ctx);
    static void Write(const Curve& c, Json& out, WriteContext& ctx);
};

/// Layer masks read as a number, "Everything", "Nothing", or a list of layer names/numbers.
template <> struct FieldCodec<LayerMask> : PlainCopy<LayerMask>
{
    static bool Read(const Json& j, LayerMask& out, ReadContext& ctx);
    static void Write(LayerMask m, Json& out, WriteContext&);
};

// ---- lists ------------------------------------------------------------------------------------

template <class X> struct FieldCodec<std::vector<X>>
{
    static bool Read(const Json& j, std::vector<X>& out, ReadContext& ctx)
    {
        std::size_t count = 0;
        if (!ReadListSize(j, count, ctx))
            return false;
        out.clear();
        out.resize(count);
        ctx.dataBytes += count * sizeof(X);
        bool ok = true;
        for (std::size_t i = 0; i < count; ++i) {
            ReadContext::Step step(ctx, i);
            ok = FieldCodec<X>::Read(ListItem(j, i), out[i], ctx) && ok;
        }
        return ok;
    }
    static void Write(const std::vector<X>& v, Json& out, WriteContext& ctx)
    {
        WriteEmptyList(out);
        for (const X& x : v)
            FieldCodec<X>::Write(x, AppendListItem(out), ctx);
    }
    static void Copy(std::vector<X>& dst, const std::vector<X>& src, CopyContext& ctx)
    {
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i)
            FieldCodec<X>::Copy(dst[i], src[i], ctx);
    }
};

template <> struct FieldCodec<std::vector<bool>>
{
    static bool Read(const Json& j, std::vector<bool>& out, ReadContext& ctx);
    static void Write(const std::vector<bool>& v, Json& out, WriteContext&);
    static void Copy(std::vector<bool>& dst, const std::vector<bool>& src, CopyContext&) { dst = src; }
};

// ---- references -------------------------------------------------------------------------------

/// An object reference reads as a path ("GameManager/Canvas/DeathScreen"; inside a template,
/// relative to the template's root, which is "."), "@id" for an object with that "id", or null.
template <> struct FieldCodec<Ref<GameObject>>
{
    static bool Read(const Json& j, Ref<GameObject>& out, ReadContext& ctx);
    static void Write(const Ref<GameObject>& r, Json& out, WriteContext& ctx);
    static void Copy(Ref<GameObject>& dst, const Ref<GameObject>& src, CopyContext& ctx);
};

bool ReadComponentReference(const Json& j, ReadContext& ctx, const std::function<bool(Component*)>& match,
                            const std::function<void(Component*)>& assign, const char* typeName);
void WriteComponentReference(const Component* c, Json& out, WriteContext& ctx);

/// A component reference reads like an object reference and takes the first component of the
/// field's type on that object.
template <class T> struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>
{
    static bool Read(const Json& j, Ref<T>& out, ReadContext& ctx)
    {
        Ref<T>* slot = &out;
        return ReadComponentReference(
            j, ctx, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; },
            [slot](Component* c) { *slot = Ref<T>(dynamic_cast<T*>(c)); }, typeid(T).name());
    }
    static void Write(const Ref<T>& r, Json& out, WriteContext& ctx)
    {
        WriteComponentReference(r.Get(), out, ctx);
    }
    static void Copy(Ref<T>& dst, const Ref<T>& src, CopyContext& ctx)
    {
        dst = Ref<T>(static_cast<T*>(ctx.Map(static_cast<Component*>(src.Get()))));
    }
};

/// Null empties `slot`; a path loads the asset of `kind` into it (null, with the error recorded,
/// when it cannot); anything else is refused and leaves `slot` as it was.
bool ReadAssetPath(const Json& j, std::type_index kind, const TypeInfoBase* described,
                   std::shared_ptr<Asset>& slot, ReadContext& ctx);

/// Assets read as their path inside the content folder ("art/sprites/props/barrel.png") or null.
template <class T> struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>>
{
    static bool Read(const Json& j, std::shared_ptr<T>& out, ReadContext& ctx)
    {
        const TypeInfoBase* described = nullptr;
        if constexpr (Describable<T>)
            described = &TypeOf<T>();
        std::shared_ptr<Asset> slot = out;
        bool ok = ReadAssetPath(j, typeid(T), described, slot, ctx);
        out = std::static_pointer_cast<T>(slot);
        return ok;
    }
    static void Write(const std::shared_ptr<T>& a, Json& out, WriteContext&)
    {
        if (a)
            WriteText(a->path, out);
        else
            WriteNull(out);
    }
    static void Copy(std::shared_ptr<T>& dst, const std::shared_ptr<T>& src, CopyContext&) { dst = src; }
};

/// Event lists read as [{"target": path, "component": "Type", "method": "Name", "arg": value}, ...].
template <> struct FieldCodec<EventList>
{
    static bool Read(const Json& j, EventList& out, ReadContext& ctx);
    static void Write(const EventList& e, Json& out, WriteContext& ctx);
    static void Copy(EventList& dst, const EventList& src, CopyContext& ctx);
};

// ---- records: plain structs with a Describe, read and written as JSON objects ------------------

bool ReadRecordFields(const Json& j, void* record, const TypeInfoBase& info, ReadContext& ctx);
void WriteRecordFields(const void* record, const TypeInfoBase& info, Json& out, WriteContext& ctx);

template <class T>
struct FieldCodec<
    T, std::enable_if_t<Describable<T> && !std::is_base_of_v<Component, T> && !std::is_base_of_v<Asset, T>>>
{
    static bool Read(const Json& j, T& out, ReadContext& ctx)
    {
        return ReadRecordFields(j, &out, TypeOf<T>(), ctx);
    }
    static void Write(const T& v, Json& out, WriteContext& ctx)
    {
        WriteRecordFields(&v, TypeOf<T>(), out, ctx);
    }
    static void Copy(T& dst, const T& src, CopyContext& ctx)
    {
        for (const FieldDesc& f : TypeOf<T>().fields)
            f.copy(&dst, &src, ctx);
    }
};

} // namespace fs
