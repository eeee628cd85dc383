/*
 * Holds the single server counter object, the interface lookup and self-deleting release of server
 * objects, and the exception barrier.
 */
#include "platform/com/ComObject.h"

namespace qel
{

TComServer &ComServer()
{
    // Made on first call, so objects created during static initialisation still find it.
    static TComServer server;
    return server;
}

HRESULT TComObject::ObjQueryInterface(const TIID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IUnknown *p = InterfaceFor(iid);
    if (!p)
        return E_NOINTERFACE;
    // The reference handed out is counted here, since the caller must Release it.
    p->AddRef();
    *object = p;
    return S_OK;
}

uint32_t TComObject::ObjRelease()
{
    // The counter is atomic, so only the Release that reaches zero deletes; TComObject's
    // destructor then lowers the server's object count.
    uint32_t left = --FRefCount;
    if (left == 0)
        delete this;
    return left;
}

namespace
{
// One text per thread, so concurrent calls do not overwrite each other's text.
thread_local AnsiString lastError;
}

const AnsiString &LastErrorText() { return lastError; }

HRESULT SafeCall(const std::function<void()> &body) noexcept
{
    try {
        body();
        return S_OK;
    } catch (const EOleSysError &e) {
        lastError = e.Message();
        return e.ErrorCode();
    } catch (const std::exception &e) {
        lastError = e.what();
        return E_UNEXPECTED;
    } catch (...) {
        lastError = "Unknown exception";
        return E_UNEXPECTED;
    }
}

} // namespace qel
