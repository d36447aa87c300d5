#pragma once
/// Field tables: one declaration per type feeds the scene loader, the template copier, the state
/// dump, the inspector and event lists.
///
///     static void Describe(TypeInfo<DoorScript>& t)
///     {
///         t.Field("speed", &DoorScript::speed)
///          .Message("Interaction", &DoorScript::Interaction)
///          .Operation("OpenDoor", &DoorScript::OpenDoor);
///     }
///
/// Any type with a static Describe works: components, data assets, and plain records kept in
/// lists (those read and write as JSON objects).
///
/// A derived class takes its base class's table with Base, then adds its own:
///
///     static void Describe(TypeInfo<HitscanWeapon>& t)
///     {
///         t.Base<Weapon>()
///          .Field("weaponDamage", &HitscanWeapon::weaponDamage);
///     }
///
/// Base copies the base's fields, messages, operations and level checks (not its class-wide
/// Static values, which stay with the class that declares them). The base needs a Describe of its
/// own; it may be abstract and need not be registered. An entry the derived class names again
/// replaces the base's in place, so a derived class can narrow a base field or a message.
/// Field also takes a base member directly (t.Field("baseFOV", &Weapon::baseFOV)).

#include "engine/core/JsonFwd.h"
#include "engine/core/Math.h"
#include "engine/core/MessageArg.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

namespace fs {

class ReadContext;
class WriteContext;
class CopyContext;

struct FieldDesc
{
    std::string name;
    std::function<bool(void* object, const Json& value, ReadContext& ctx)> read;
    /// Writes the field's value into `out`, which comes in as null.
    std::function<void(const void* object, Json& out, WriteContext& ctx)> write;
    std::function<void(void* dst, const void* src, CopyContext& ctx)> copy;
};

/// What kind of argument a method takes, for checking event lists when they load.
enum class ArgKind
{
    None,
    Float,
    Int,
    Bool,
    Vec3,
    String,
    Object
};

struct MethodDesc
{
    MessageId id;
    std::string name;
    ArgKind arg = ArgKind::None;
    bool isMessage = false;
    std::function<void(void* object, const MessageArg& arg)> invoke;
};

/// Engine moments a component type actually implements, so the scene only ticks those.
enum MomentFlags : std::uint32_t
{
    kHasUpdate = 1u << 0,
    kHasFixedUpdate = 1u << 1,
    kHasDrawGizmos = 1u << 2,
    kHasApplicationQuit = 1u << 3,
    kHasPrefetchUpdate = 1u << 4,
};

class ValidateContext;

class TypeInfoBase
{
public:
    virtual ~TypeInfoBase() = default;

    std::string name;
    std::type_index type = typeid(void);
    std::vector<FieldDesc> fields;
    std::vector<FieldDesc> statics;
    std::vector<MethodDesc> methods;
    std::uint32_t moments = 0;
    /// sizeof a component of this type (0 for other types): loops over thousands ask ahead for all
    /// of each one.
    std::uint32_t size = 0;
    /// Makes a new component of this type (empty for types that are not components).
    std::function<std::unique_ptr<Component>()> createComponent;
    /// The address of the described object inside a component of this type (what the field and
    /// method functions take).
    void* (*componentSelf)(Component*) = nullptr;
    const void* (*componentSelfConst)(const Component*) = nullptr;
    /// Makes a new instance for data assets and records.
    std::function<std::shared_ptr<void>()> createShared;
    /// Makes a new, empty data asset of this type (types derived from Asset only).
    std::function<std::shared_ptr<class Asset>()> createAsset;
    /// Level-data checks run on a loaded, not yet started scene.
    std::vector<std::function<void(const void* object, ValidateContext& ctx)>> validators;

    void* Self(Component* c) const { return componentSelf ? componentSelf(c) : static_cast<void*>(c); }
    const void* Self(const Component* c) const
    {
        return componentSelfConst ? componentSelfConst(c) : static_cast<const void*>(c);
    }

    const MethodDesc* FindMethod(MessageId id) const
    {
        for (const MethodDesc& m : methods)
            if (m.id == id)
                return &m;
        return nullptr;
    }
    const FieldDesc* FindField(std::string_view fieldName) const
    {
        for (const FieldDesc& f : fields)
            if (f.name == fieldName)
                return &f;
        return nullptr;
    }
};

template <class T, class Enable = void> struct FieldCodec;

/// True when `value` (a number, or a list of numbers and lists) lies within lo..hi; otherwise
/// records "expected a number from lo to hi" and returns false. Other values pass (their codec
/// says what is wrong with them).
bool CheckRange(const Json& value, double lo, double hi, ReadContext& ctx);

template <class A> constexpr ArgKind ArgKindOf()
{
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        return ArgKind::Int;
    else if constexpr (std::is_same_v<D, Vec3>)
        return ArgKind::Vec3;
    else if constexpr (std::is_same_v<D, std::string>)
        return ArgKind::String;
    else if constexpr (std::is_pointer_v<D>)
        return ArgKind::Object;
    else
        static_assert(sizeof(D) == 0, "unsupported message argument type");
}

/// Converts a message argument to the parameter type a method takes. Numbers convert between
/// float, int and enums; anything that does not fit gives the type's zero.
template <class A> std::decay_t<A> ConvertArg(const MessageArg& arg);

GameObject* ArgObject(const MessageArg& arg);
Component* FindComponentOn(GameObject* object, const std::function<bool(Component*)>& match);

template <class A> std::decay_t<A> ConvertArg(const MessageArg& arg)
{
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
        if (auto b = std::get_if<bool>(&arg))
            return *b;
        if (auto i = std::get_if<int>(&arg))
            return *i != 0;
        if (auto f = std::get_if<float>(&arg))
            return *f != 0;
        return false;
    } else if constexpr (std::is_arithmetic_v<D> || std::is_enum_v<D>) {
        if (auto f = std::get_if<float>(&arg))
            return static_cast<D>(*f);
        if (auto i = std::get_if<int>(&arg))
            return static_cast<D>(*i);
        if (auto b = std::get_if<bool>(&arg))
            return static_cast<D>(*b ? 1 : 0);
        return D{};
    } else if constexpr (std::is_same_v<D, Vec3>) {
        if (auto v = std::get_if<Vec3>(&arg))
            return *v;
        return Vec3(0);
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto s = std::get_if<std::string>(&arg))
            return *s;
        return {};
    } else if constexpr (std::is_same_v<D, GameObject*>) {
        return ArgObject(arg);
    } else if constexpr (std::is_pointer_v<D>) {
        // A component parameter: the first component of that type on the object given.
        using C = std::remove_pointer_t<D>;
        GameObject* o = ArgObject(arg);
        return static_cast<D>(
            FindComponentOn(o, [](Component* c) { return dynamic_cast<C*>(c) != nullptr; }));
    } else {
        static_assert(sizeof(D) == 0, "unsupported message argument type");
    }
}

template <class T> class TypeInfo;

template <class T>
concept Describable = requires(TypeInfo<T>& t)
{
    T::Describe(t);
};

template <class T> class TypeInfo : public TypeInfoBase
{
public:
    TypeInfo() { type = typeid(T); }

    template <class F, class C>
    requires std::is_base_of_v<C, T> TypeInfo& Field(const char* fieldName, F C::*baseMember)
    {
        F T::*member = baseMember;
        FieldDesc d;
        d.name = fieldName;
        d.read = [member](void* o, const Json& j, ReadContext& ctx) {
            return FieldCodec<F>::Read(j, static_cast<T*>(o)->*member, ctx);
        };
        d.write = [member](const void* o, Json& out, WriteContext& ctx) {
            FieldCodec<F>::Write(static_cast<const T*>(o)->*member, out, ctx);
        };
        d.copy = [member](void* dst, const void* src, CopyContext& ctx) {
            FieldCodec<F>::Copy(static_cast<T*>(dst)->*member, static_cast<const T*>(src)->*member, ctx);
        };
        ReplaceField(std::move(d));
        return *this;
    }

    /// Narrows the field declared just before to `lo`..`hi`: a number, or every number of a list or
    /// vector, outside it is refused when a level loads and by --validate. (Every number field
    /// already lies within the finite range of FieldCodecs.h; this is for the sensible one.)
    TypeInfo& Range(double lo, double hi)
    {
        assert(!fields.empty() && "Range follows the Field it narrows");
        FieldDesc& f = fields[lastField_];
        f.read = [lo, hi, read = std::move(f.read)](void* o, const Json& j, ReadContext& ctx) {
            return CheckRange(j, lo, hi, ctx) && read(o, j, ctx);
        };
        return *this;
    }

    /// Everything B's Describe declares (see the top of this file), at this point in the table.
    template <class B> TypeInfo& Base()
    {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base takes a base class of T");
        static_assert(Describable<B>, "the base class needs a Describe of its own");
        // Built here rather than taken from TypeOf<B>() so the base's own table is not required
        // to be finished first (Describe functions may run in any order at start-up).
        TypeInfo<B> base;
        B::Describe(base);
        auto down = [](void* o) -> void* { return static_cast<B*>(static_cast<T*>(o)); };
        auto downConst = [](const void* o) -> const void* {
            return static_cast<const B*>(static_cast<const T*>(o));
        };
        for (FieldDesc& f : base.fields) {
            FieldDesc d;
            d.name = f.name;
            d.read = [down, read = std::move(f.read)](void* o, const Json& j, ReadContext& ctx) {
                return read(down(o), j, ctx);
            };
            d.write = [downConst, write = std::move(f.write)](const void* o, Json& out, WriteContext& ctx) {
                write(downConst(o), out, ctx);
            };
            d.copy = [down, downConst, copy = std::move(f.copy)](void* dst, const void* src,
                                                                 CopyContext& ctx) {
                copy(down(dst), downConst(src), ctx);
            };
            ReplaceField(std::move(d));
        }
        for (MethodDesc& m : base.methods) {
            m.invoke = [down, invoke = std::move(m.invoke)](void* o, const MessageArg& a) {
                invoke(down(o), a);
            };
            Replace(std::move(m));
        }
        for (auto& check : base.validators)
            validators.push_back([downConst, check = std::move(check)](const void* o, ValidateContext& ctx) {
                check(downConst(o), ctx);
            });
        return *this;
    }

    /// A class-wide value, shown in the state dump under the class name.
    template <class F> TypeInfo& Static(const char* fieldName, F* value)
    {
        FieldDesc d;
        d.name = fieldName;
        d.read = [value](void*, const Json& j, ReadContext& ctx) {
            return FieldCodec<F>::Read(j, *value, ctx);
        };
        d.write = [value](const void*, Json& out, WriteContext& ctx) {
            FieldCodec<F>::Write(*value, out, ctx);
        };
        statics.push_back(std::move(d));
        return *this;
    }

    /// A named message: delivered by name to every enabled component that handles it.
    TypeInfo& Message(const char* methodName, void (T::*method)())
    {
        return Method(methodName, method, true);
    }
    template <class A> TypeInfo& Message(const char* methodName, void (T::*method)(A))
    {
        return Method(methodName, method, true);
    }
    /// An operation that event lists may call.
    TypeInfo& Operation(const char* methodName, void (T::*method)())
    {
        return Method(methodName, method, false);
    }
    template <class A> TypeInfo& Operation(const char* methodName, void (T::*method)(A))
    {
        return Method(methodName, method, false);
    }

    /// A level-data check, run when a scene loads and by --validate.
    TypeInfo& Validate(std::function<void(const T&, ValidateContext&)> check)
    {
        validators.push_back(
            [check](const void* o, ValidateContext& ctx) { check(*static_cast<const T*>(o), ctx); });
        return *this;
    }

private:
    TypeInfo& Method(const char* methodName, void (T::*method)(), bool isMessage)
    {
        MethodDesc m;
        m.id = MessageId(methodName);
        m.name = methodName;
        m.isMessage = isMessage;
        m.invoke = [method](void* o, const MessageArg&) { (static_cast<T*>(o)->*method)(); };
        Replace(std::move(m));
        return *this;
    }
    template <class A> TypeInfo& Method(const char* methodName, void (T::*method)(A), bool isMessage)
    {
        MethodDesc m;
        m.id = MessageId(methodName);
        m.name = methodName;
        m.isMessage = isMessage;
        m.arg = ArgKindOf<A>();
        m.invoke = [method](void* o, const MessageArg& a) {
            (static_cast<T*>(o)->*method)(ConvertArg<A>(a));
        };
        Replace(std::move(m));
        return *this;
    }
    void ReplaceField(FieldDesc d)
    {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name == d.name) {
                fields[i] = std::move(d);
                lastField_ = i;
                return;
            }
        }
        lastField_ = fields.size();
        fields.push_back(std::move(d));
    }
    std::size_t lastField_ = 0;
    void Replace(MethodDesc m)
    {
        for (MethodDesc& existing : methods) {
            if (existing.id == m.id) {
                m.isMessage = m.isMessage || existing.isMessage;
                existing = std::move(m);
                return;
            }
        }
        methods.push_back(std::move(m));
    }
};

/// The field table of T, built on first use from T::Describe (if T has one). Defined in Component.h.
template <class T> TypeInfo<T>& TypeOf();

} // namespace fs

#include "engine/core/FieldCodecs.h"
