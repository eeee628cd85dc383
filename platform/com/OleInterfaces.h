// The interfaces through which a container creates, persists, secures, connects and shows a
// control: class factory, connection points, property bag and its persistence, object safety,
// and the embedding object with its client site. Function-table order as each interface has it.
#pragma once

#include "platform/com/ComBase.h"

namespace qel
{

class IClassFactory : public IUnknown
{
public:
    // outer must be null (no aggregation); the new object answers iid in *object.
    virtual HRESULT CreateInstance(IUnknown *outer, const TIID &iid, void **object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown
{
public:
    virtual HRESULT GetConnectionInterface(TIID *iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer **container) = 0;
    // sink must answer the connection's interface; *cookie names the connection for Unadvise.
    virtual HRESULT Advise(IUnknown *sink, uint32_t *cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown
{
public:
    virtual HRESULT FindConnectionPoint(const TIID &iid, IConnectionPoint **point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

class IErrorLog;

class IPropertyBag : public IUnknown
{
public:
    // Reads a value by name (names compare without case); a missing one fails.
    virtual HRESULT Read(const WideString &name, TVariant &value, IErrorLog *log) = 0;
    virtual HRESULT Write(const WideString &name, const TVariant &value) = 0;

protected:
    ~IPropertyBag() = default;
};

class IPersistPropertyBag : public IUnknown
{
public:
    virtual HRESULT GetClassID(TCLSID *clsid) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag *bag, IErrorLog *log) = 0;
    virtual HRESULT Save(IPropertyBag *bag, bool clearDirty, bool saveAllProperties) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

inline constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_CALLER = 1;
inline constexpr uint32_t INTERFACESAFE_FOR_UNTRUSTED_DATA = 2;

class IObjectSafety : public IUnknown
{
public:
    virtual HRESULT GetInterfaceSafetyOptions(const TIID &iid, uint32_t *supported,
                                              uint32_t *enabled) = 0;
    virtual HRESULT SetInterfaceSafetyOptions(const TIID &iid, uint32_t mask,
                                              uint32_t enabled) = 0;

protected:
    ~IObjectSafety() = default;
};

// The container's side of an embedded object. A site may answer further services of its own
// through QueryInterface (a control asks its site for what it needs).
class IOleClientSite : public IUnknown
{
public:
    // The window the control's windows belong to (a QWidget here), or null.
    virtual void *ContainerWindow() = 0;

protected:
    ~IOleClientSite() = default;
};

inline constexpr int32_t OLEIVERB_SHOW = -1;
inline constexpr int32_t OLEIVERB_INPLACEACTIVATE = -5;

// The embedding object: the part of an in-place object the host uses.
class IOleObject : public IUnknown
{
public:
    virtual HRESULT SetClientSite(IOleClientSite *site) = 0;
    // Shows the object inside parentWindow (a QWidget here) at the given size in pixels.
    virtual HRESULT DoVerb(int32_t verb, void *parentWindow, int32_t width, int32_t height) = 0;
    // Leaves the container: windows hidden, site released.
    virtual HRESULT Close() = 0;
    virtual HRESULT GetMiscStatus(uint32_t *status) = 0;
    // The container gives the shown object a new size in pixels (its window was resized).
    virtual HRESULT SetExtent(int32_t width, int32_t height) = 0;

protected:
    ~IOleObject() = default;
};

inline constexpr uint32_t OLEMISC_RECOMPOSEONRESIZE = 0x1;
inline constexpr uint32_t OLEMISC_CANTLINKINSIDE = 0x10;
inline constexpr uint32_t OLEMISC_INSIDEOUT = 0x80;
inline constexpr uint32_t OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
inline constexpr uint32_t OLEMISC_SETCLIENTSITEFIRST = 0x20000;
inline constexpr uint32_t OLEMISC_SIMPLEFRAME = 0x10000;
inline constexpr uint32_t OLEMISC_ACTSLIKELABEL = 0x2000;

} // namespace qel
