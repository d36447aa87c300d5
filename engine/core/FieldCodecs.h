#pragma once
/// How each kind of field reads from level data, writes to the state dump and copies from a
/// template. Included by TypeInfo.h; add a specialisation of FieldCodec for a new kind.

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

// ---- plain values ---------------------------------------------------------------------------

template <class T> struct PlainCopy
{
    static void Copy(T& dst, const T& src, CopyContext&) { dst = src; }
};

template <> struct FieldCodec<bool> : PlainCopy<bool>
{
    static bool Read(const Json& j, bool& out, ReadContext& ctx)
    {
        if (!j.is_boolean())
            return ctx.Error("expected true or false");
        out = j.get<bool>();
        return true;
    }
    static Json Write(bool v, WriteContext&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> : PlainCopy<T>
{
    static bool Read(const Json& j, T& out, ReadContext& ctx)
    {
        if (j.is_number_integer() || j.is_number_unsigned()) {
            long long v = j.is_number_unsigned() ? static_cast<long long>(j.get<unsigned long long>())
                                                 : j.get<long long>();
            if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                (v > 0 && static_cast<unsigned long long>(v) > std::numeric_limits<T>::max()))
                return ctx.Error("number out of range");
            out = static_cast<T>(v);
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // Compared before the conversion, which is undefined for numbers a type cannot hold.
            if (!(d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                  d <= static_cast<double>(std::numeric_limits<T>::max())))
                return ctx.Error("number out of range");
            if (d != static_cast<double>(static_cast<long long>(d)))
                return ctx.Error("expected a whole number");
            out = static_cast<T>(d);
            return true;
        }
        return ctx.Error("expected a whole number");
    }
    static Json Write(T v, WriteContext&) { return v; }
};

/// Every number a level file gives a field lies within -kMaxMagnitude..kMaxMagnitude: finite, and
/// far enough inside a float's range that squaring it (distances, lengths) stays finite too.
constexpr double kMaxMagnitude = 1e9;

/// False (with the error recorded) for a number outside -kMaxMagnitude..kMaxMagnitude.
bool CheckMagnitude(double value, ReadContext& ctx);

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> : PlainCopy<T>
{
    static bool Read(const Json& j, T& out, ReadContext& ctx)
    {
        if (!j.is_number())
            return ctx.Error("expected a number");
        if (!CheckMagnitude(j.get<double>(), ctx))
            return false;
        out = j.get<T>();
        return true;
    }
    static Json Write(T v, WriteContext&) { return v; }
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCopy<E>
{
    static bool Read(const Json& j, E& out, ReadContext& ctx)
    {
        if (j.is_number_integer()) {
            // Read wide: a huge number must not wrap round into a valid value.
            if (j.is_number_unsigned()
                    ? j.get<unsigned long long>() > 0x7fffffffULL
                    : (j.get<long long>() < -0x80000000LL || j.get<long long>() > 0x7fffffffLL))
                return ctx.Error("number out of range");
            out = static_cast<E>(j.get<int>());
            return true;
        }
        if (j.is_string()) {
            if (auto v = EnumFromName<E>(j.get<std::string>())) {
                out = *v;
                return true;
            }
            std::string known;
            if constexpr (DescribedEnum<E>) {
                for (const EnumEntry& e : DescribeEnum(E{}))
                    known += (known.empty() ? "" : ", ") + std::string(e.name);
            }
            return ctx.Error("unknown value \"" + j.get<std::string>() + "\"" +
                             (known.empty() ? "" : " (one of " + known + ")"));
        }
        return ctx.Error("expected a name or a number");
    }
    static Json Write(E v, WriteContext&)
    {
        if constexpr (DescribedEnum<E>)
            return EnumName(v);
        else
            return static_cast<long long>(v);
    }
};

template <> struct FieldCodec<std::string> : PlainCopy<std::string>
{
    static bool Read(const Json& j, std::string& out, ReadContext& ctx)
    {
        if (!j.is_string())
            return ctx.Error("expected a text in quotes");
        out = j.get<std::string>();
        ctx.dataBytes += out.size();
        return true;
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
};

bool ReadFloats(const Json& j, float* out, int count, ReadContext& ctx);

template <> struct FieldCodec<Vec2> : PlainCopy<Vec2>
{
    static bool Read(const Json& j, Vec2& out, ReadContext& ctx) { return ReadFloats(j, &out.x, 2, ctx); }
    static Json Write(Vec2 v, WriteContext&) { return Json::array({v.x, v.y}); }
};

template <> struct FieldCodec<Vec3> : PlainCopy<Vec3>
{
    static bool Read(const Json& j, Vec3& out, ReadContext& ctx) { return ReadFloats(j, &out.x, 3, ctx); }
    static Json Write(Vec3 v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
};

template <> struct FieldCodec<Vec4> : PlainCopy<Vec4>
{
    static bool Read(const Json& j, Vec4& out, ReadContext& ctx) { return ReadFloats(j, &out.x, 4, ctx); }
    static Json Write(Vec4 v, WriteContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
};

/// Rotations read as Euler degrees [pitch, yaw, roll] and dump as quaternions [x, y, z, w].
template <> struct FieldCodec<Quat> : PlainCopy<Quat>
{
    static bool Read(const Json& j, Quat& out, ReadContext& ctx);
    static Json Write(Quat q, WriteContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
};

/// Colours read as [r, g, b] or [r, g, b, a] floats 0..1, or "#rrggbb" / "#rrggbbaa".
template <> struct FieldCodec<Color> : PlainCopy<Color>
{
    static bool Read(const Json& j, Color& out, ReadContext& ctx);
    static Json Write(Color c, WriteContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
};

/// Curves read as [[time, value], ...] or [[time, value, inTangent, outTangent], ...].
template <> struct FieldCodec<Curve> : PlainCopy<Curve>
{
    static bool Read(const Json& j, Curve& out, ReadContext& ctx);
    static Json Write(const Curve& c, WriteContext& ctx);
};

/// Layer masks read as a number, "Everything", "Nothing", or a list of layer names/numbers.
template <> struct FieldCodec<LayerMask> : PlainCopy<LayerMask>
{
    static bool Read(const Json& j, LayerMask& out, ReadContext& ctx);
    static Json Write(LayerMask m, WriteContext&) { return m.bits; }
};

// ---- lists ------------------------------------------------------------------------------------

template <class X> struct FieldCodec<std::vector<X>>
{
    static bool Read(const Json& j, std::vector<X>& out, ReadContext& ctx)
    {
        if (!j.is_array())
            return ctx.Error("expected a list [ ... ]");
        out.clear();
        out.resize(j.size());
        ctx.dataBytes += j.size() * sizeof(X);
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::Step step(ctx, i);
            ok = FieldCodec<X>::Read(j[i], out[i], ctx) && ok;
        }
        return ok;
    }
    static Json Write(const std::vector<X>& v, WriteContext& ctx)
    {
        Json a = Json::array();
        for (const X& x : v)
            a.push_back(FieldCodec<X>::Write(x, ctx));
        return a;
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
    static bool Read(const Json& j, std::vector<bool>& out, ReadContext& ctx)
    {
        if (!j.is_array())
            return ctx.Error("expected a list [ ... ]");
        out.clear();
        ctx.dataBytes += j.size();
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::Step step(ctx, i);
            bool b = false;
            ok = FieldCodec<bool>::Read(j[i], b, ctx) && ok;
            out.push_back(b);
        }
        return ok;
    }
    static Json Write(const std::vector<bool>& v, WriteContext&)
    {
        Json a = Json::array();
        for (bool b : v)
            a.push_back(b);
        return a;
    }
    static void Copy(std::vector<bool>& dst, const std::vector<bool>& src, CopyContext&) { dst = src; }
};

// ---- references -------------------------------------------------------------------------------

/// An object reference reads as a path ("GameManager/Canvas/DeathScreen"; inside a template,
/// relative to the template's root, which is "."), "@id" for an object with that "id", or null.
template <> struct FieldCodec<Ref<GameObject>>
{
    static bool Read(const Json& j, Ref<GameObject>& out, ReadContext& ctx);
    static Json Write(const Ref<GameObject>& r, WriteContext& ctx);
    static void Copy(Ref<GameObject>& dst, const Ref<GameObject>& src, CopyContext& ctx);
};

bool ReadComponentReference(const Json& j, ReadContext& ctx, const std::function<bool(Component*)>& match,
                            const std::function<void(Component*)>& assign, const char* typeName);
Json WriteComponentReference(const Component* c, WriteContext& ctx);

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
    static Json Write(const Ref<T>& r, WriteContext& ctx) { return WriteComponentReference(r.Get(), ctx); }
    static void Copy(Ref<T>& dst, const Ref<T>& src, CopyContext& ctx)
    {
        dst = Ref<T>(static_cast<T*>(ctx.Map(static_cast<Component*>(src.Get()))));
    }
};

/// Assets read as their path inside the content folder ("art/sprites/props/barrel.png") or null.
template <class T> struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>>
{
    static bool Read(const Json& j, std::shared_ptr<T>& out, ReadContext& ctx)
    {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        if (!j.is_string())
            return ctx.Error("expected an asset path in quotes");
        const TypeInfoBase* described = nullptr;
        if constexpr (Describable<T>)
            described = &TypeOf<T>();
        std::shared_ptr<Asset> a = ctx.LoadAsset(typeid(T), j.get<std::string>(), described);
        out = std::static_pointer_cast<T>(a);
        return a != nullptr;
    }
    static Json Write(const std::shared_ptr<T>& a, WriteContext&) { return a ? Json(a->path) : Json(); }
    static void Copy(std::shared_ptr<T>& dst, const std::shared_ptr<T>& src, CopyContext&) { dst = src; }
};

/// Event lists read as [{"target": path, "component": "Type", "method": "Name", "arg": value}, ...].
template <> struct FieldCodec<EventList>
{
    static bool Read(const Json& j, EventList& out, ReadContext& ctx);
    static Json Write(const EventList& e, WriteContext& ctx);
    static void Copy(EventList& dst, const EventList& src, CopyContext& ctx);
};

// ---- records: plain structs with a Describe, read and written as JSON objects ------------------

bool ReadRecordFields(const Json& j, void* record, const TypeInfoBase& info, ReadContext& ctx);
Json WriteRecordFields(const void* record, const TypeInfoBase& info, WriteContext& ctx);

template <class T>
struct FieldCodec<
    T, std::enable_if_t<Describable<T> && !std::is_base_of_v<Component, T> && !std::is_base_of_v<Asset, T>>>
{
    static bool Read(const Json& j, T& out, ReadContext& ctx)
    {
        return ReadRecordFields(j, &out, TypeOf<T>(), ctx);
    }
    static Json Write(const T& v, WriteContext& ctx) { return WriteRecordFields(&v, TypeOf<T>(), ctx); }
    static void Copy(T& dst, const T& src, CopyContext& ctx)
    {
        for (const FieldDesc& f : TypeOf<T>().fields)
            f.copy(&dst, &src, ctx);
    }
};

} // namespace fs
