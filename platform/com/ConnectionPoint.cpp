/*
 * Implements a single-sink connection point: Advise takes a sink that answers the event interface
 * or plain IDispatch and hands back a cookie, Unadvise and Disconnect drop the sink, and
 * OnSinkChange hears of each change.
 */
#include "platform/com/ConnectionPoint.h"

namespace qel
{

HRESULT TConnectionPoint::QueryInterface(const TIID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint *>(this);
        // AddRef goes to the owner, which keeps the point alive.
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT TConnectionPoint::GetConnectionInterface(TIID *iid)
{
    if (!iid)
        return E_POINTER;
    *iid = FIID;
    return S_OK;
}

HRESULT TConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer **container)
{
    if (!container)
        return E_POINTER;
    FOwner.AddRef();
    *container = &FOwner;
    return S_OK;
}

HRESULT TConnectionPoint::Advise(IUnknown *sink, uint32_t *cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    // A second Advise is refused while a sink is connected; the first one must be unadvised.
    if (FSink)
        return CONNECT_E_ADVISELIMIT;
    // The sink answers the event interface; dispatch is how events are fired at it.
    TComPtr<IDispatch> d = QueryAs<IDispatch>(sink, FIID);
    if (!d)
        d = QueryAs<IDispatch>(sink, IID_IDispatch);
    if (!d)
        return CONNECT_E_CANNOTCONNECT;
    FSink = d;
    *cookie = ++FCookie;
    if (OnSinkChange)
        OnSinkChange(FSink.Get());
    return S_OK;
}

HRESULT TConnectionPoint::Unadvise(uint32_t cookie)
{
    // Only the cookie of the current connection disconnects.
    if (!FSink || cookie != FCookie)
        return CONNECT_E_NOCONNECTION;
    Disconnect();
    return S_OK;
}

void TConnectionPoint::Disconnect()
{
    // Disconnecting with no sink does not notify.
    if (!FSink)
        return;
    FSink.Reset();
    if (OnSinkChange)
        OnSinkChange(nullptr);
}

} // namespace qel
