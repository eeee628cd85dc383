// The QelViewer library as a COM server: its class factory and what the four exported
// functions do (the shared library's exports call these). Registration goes into the registry
// store (platform/com/Registry.h) in one locked transaction.
//
// Registration writes the class's own entries (class, ProgID, in-process server path,
// threading model, control flags, toolbox bitmap, type library and interfaces) and then the
// browser's entries for report files: both MIME types and extensions mapped to the control,
// full-page activation for both, the ProgID's file-type entries with the browser's open
// command, icon and DDE. Unregistration removes the class's entries and those file-type
// entries that still name this control; another program's entries and the browser's own stay.
#pragma once

#include "platform/com/ClassFactory.h"
#include "platform/com/Registry.h"

namespace qel
{

TComObjectFactory &QelViewerFactory();

HRESULT QelGetClassObject(const TCLSID &clsid, const TIID &iid, void **object);
HRESULT QelCanUnloadNow();
// libraryPath: the shared library's file, written as the in-process server.
HRESULT QelRegisterServer(const AnsiString &libraryPath);
HRESULT QelUnregisterServer();

// The same on a store in memory (raise ERegistryError on failure).
void RegisterQelViewer(TRegistryStore &store, const AnsiString &libraryPath);
void UnregisterQelViewer(TRegistryStore &store);

} // namespace qel
