// Reference-counted objects of a COM server, the server's object and lock counts, and the
// safe-call convention.
//
// A server object derives from TComObject and from the interfaces it offers; its
// InterfaceFor answers the interface pointer for an identifier (IUnknown is answered by
// TComObject). Objects are made with new by their class factory and free themselves when the
// last reference is released; each one living counts in ComServer().ObjectCount(), so the
// library may be unloaded (CanUnloadNow) only when no object lives and no lock is held.
//
// SafeCall runs a method body: S_OK when it returns, the failure code of an EOleSysError, or
// E_UNEXPECTED for any other exception, whose text becomes the thread's last error text
// (LastErrorText), as an error-info object would carry it.
#pragma once

#include "platform/com/ComBase.h"
#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <functional>

namespace qel
{

// A failure with a result code of its own.
class EOleSysError : public Exception
{
public:
    EOleSysError(AnsiString message, HRESULT code) : Exception(std::move(message)), FCode(code) {}
    HRESULT ErrorCode() const { return FCode; }

private:
    HRESULT FCode;
};

class TComServer
{
public:
    int ObjectCount() const { return FObjects; }
    int LockCount() const { return FLocks; }
    void ObjectCreated() { ++FObjects; }
    void ObjectDestroyed() { --FObjects; }
    void Lock(bool on) { FLocks += on ? 1 : -1; }
    bool CanUnloadNow() const { return FObjects == 0 && FLocks <= 0; }

private:
    std::atomic<int> FObjects{0};
    std::atomic<int> FLocks{0};
};

TComServer &ComServer();

class TComObject
{
public:
    TComObject() { ComServer().ObjectCreated(); }
    virtual ~TComObject() { ComServer().ObjectDestroyed(); }
    TComObject(const TComObject &) = delete;
    TComObject &operator=(const TComObject &) = delete;

    HRESULT ObjQueryInterface(const TIID &iid, void **object);
    uint32_t ObjAddRef() { return ++FRefCount; }
    uint32_t ObjRelease();
    uint32_t RefCount() const { return FRefCount; }

protected:
    // The interface for iid (not yet AddRef'd), or null.
    virtual IUnknown *InterfaceFor(const TIID &iid) = 0;

private:
    std::atomic<uint32_t> FRefCount{0};
};

// Implements IUnknown's three methods of a class that derives from TComObject.
#define QEL_COM_UNKNOWN                                                                            \
    HRESULT QueryInterface(const TIID &iid, void **object) override                                \
    {                                                                                              \
        return ObjQueryInterface(iid, object);                                                     \
    }                                                                                              \
    uint32_t AddRef() override { return ObjAddRef(); }                                             \
    uint32_t Release() override { return ObjRelease(); }

HRESULT SafeCall(const std::function<void()> &body) noexcept;
// The text of the last exception SafeCall turned into a failure code on this thread.
const AnsiString &LastErrorText();

} // namespace qel
