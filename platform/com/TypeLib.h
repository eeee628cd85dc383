// Type libraries as tables: the library, its enumerations, interfaces (members with dispatch
// identifiers, kinds, parameter and result types, hidden flags) and classes. The tables drive
// GetIDsOfNames and Invoke (TDispatchTable) and dump as text for tests and for people.
//
// Tables are plain constant data owned by whoever defines them (a library keeps them static);
// a TDispatchTable refers to its interface's table and must not outlive it.
#pragma once

#include "platform/com/ComBase.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qel
{

enum TMemberKind : uint8_t { mkMethod, mkPropGet, mkPropPut, mkPropPutRef };

struct TParamInfo {
    std::string Name;
    uint16_t VT = VT_EMPTY; // VT_BYREF added for a by-reference parameter
    std::string TypeName;   // as the library names it ("short", "BSTR", "TxPrintScale", ...)
};

struct TMemberInfo {
    TDispID DispID = 0;
    std::string Name;
    TMemberKind Kind = mkMethod;
    // Methods: their arguments. Properties: the value, named "Value" (an out parameter of the
    // getter, the argument of a setter).
    std::vector<TParamInfo> Params;
    bool Hidden = false;
};

enum : uint32_t { tfDual = 1, tfOleAutomation = 2, tfDispatchable = 4, tfDispInterface = 8 };

struct TInterfaceInfo {
    std::string Name;
    TIID IID;
    uint32_t Flags = 0;
    std::string Help;
    std::vector<TMemberInfo> Members; // in function-table order
};

struct TEnumInfo {
    std::string Name;
    TGuid Guid;
    std::vector<std::pair<std::string, int>> Values;
};

enum : uint32_t { cfCanCreate = 1, cfControl = 2 };

struct TCoClassInfo {
    std::string Name;
    TCLSID ClassID;
    uint32_t Flags = 0;
    std::string Help;
    std::string DefaultInterface;
    std::string DefaultSource;
};

struct TTypeLibInfo {
    std::string Name;
    std::string Help;
    TGuid Guid;
    int MajorVersion = 1;
    int MinorVersion = 0;
    int LocaleID = 0;
    std::vector<std::string> Imports;
    std::vector<TEnumInfo> Enums;
    std::vector<const TInterfaceInfo *> Interfaces;
    std::vector<TCoClassInfo> CoClasses;
};

// One line per item, in table order: the library, enumerations with their values, interfaces
// with their members (dispatch id, kind, name, parameters, hidden), classes.
std::string DumpTypeLibrary(const TTypeLibInfo &lib);

// IDispatch over an interface's table: names to identifiers (without case) and calls checked
// against the member's parameters (count, kinds, coercion) before the bound handler runs.
class TDispatchTable
{
public:
    // Gets the arguments (already coerced) and, for getters, where the result goes.
    using THandler = std::function<HRESULT(TDispParams &params, TVariant *result)>;

    explicit TDispatchTable(const TInterfaceInfo &info) : FInfo(info) {}
    void Bind(TDispID id, TMemberKind kind, THandler handler);

    const TInterfaceInfo &Info() const { return FInfo; }
    HRESULT GetIDsOfNames(const std::vector<WideString> &names, std::vector<TDispID> &ids) const;
    // A failure of the handler becomes DISP_E_EXCEPTION with excepInfo filled (code, text).
    HRESULT Invoke(TDispID id, uint16_t flags, TDispParams &params, TVariant *result,
                   TExcepInfo *excepInfo) const;

private:
    const TMemberInfo *Find(TDispID id, TMemberKind kind) const;
    const TInterfaceInfo &FInfo;
    std::map<std::pair<TDispID, int>, THandler> FHandlers;
};

} // namespace qel
