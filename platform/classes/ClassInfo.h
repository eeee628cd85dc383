// Class descriptions: the stand-in for run-time type information.
//
// Every streamable class describes itself once in a TClassInfo: its name, its base class's
// info, a factory (for classes a definition may create) and the table of its published
// properties, in the order they are written. Build the table with TClassBuilder in the class's
// StaticClassInfo() and let ClassInfo() answer it:
//
//     const TClassInfo &TMyThing::StaticClassInfo()
//     {
//         static const TClassInfo info = TClassBuilder<TMyThing>("TMyThing", &TComponent::StaticClassInfo())
//             .Integer("Copies", &TMyThing::Copies, &TMyThing::SetCopies, 1)
//             .Enum("Orientation", &TMyThing::Orientation, &TMyThing::SetOrientation, OrientationInfo, poUseCurrent)
//             .Build();
//         return info;
//     }
//
// Getters and setters may be member functions or data members. A property with a default is
// written only when its value differs; floats without a default are always written; strings
// are written when not empty; nested objects when any of their properties is.
//
// The class registry maps class names to infos for the reader; register every class a stored
// definition may name with RegisterClass (registering twice is harmless).
//
// Events: a form registers its handlers by name in a TMethodTable; an event property given a
// handler name in a definition is bound to the registered function of that name.
#pragma once

#include "platform/classes/Persistent.h"
#include "platform/classes/PropValue.h"

#include <any>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace qel
{

class TComponent;
class TCollection;

// Names of an enumeration's values in ordinal order.
struct TEnumInfo {
    const char *TypeName;
    std::vector<AnsiString> Names;
    // The ordinal of a name, compared without regard to case; -1 when it is none.
    int ValueOf(const AnsiString &name) const;
    AnsiString NameOf(int value) const; // empty outside the range
};

// Identifiers an integer property also reads, as the class library's registered integer
// constants (colour names such as clWhite): each name with its value, names compared without case.
struct TIdentMap {
    const char *TypeName;
    std::vector<std::pair<AnsiString, int64_t>> Values;
    // The value of a name; false when it is none.
    bool ValueOf(const AnsiString &name, int64_t &value) const;
};

class TMethodTable
{
public:
    template <class F> void Add(const AnsiString &name, F fn) { FMethods.push_back({name, std::any(std::move(fn))}); }
    // The handler of that name and type, or nothing.
    template <class F> std::optional<F> Find(const AnsiString &name) const
    {
        for (const auto &m : FMethods)
            if (m.first == name)
                if (const F *f = std::any_cast<F>(&m.second))
                    return *f;
        return std::nullopt;
    }

private:
    std::vector<std::pair<AnsiString, std::any>> FMethods;
};

enum TPropKind { pkInteger, pkFloat, pkBoolean, pkString, pkEnum, pkSet, pkClass, pkCollection, pkComponent, pkEvent };

struct TPropInfo {
    AnsiString Name;
    TPropKind Kind = pkInteger;
    const TEnumInfo *Enum = nullptr;
    const TIdentMap *Idents = nullptr; // integers: identifiers read as their values
    std::optional<TPropValue> Default;
    // Scalars (integer, float, boolean, string, enumeration, set): values as the text holds them.
    std::function<TPropValue(const TPersistent &)> Get;
    std::function<void(TPersistent &, const TPropValue &)> Set;
    // Nested objects and collections.
    std::function<TPersistent *(TPersistent &)> Object;
    // Component references.
    std::function<TComponent *(const TPersistent &)> GetRef;
    std::function<void(TPersistent &, TComponent *)> SetRef;
    // Events: bind by handler name (false when no handler of that name and type exists), and
    // tell whether one is bound.
    std::function<bool(TPersistent &, const AnsiString &, const TMethodTable &)> Bind;
    std::function<bool(const TPersistent &)> Bound;
};

using TComponentFactory = std::function<std::unique_ptr<TComponent>(TComponent *owner)>;

class TClassInfo
{
public:
    AnsiString Name;
    const TClassInfo *Parent = nullptr;
    TComponentFactory Create;
    std::vector<TPropInfo> Props;

    bool InheritsFrom(const TClassInfo &other) const;
    // The property of that name here or in a base class (names compare without case).
    const TPropInfo *FindProp(const AnsiString &name) const;
    // Every property, base classes first.
    std::vector<const TPropInfo *> AllProps() const;
};

void RegisterClass(const TClassInfo &info);
const TClassInfo *FindClass(const AnsiString &name); // nothing when not registered

namespace detail
{
template <class T, class A> decltype(auto) GetVia(const T &o, A a) { return std::invoke(a, o); }
template <class T, class A, class V> void SetVia(T &o, A a, V &&v)
{
    if constexpr (std::is_member_object_pointer_v<A>)
        o.*a = std::forward<V>(v);
    else
        std::invoke(a, o, std::forward<V>(v));
}
[[noreturn]] void OutOfRange(int64_t min, uint64_t max);
// A stored integer as the property's type; EReadError when it does not fit.
template <class V> V InRangeOf(int64_t v)
{
    using L = std::numeric_limits<V>;
    if (!std::in_range<V>(v))
        OutOfRange(static_cast<int64_t>(L::min()), static_cast<uint64_t>(L::max()));
    return static_cast<V>(v);
}
} // namespace detail

template <class T> class TClassBuilder
{
public:
    TClassBuilder(const char *name, const TClassInfo *parent)
    {
        FInfo.Name = name;
        FInfo.Parent = parent;
    }
    // Components a definition may create get a factory taking the owner.
    TClassBuilder &Creatable()
    {
        if constexpr (std::is_constructible_v<T, TComponent *>)
            FInfo.Create = [](TComponent *owner) -> std::unique_ptr<TComponent> { return std::make_unique<T>(owner); };
        return *this;
    }

    // An integer of the getter's type; a value outside that type's range is refused
    // (EReadError), never wrapped. With `idents` the property also reads those identifiers.
    template <class G, class S>
    TClassBuilder &Integer(const char *name, G get, S set, std::optional<int64_t> def = std::nullopt,
                           const TIdentMap *idents = nullptr)
    {
        TPropInfo p = Base(name, pkInteger);
        p.Idents = idents;
        if (def)
            p.Default = TPropValue::Integer(*def);
        p.Get = [get](const TPersistent &o) { return TPropValue::Integer(static_cast<int64_t>(detail::GetVia(Self(o), get))); };
        p.Set = [set](TPersistent &o, const TPropValue &v) {
            using V = std::remove_cvref_t<decltype(detail::GetVia(std::declval<const T &>(), std::declval<G>()))>;
            detail::SetVia(Self(o), set, detail::InRangeOf<V>(v.Int));
        };
        return Add(std::move(p));
    }
    template <class G, class S> TClassBuilder &Float(const char *name, G get, S set, std::optional<double> def = std::nullopt)
    {
        TPropInfo p = Base(name, pkFloat);
        if (def)
            p.Default = TPropValue::Double(*def);
        p.Get = [get](const TPersistent &o) { return TPropValue::Double(static_cast<double>(detail::GetVia(Self(o), get))); };
        p.Set = [set](TPersistent &o, const TPropValue &v) { detail::SetVia(Self(o), set, v.Float); };
        return Add(std::move(p));
    }
    template <class G, class S> TClassBuilder &Boolean(const char *name, G get, S set, std::optional<bool> def = std::nullopt)
    {
        TPropInfo p = Base(name, pkBoolean);
        if (def)
            p.Default = TPropValue::Boolean(*def);
        p.Get = [get](const TPersistent &o) { return TPropValue::Boolean(static_cast<bool>(detail::GetVia(Self(o), get))); };
        p.Set = [set](TPersistent &o, const TPropValue &v) { detail::SetVia(Self(o), set, v.Int != 0); };
        return Add(std::move(p));
    }
    template <class G, class S> TClassBuilder &String(const char *name, G get, S set)
    {
        TPropInfo p = Base(name, pkString);
        p.Default = TPropValue::String("");
        p.Get = [get](const TPersistent &o) { return TPropValue::String(AnsiString(detail::GetVia(Self(o), get))); };
        p.Set = [set](TPersistent &o, const TPropValue &v) { detail::SetVia(Self(o), set, v.Str); };
        return Add(std::move(p));
    }
    template <class G, class S>
    TClassBuilder &Enum(const char *name, G get, S set, const TEnumInfo &info, std::optional<int> def = std::nullopt)
    {
        TPropInfo p = Base(name, pkEnum);
        p.Enum = &info;
        if (def)
            p.Default = TPropValue::Ident(info.NameOf(static_cast<int>(*def)));
        p.Get = [get, &info](const TPersistent &o) {
            return TPropValue::Ident(info.NameOf(static_cast<int>(detail::GetVia(Self(o), get))));
        };
        p.Set = [set](TPersistent &o, const TPropValue &v) {
            using V = std::remove_cvref_t<decltype(detail::GetVia(std::declval<const T &>(), std::declval<G>()))>;
            detail::SetVia(Self(o), set, static_cast<V>(v.Int));
        };
        return Add(std::move(p));
    }
    // A set of an enumeration's values kept as a bit mask (bit n for ordinal n).
    template <class G, class S> TClassBuilder &Set(const char *name, G get, S set, const TEnumInfo &info, std::optional<uint64_t> def = 0)
    {
        TPropInfo p = Base(name, pkSet);
        p.Enum = &info;
        auto toValue = [&info](uint64_t mask) {
            TPropValue v;
            v.Kind = TPropValue::vaSet;
            for (size_t i = 0; i < info.Names.size() && i < 64; ++i)
                if (mask & (uint64_t(1) << i))
                    v.Set.push_back(info.Names[i]);
            v.Int = static_cast<int64_t>(mask);
            return v;
        };
        if (def)
            p.Default = toValue(*def);
        p.Get = [get, toValue](const TPersistent &o) { return toValue(static_cast<uint64_t>(detail::GetVia(Self(o), get))); };
        p.Set = [set](TPersistent &o, const TPropValue &v) {
            using V = std::remove_cvref_t<decltype(detail::GetVia(std::declval<const T &>(), std::declval<G>()))>;
            detail::SetVia(Self(o), set, static_cast<V>(v.Int));
        };
        return Add(std::move(p));
    }
    // A nested object: `get` answers a pointer to a TPersistent the object owns.
    template <class G> TClassBuilder &Nested(const char *name, G get)
    {
        TPropInfo p = Base(name, pkClass);
        p.Object = [get](TPersistent &o) -> TPersistent * { return std::invoke(get, Self(o)); };
        return Add(std::move(p));
    }
    template <class G> TClassBuilder &Collection(const char *name, G get)
    {
        TPropInfo p = Base(name, pkCollection);
        p.Object = [get](TPersistent &o) -> TPersistent * { return std::invoke(get, Self(o)); };
        return Add(std::move(p));
    }
    // A reference to another component, written by name and resolved after loading.
    template <class G, class S> TClassBuilder &Component(const char *name, G get, S set)
    {
        TPropInfo p = Base(name, pkComponent);
        p.GetRef = [get](const TPersistent &o) -> TComponent * { return detail::GetVia(Self(o), get); };
        p.SetRef = [set](TPersistent &o, TComponent *c) {
            using V = std::remove_cvref_t<decltype(detail::GetVia(std::declval<const T &>(), std::declval<G>()))>;
            V typed = dynamic_cast<V>(c);
            if (c && !typed)
                throw EConvertError("Invalid property value");
            detail::SetVia(Self(o), set, typed);
        };
        return Add(std::move(p));
    }
    // An event held in a std::function data member of type F.
    template <class F> TClassBuilder &Event(const char *name, F T::*member)
    {
        TPropInfo p = Base(name, pkEvent);
        p.Bind = [member](TPersistent &o, const AnsiString &handler, const TMethodTable &methods) {
            std::optional<F> fn = methods.Find<F>(handler);
            if (!fn)
                return false;
            Self(o).*member = *fn;
            return true;
        };
        p.Bound = [member](const TPersistent &o) { return static_cast<bool>(Self(o).*member); };
        return Add(std::move(p));
    }

    TClassInfo Build() { return std::move(FInfo); }

private:
    static T &Self(TPersistent &o) { return static_cast<T &>(o); }
    static const T &Self(const TPersistent &o) { return static_cast<const T &>(o); }
    static TPropInfo Base(const char *name, TPropKind kind)
    {
        TPropInfo p;
        p.Name = name;
        p.Kind = kind;
        return p;
    }
    TClassBuilder &Add(TPropInfo p)
    {
        FInfo.Props.push_back(std::move(p));
        return *this;
    }
    TClassInfo FInfo;
};

// Declares the class-info pair in a class body.
#define QEL_CLASS_INFO()                                                                           \
public:                                                                                            \
    static const ::qel::TClassInfo &StaticClassInfo();                                             \
    const ::qel::TClassInfo *ClassInfo() const override { return &StaticClassInfo(); }

} // namespace qel
