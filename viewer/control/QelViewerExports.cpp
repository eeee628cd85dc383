// The four functions the QelViewer shared library exports; everything else stays hidden.
#include "viewer/control/QelViewerServer.h"

#include <dlfcn.h>

#define QEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

// The path of this library, as the in-process server entry names it.
qel::AnsiString LibraryPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&LibraryPath), &info) && info.dli_fname) {
        char real[4096];
        if (realpath(info.dli_fname, real))
            return real;
        return info.dli_fname;
    }
    return "libQelViewer.so";
}

} // namespace

QEL_EXPORT qel::HRESULT DllGetClassObject(const qel::TCLSID *clsid, const qel::TIID *iid,
                                          void **object)
{
    if (!clsid || !iid)
        return qel::E_POINTER;
    return qel::QelGetClassObject(*clsid, *iid, object);
}

QEL_EXPORT qel::HRESULT DllCanUnloadNow()
{
    return qel::QelCanUnloadNow();
}

QEL_EXPORT qel::HRESULT DllRegisterServer()
{
    return qel::QelRegisterServer(LibraryPath());
}

QEL_EXPORT qel::HRESULT DllUnregisterServer()
{
    return qel::QelUnregisterServer();
}
