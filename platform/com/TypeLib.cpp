/*
 * Formats a type library description as text and carries out IDispatch calls against an
 * interface's member table. GetIDsOfNames maps a member name, then that member's parameter names,
 * to a dispatch identifier and zero-based positions, ignoring ASCII case. Invoke picks the member
 * from the call flags, checks the argument count, checks or coerces each argument against its
 * declared VT, and only then runs the handler that Bind stored under the member's (id, kind) pair.
 * A failing handler becomes DISP_E_EXCEPTION when the caller passes exception information.
 */
#include "platform/com/TypeLib.h"

#include "platform/com/ComObject.h"
#include "platform/rtl/CodePage.h"

#include <cctype>

namespace qel
{

namespace
{

// Gives the word the dump prints for each member kind; any value outside the four enumerators
// prints as "?".
const char *KindName(TMemberKind k)
{
    switch (k) {
    case mkMethod: return "method";
    case mkPropGet: return "propget";
    case mkPropPut: return "propput";
    case mkPropPutRef: return "propputref";
    }
    return "?";
}

std::string Quoted(const std::string &s) { return "\"" + s + "\""; }

// Case is ignored only for ASCII: any UTF-16 unit above 127 fails the match even when both sides
// hold the same character, and the lengths must agree unit for byte. For example u"aDD" matches
// "Add" but u"Ad" does not.
bool SameName(const WideString &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t c = a[i];
        if (c > 127 || std::tolower(static_cast<int>(c)) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::string DumpTypeLibrary(const TTypeLibInfo &lib)
{
    std::string out;
    // With the default versions this prints "version 1.0"; the help text is quoted as it stands.
    out += "library " + lib.Name + " " + GuidToString(lib.Guid) + " version " +
           std::to_string(lib.MajorVersion) + "." + std::to_string(lib.MinorVersion) + " lcid " +
           std::to_string(lib.LocaleID) + " help " + Quoted(lib.Help) + "\n";
    for (const auto &imp : lib.Imports)
        out += "  importlib " + imp + "\n";
    for (const auto &e : lib.Enums) {
        out += "enum " + e.Name + " " + GuidToString(e.Guid) + "\n";
        for (const auto &[name, value] : e.Values)
            out += "  " + name + " = " + std::to_string(value) + "\n";
    }
    // Flags print in the fixed order dispinterface, dual, oleautomation whatever order they were
    // set in; tfDispatchable is not printed.
    for (const TInterfaceInfo *i : lib.Interfaces) {
        std::string flags;
        if (i->Flags & tfDispInterface)
            flags += " dispinterface";
        if (i->Flags & tfDual)
            flags += " dual";
        if (i->Flags & tfOleAutomation)
            flags += " oleautomation";
        out += "interface " + i->Name + " " + GuidToString(i->IID) + flags + " help " +
               Quoted(i->Help) + "\n";
        for (const auto &m : i->Members) {
            out += "  " + std::to_string(m.DispID) + " " + KindName(m.Kind) + " " + m.Name + "(";
            for (size_t p = 0; p < m.Params.size(); ++p) {
                const TParamInfo &pi = m.Params[p];
                // A by-reference parameter prints its type followed by "* ", e.g. "short* Key",
                // and every parameter but the first is preceded by ", ".
                out += (p ? ", " : "") + pi.TypeName + ((pi.VT & VT_BYREF) ? "* " : " ") + pi.Name;
            }
            out += ")";
            if (m.Hidden)
                out += " hidden";
            out += "\n";
        }
    }
    for (const auto &c : lib.CoClasses) {
        out += "coclass " + c.Name + " " + GuidToString(c.ClassID);
        if (c.Flags & cfCanCreate)
            out += " cancreate";
        if (c.Flags & cfControl)
            out += " control";
        out += " help " + Quoted(c.Help) + "\n  default " + c.DefaultInterface +
               "\n  default source " + c.DefaultSource + "\n";
    }
    return out;
}

void TDispatchTable::Bind(TDispID id, TMemberKind kind, THandler handler)
{
    // Keyed by id and kind, so a getter and a setter sharing dispatch id 1 keep separate handlers;
    // binding the same pair again replaces the earlier handler.
    FHandlers[{id, kind}] = std::move(handler);
}

const TMemberInfo *TDispatchTable::Find(TDispID id, TMemberKind kind) const
{
    // Linear scan in table order; the first member with both the id and the kind wins.
    for (const auto &m : FInfo.Members)
        if (m.DispID == id && m.Kind == kind)
            return &m;
    return nullptr;
}

HRESULT TDispatchTable::GetIDsOfNames(const std::vector<WideString> &names,
                                      std::vector<TDispID> &ids) const
{
    // Every slot starts as DISPID_UNKNOWN, so names that match nothing keep that value on return;
    // names[0] is the member and the rest are its parameter names.
    ids.assign(names.size(), DISPID_UNKNOWN);
    if (names.empty())
        return S_OK;
    const TMemberInfo *member = nullptr;
    for (const auto &m : FInfo.Members)
        if (SameName(names[0], m.Name)) {
            member = &m;
            break;
        }
    if (!member)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->DispID;
    HRESULT hr = S_OK;
    // Each parameter name maps to its index: {"aDD", "TEXT", "amount"} on Add(amount, text) gives
    // {2, 1, 0}. One unmatched name makes the result DISP_E_UNKNOWNNAME while the matched slots
    // are still filled.
    for (size_t n = 1; n < names.size(); ++n) {
        for (size_t p = 0; p < member->Params.size(); ++p)
            if (SameName(names[n], member->Params[p].Name))
                ids[n] = static_cast<TDispID>(p);
        if (ids[n] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TDispatchTable::Invoke(TDispID id, uint16_t flags, TDispParams &params, TVariant *result,
                               TExcepInfo *excepInfo) const
{
    const TMemberInfo *m = nullptr;
    // Lookups run method, getter, put-by-reference setter, then plain setter for either put flag,
    // so a PROPERTYPUTREF call falls back to the plain setter, and METHOD|PROPERTYGET reaches the
    // getter when no method has that id.
    if (flags & DISPATCH_METHOD)
        m = Find(id, mkMethod);
    if (!m && (flags & DISPATCH_PROPERTYGET))
        m = Find(id, mkPropGet);
    if (!m && (flags & DISPATCH_PROPERTYPUTREF))
        m = Find(id, mkPropPutRef);
    if (!m && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
        m = Find(id, mkPropPut);
    if (!m) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // A getter's single "Value" parameter describes its result, so callers pass no arguments to
    // it; a setter or method must get exactly its listed parameters.
    size_t expected = m->Kind == mkPropGet ? 0 : m->Params.size();
    if (params.Args.size() != expected)
        return DISP_E_BADPARAMCOUNT;
    for (size_t i = 0; i < expected; ++i) {
        uint16_t vt = m->Params[i].VT;
        TVariant &a = params.Args[i];
        // By-reference arguments are not coerced: they need exactly the declared VT, including
        // VT_BYREF, and a non-null pointer. Other arguments are converted in place so the handler
        // sees the declared type.
        if (vt & VT_BYREF) {
            if (a.vt != vt || !a.RefI2)
                return DISP_E_TYPEMISMATCH;
        } else if (Failed(VariantChangeType(a, vt))) {
            return DISP_E_TYPEMISMATCH;
        }
    }
    // A member in the table without a bound handler reports DISP_E_MEMBERNOTFOUND, but only after
    // its arguments have been coerced in params.
    auto h = FHandlers.find({m->DispID, m->Kind});
    if (h == FHandlers.end())
        return DISP_E_MEMBERNOTFOUND;
    // Handlers may always write through result; when the caller passes null, the value lands in
    // this local and is dropped.
    TVariant ignored;
    HRESULT hr = h->second(params, result ? result : &ignored);
    // Without excepInfo the handler's failing code is returned unchanged; with it, the code and
    // the last error text (as UTF-16) go into excepInfo.
    if (Failed(hr) && excepInfo) {
        excepInfo->Code = hr;
        excepInfo->Description = AnsiToUtf16(LastErrorText());
        return DISP_E_EXCEPTION;
    }
    return hr;
}

} // namespace qel
