// The component object model as the control library and its host use it: result codes,
// interface identifiers, IUnknown, IDispatch with the variant kinds automation passes, and an
// owning interface pointer.
//
// Interfaces are C++ abstract classes whose virtual functions stand in the order of the
// interface's function table. Reference counting is the interface's own: AddRef for every
// pointer handed out (QueryInterface does it), Release when done; TComPtr does both. Strings
// cross interfaces as WideString (UTF-16, the automation string). Dispatch arguments are given
// in their natural order (first argument first).
#pragma once

#include "platform/rtl/Guid.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qel
{

using HRESULT = int32_t;
using WideString = std::u16string;
using TIID = TGuid;
using TCLSID = TGuid;
using TDispID = int32_t;

constexpr HRESULT MakeHResult(uint32_t code) { return static_cast<HRESULT>(code); }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHResult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHResult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHResult(0x80040202);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
inline constexpr HRESULT INET_E_DOWNLOAD_FAILURE = MakeHResult(0x800C0008);
inline constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = MakeHResult(0x800C0005);

// Parses a braced GUID literal of the tables; a malformed one is a programming error.
TGuid GuidOf(const char *braced);

extern const TIID IID_IUnknown;
extern const TIID IID_IDispatch;
extern const TIID IID_IClassFactory;
extern const TIID IID_IConnectionPointContainer;
extern const TIID IID_IConnectionPoint;
extern const TIID IID_IPropertyBag;
extern const TIID IID_IPersistPropertyBag;
extern const TIID IID_IObjectSafety;
extern const TIID IID_IFontDisp;
extern const TIID IID_IOleObject;
extern const TIID IID_IOleClientSite;

class IUnknown
{
public:
    virtual HRESULT QueryInterface(const TIID &iid, void **object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default; // freed through Release only
};

// An owning interface pointer: releases what it holds.
template <class T> class TComPtr
{
public:
    TComPtr() = default;
    TComPtr(T *p) : FPtr(p) { if (FPtr) FPtr->AddRef(); }
    TComPtr(const TComPtr &o) : TComPtr(o.FPtr) {}
    TComPtr(TComPtr &&o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
    ~TComPtr() { Reset(); }
    TComPtr &operator=(TComPtr o) noexcept { std::swap(FPtr, o.FPtr); return *this; }
    // Takes over a reference the caller already owns (an out parameter's).
    static TComPtr Attach(T *p) { TComPtr r; r.FPtr = p; return r; }
    void Reset() { if (T *p = std::exchange(FPtr, nullptr)) p->Release(); }
    // The address of the raw pointer for an out parameter; what was held is released first.
    void **Out() { Reset(); return reinterpret_cast<void **>(&FPtr); }
    T *Get() const { return FPtr; }
    T *operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T *FPtr = nullptr;
};

// Queries an interface of `from`; null when it has none.
template <class T> TComPtr<T> QueryAs(IUnknown *from, const TIID &iid)
{
    TComPtr<T> r;
    if (from)
        from->QueryInterface(iid, r.Out());
    return r;
}

class IDispatch;

//----- variants: the kinds automation passes here
enum TVarType : uint16_t {
    VT_EMPTY = 0,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_BYREF = 0x4000,
};

struct TVariant {
    uint16_t vt = VT_EMPTY;
    int32_t IntVal = 0;          // VT_I2, VT_I4
    bool BoolVal = false;        // VT_BOOL
    WideString StrVal;           // VT_BSTR
    TComPtr<IDispatch> DispVal;  // VT_DISPATCH
    int16_t *RefI2 = nullptr;    // VT_BYREF | VT_I2: the caller's variable

    static TVariant I2(int16_t v) { TVariant r; r.vt = VT_I2; r.IntVal = v; return r; }
    static TVariant I4(int32_t v) { TVariant r; r.vt = VT_I4; r.IntVal = v; return r; }
    static TVariant Bool(bool v) { TVariant r; r.vt = VT_BOOL; r.BoolVal = v; return r; }
    static TVariant Str(WideString v) { TVariant r; r.vt = VT_BSTR; r.StrVal = std::move(v); return r; }
    static TVariant Disp(IDispatch *v) { TVariant r; r.vt = VT_DISPATCH; r.DispVal = v; return r; }
    static TVariant ByRefI2(int16_t *v) { TVariant r; r.vt = VT_BYREF | VT_I2; r.RefI2 = v; return r; }
};

// Converts a variant to another kind in place, as automation coerces arguments (integers of
// either width, Booleans from integers, strings from numbers); DISP_E_TYPEMISMATCH otherwise.
HRESULT VariantChangeType(TVariant &v, uint16_t vt);

// Invoke flags.
inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

// Standard dispatch identifiers.
inline constexpr TDispID DISPID_UNKNOWN = -1;
inline constexpr TDispID DISPID_BACKCOLOR = -501;
inline constexpr TDispID DISPID_FONT = -512;
inline constexpr TDispID DISPID_ENABLED = -514;
inline constexpr TDispID DISPID_CAPTION = -518;

struct TDispParams {
    std::vector<TVariant> Args; // first argument first
};

struct TExcepInfo {
    HRESULT Code = S_OK;
    WideString Description;
};

struct TInterfaceInfo;

class IDispatch : public IUnknown
{
public:
    virtual HRESULT GetTypeInfoCount(uint32_t *count) = 0;
    // The interface's entry of the type library (owned by the library, lives as long as it).
    virtual HRESULT GetTypeInfo(uint32_t index, const TInterfaceInfo **info) = 0;
    virtual HRESULT GetIDsOfNames(const std::vector<WideString> &names,
                                  std::vector<TDispID> &ids) = 0;
    virtual HRESULT Invoke(TDispID id, uint16_t flags, TDispParams &params, TVariant *result,
                           TExcepInfo *excepInfo) = 0;

protected:
    ~IDispatch() = default;
};

} // namespace qel
