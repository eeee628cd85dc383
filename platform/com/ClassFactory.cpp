/*
 * Implements the factory's IUnknown and IClassFactory methods: it answers only its own two
 * interfaces, refuses aggregation, and runs the creation function under SafeCall so that an
 * exception becomes a failure code.
 */
#include "platform/com/ClassFactory.h"

namespace qel
{

HRESULT TComObjectFactory::QueryInterface(const TIID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory *>(this);
        return S_OK;
    }
    return E_NOINTERFACE;
}

HRESULT TComObjectFactory::CreateInstance(IUnknown *outer, const TIID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    HRESULT hr = E_UNEXPECTED;
    HRESULT call = SafeCall([&] { hr = FCreate(iid, object); });
    // A thrown exception's code wins; otherwise the creation function's own result is passed back.
    return Failed(call) ? call : hr;
}

HRESULT TComObjectFactory::LockServer(bool lock)
{
    ComServer().Lock(lock);
    return S_OK;
}

} // namespace qel
