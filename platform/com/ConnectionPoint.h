// A connection point with room for one sink, as an active form offers for its events.
//
// The owner (the object whose events these are) holds the point; the point keeps a plain
// pointer to it and forwards AddRef/Release to it, so the point lives exactly as long as its
// owner. OnSinkChange is called with the new sink (null after Unadvise) whenever it changes.
#pragma once

#include "platform/com/OleInterfaces.h"

#include <functional>

namespace qel
{

class TConnectionPoint : public IConnectionPoint
{
public:
    TConnectionPoint(IConnectionPointContainer &owner, const TIID &iid) : FOwner(owner), FIID(iid)
    {
    }
    ~TConnectionPoint() = default;

    HRESULT QueryInterface(const TIID &iid, void **object) override;
    uint32_t AddRef() override { return FOwner.AddRef(); }
    uint32_t Release() override { return FOwner.Release(); }

    HRESULT GetConnectionInterface(TIID *iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer **container) override;
    HRESULT Advise(IUnknown *sink, uint32_t *cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    // The connected sink as a dispatch interface, or null.
    IDispatch *Sink() const { return FSink.Get(); }
    const TIID &IID() const { return FIID; }
    void Disconnect();
    std::function<void(IDispatch *sink)> OnSinkChange;

private:
    IConnectionPointContainer &FOwner;
    TIID FIID;
    TComPtr<IDispatch> FSink;
    uint32_t FCookie = 0;
};

} // namespace qel
