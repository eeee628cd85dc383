// The class factory of one creatable class: made when the library initialises, it creates
// objects of its class on request and holds the settings the registration writes for it
// (class identifier, ProgID, threading model, control flags, toolbox bitmap).
//
// The factory is a static object of the library (AddRef/Release do not free it); LockServer
// counts in ComServer(). Create is the function that makes a new object and answers iid.
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/OleInterfaces.h"

#include <functional>

namespace qel
{

class TComObjectFactory : public IClassFactory
{
public:
    using TCreate = std::function<HRESULT(const TIID &iid, void **object)>;

    TComObjectFactory(TCLSID clsid, AnsiString progId, AnsiString description, TCreate create)
        : ClassID(clsid), ProgID(std::move(progId)), Description(std::move(description)),
          FCreate(std::move(create))
    {
    }
    ~TComObjectFactory() = default;

    HRESULT QueryInterface(const TIID &iid, void **object) override;
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    HRESULT CreateInstance(IUnknown *outer, const TIID &iid, void **object) override;
    HRESULT LockServer(bool lock) override;

    const TCLSID ClassID;
    const AnsiString ProgID;
    const AnsiString Description;
    AnsiString ThreadingModel = "Apartment";
    uint32_t MiscStatus = 0;  // control flags (OLEMISC_)
    int ToolboxBitmap = 1;    // resource number
    bool IsControl = false;

private:
    TCreate FCreate;
};

} // namespace qel
