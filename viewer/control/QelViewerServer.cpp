// The class factory of QelViewerX and the server functions behind the library's exports.
#include "viewer/control/QelViewerServer.h"

#include "platform/com/Download.h"
#include "platform/forms/Application.h"
#include "platform/rtl/Files.h"
#include "viewer/QelViewer.h"
#include "viewer/control/QelViewerX.h"

#include <cstdio>

namespace qel
{

namespace
{

// The ProgID is written as the class's ProgID and as the default value of each report extension's
// key. On unregistration, an extension key is deleted only if its default value still equals this
// string.
const char *const ProgID = "QelViewer.QelViewerX";
const char *const ProxyStub = "{00020424-0000-0000-C000-000000000046}";

// Creates one control for each class-factory request. AddRef takes the new control's count to 1,
// and a successful QueryInterface raises it to 2. The following ObjRelease leaves the caller
// holding the single reference. When the interface is refused, that release drops the count to 0.
HRESULT CreateQelViewerX(const TIID &iid, void **object)
{
    // Runs once per process, on the first creation rather than at library load. The download cache
    // is pruned then, keeping folders younger than 24*60*60 = 86400 seconds.
    static bool hooked = false;
    if (!hooked) {
        InstallViewerHooks(); // starts the application object and its message pump
        // Download folders a browser session before this one left behind.
        PruneDownloadCache(24 * 60 * 60);
        hooked = true;
    }
    auto *control = new TQelViewerX;
    control->ObjAddRef();
    HRESULT hr = control->QueryInterface(iid, object);
    control->ObjRelease(); // freed here when iid was refused
    return hr;
}

// The braced GUID text is used as a registry key name everywhere in this file.
AnsiString Braced(const TGuid &g) { return GuidToString(g); }

// Opens the key, creating it if needed, then writes its unnamed default value and closes it again.
// Every write below therefore starts from a key path that begins at RootKey.
void WriteDefault(TRegistry &reg, const AnsiString &key, const AnsiString &value)
{
    reg.OpenKey(key, true);
    reg.WriteString("", value);
    reg.CloseKey();
}

// The entries the COM framework itself writes for a control class and its type library.
void RegisterClass(TRegistry &reg, const TComObjectFactory &f, const AnsiString &path)
{
    const AnsiString c = Braced(f.ClassID);
    const AnsiString key = "\\CLSID\\" + c;
    const TTypeLibInfo &lib = QelViewerTypeLibrary();
    WriteDefault(reg, key, f.Description);
    // InprocServer32 carries two values, the library path as default and ThreadingModel, so it is
    // opened directly instead of through WriteDefault.
    reg.OpenKey(key + "\\InprocServer32", true);
    reg.WriteString("", path);
    reg.WriteString("ThreadingModel", f.ThreadingModel);
    reg.CloseKey();
    WriteDefault(reg, key + "\\ProgID", f.ProgID);
    WriteDefault(reg, key + "\\Control", "");
    WriteDefault(reg, key + "\\MiscStatus", "0");
    WriteDefault(reg, key + "\\MiscStatus\\1", std::to_string(f.MiscStatus));
    // The bitmap entry is the library file and the resource index, e.g. "<path>,1" with
    // ToolboxBitmap = 1.
    WriteDefault(reg, key + "\\ToolboxBitmap32", path + "," + std::to_string(f.ToolboxBitmap));
    WriteDefault(reg, key + "\\TypeLib", Braced(lib.Guid));
    WriteDefault(reg, key + "\\Version", "1.0");
    WriteDefault(reg, "\\" + f.ProgID, f.Description);
    WriteDefault(reg, "\\" + f.ProgID + "\\Clsid", c);

    // With MajorVersion 1 and MinorVersion 0, this gives "\TypeLib\{2045671C-...}\1.0".
    const AnsiString libKey = "\\TypeLib\\" + Braced(lib.Guid) + "\\" +
                              std::to_string(lib.MajorVersion) + "." +
                              std::to_string(lib.MinorVersion);
    WriteDefault(reg, libKey, lib.Help);
    // The type library is registered as living in the library file itself, under locale 0.
    WriteDefault(reg, libKey + "\\0\\win32", path);
    WriteDefault(reg, libKey + "\\FLAGS", "0");
    WriteDefault(reg, libKey + "\\HELPDIR", ExtractFilePath(path));
    // Each interface in the type library gets its own Interface key, pointing back to the library
    // at version 1.0.
    for (const TInterfaceInfo *i : lib.Interfaces) {
        const AnsiString ikey = "\\Interface\\" + Braced(i->IID);
        WriteDefault(reg, ikey, i->Name);
        WriteDefault(reg, ikey + "\\ProxyStubClsid32", ProxyStub);
        reg.OpenKey(ikey + "\\TypeLib", true);
        reg.WriteString("", Braced(lib.Guid));
        reg.WriteString("Version", "1.0");
        reg.CloseKey();
    }
}

// Deletes the four kinds of keys RegisterClass writes. The TypeLib key is removed at the GUID
// level, so every version under it goes too.
void UnregisterClass(TRegistry &reg, const TComObjectFactory &f)
{
    const TTypeLibInfo &lib = QelViewerTypeLibrary();
    reg.DeleteKey("\\CLSID\\" + Braced(f.ClassID));
    reg.DeleteKey("\\" + f.ProgID);
    reg.DeleteKey("\\TypeLib\\" + Braced(lib.Guid));
    for (const TInterfaceInfo *i : lib.Interfaces)
        reg.DeleteKey("\\Interface\\" + Braced(i->IID));
}

// Writes three things for one file type. The MIME key maps the content type to the class and
// extension. The extension key maps to the ProgID and content type. An empty EnableFullPage\<ext>
// key is created under the class, and its existence alone is the entry.
void RegisterFileType(TRegistry &reg, const AnsiString &c, const char *ext, const char *mime)
{
    reg.OpenKey(AnsiString("\\MIME\\Database\\Content Type\\") + mime, true);
    reg.WriteString("CLSID", c);
    reg.WriteString("Extension", ext);
    reg.CloseKey();
    reg.OpenKey(AnsiString("\\") + ext, true);
    reg.WriteString("", ProgID);
    reg.WriteString("Content Type", mime);
    reg.CloseKey();
    reg.OpenKey("\\CLSID\\" + c + "\\EnableFullPage\\" + ext, true);
    reg.CloseKey();
}

// Removes the entries of one file type while they still name this control.
void UnregisterFileType(TRegistry &reg, const AnsiString &c, const char *ext, const char *mime)
{
    // Each key is read first through a read-only open and deleted only if it still names this
    // class or ProgID. An extension that now points at another program's ProgID stays.
    const AnsiString mimeKey = AnsiString("\\MIME\\Database\\Content Type\\") + mime;
    if (reg.OpenKeyReadOnly(mimeKey)) {
        bool ours = reg.ReadString("CLSID") == c;
        reg.CloseKey();
        if (ours)
            reg.DeleteKey(mimeKey);
    }
    const AnsiString extKey = AnsiString("\\") + ext;
    if (reg.OpenKeyReadOnly(extKey)) {
        bool ours = reg.ReadString("") == ProgID;
        reg.CloseKey();
        if (ours)
            reg.DeleteKey(extKey);
    }
    // This key sits under this control's own class key, so it is removed without a check.
    reg.DeleteKey("\\CLSID\\" + c + "\\EnableFullPage\\" + ext);
}

} // namespace

// The factory is built once, on first call, and the same object is returned afterwards.
TComObjectFactory &QelViewerFactory()
{
    static TComObjectFactory factory = [] {
        TComObjectFactory f(CLASS_QelViewerX, ProgID, "QelViewerX Control", CreateQelViewerX);
        return f;
    }();
    // Sets the fields the constructor does not take, once, right after the factory is built. The
    // bool exists only to run this initializer a single time.
    static bool set = [] {
        factory.IsControl = true;
        factory.ToolboxBitmap = 1;
        factory.ThreadingModel = "Apartment";
        uint32_t always = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                          OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
        factory.MiscStatus = always | 0x12000;
        return true;
    }();
    (void)set;
    return factory;
}

// Class entries go in first, then the browser path is read, then both file types and the ProgID's
// shell entries.
void RegisterQelViewer(TRegistryStore &store, const AnsiString &libraryPath)
{
    TComObjectFactory &f = QelViewerFactory();
    TRegistry reg(store);
    reg.RootKey = HKEY_CLASSES_ROOT;
    RegisterClass(reg, f, libraryPath);

    TRegistry machine(store);
    machine.RootKey = HKEY_LOCAL_MACHINE;
    AnsiString browser;
    // If the App Paths key is absent, browser stays empty and the icon and open command below are
    // written with an empty program path.
    if (machine.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE"))
        browser = machine.ReadString("");

    const AnsiString c = Braced(f.ClassID);
    RegisterFileType(reg, c, ".qel", "application/x-qel");
    RegisterFileType(reg, c, ".qez", "application/x-qez");
    const AnsiString p = AnsiString("\\") + ProgID;
    reg.OpenKey(p, true);
    reg.WriteString("", "Qel Report");
    const unsigned char editFlags[4] = {0x00, 0x00, 0x01, 0x00};
    reg.WriteBinaryData("EditFlags", editFlags, sizeof editFlags);
    reg.CloseKey();
    reg.OpenKey(p + "\\Clsid", true);
    // Here the class goes into a value named "Clsid". RegisterClass's ProgID\Clsid key holds it as
    // the default value instead.
    reg.WriteString("Clsid", c);
    reg.CloseKey();
    WriteDefault(reg, p + "\\DefaultIcon", "\"" + browser + "\",20");
    WriteDefault(reg, p + "\\Shell\\open\\command", "\"" + browser + "\" -nohome");
    WriteDefault(reg, p + "\\Shell\\open\\ddeexec", "\"file://%1\",,-1,,,,,");
    WriteDefault(reg, p + "\\Shell\\open\\ddeexec\\Application", "IExplore");
    WriteDefault(reg, p + "\\Shell\\open\\ddeexec\\Topic", "WWW_OpenURL");
}

// The file types are unregistered before the class, while the class key still exists.
void UnregisterQelViewer(TRegistryStore &store)
{
    TComObjectFactory &f = QelViewerFactory();
    TRegistry reg(store);
    reg.RootKey = HKEY_CLASSES_ROOT;
    const AnsiString c = Braced(f.ClassID);
    UnregisterFileType(reg, c, ".qel", "application/x-qel");
    UnregisterFileType(reg, c, ".qez", "application/x-qez");
    UnregisterClass(reg, f);
}

// *object is cleared before the class check, so every failure after the pointer check leaves the
// caller holding null.
HRESULT QelGetClassObject(const TCLSID &clsid, const TIID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLASS_QelViewerX)
        return CLASS_E_CLASSNOTAVAILABLE;
    return QelViewerFactory().QueryInterface(iid, object);
}

HRESULT QelCanUnloadNow()
{
    // Answers S_OK only when the COM server reports it can unload, and S_FALSE otherwise.
    return ComServer().CanUnloadNow() ? S_OK : S_FALSE;
}

HRESULT QelRegisterServer(const AnsiString &libraryPath)
{
    // Commit is reached only after every registry write has returned. Any std::exception skips it
    // and is reported as SELFREG_E_CLASS, with the message on stderr.
    try {
        TRegistryTransaction t;
        RegisterQelViewer(t.Store(), libraryPath);
        t.Commit();
        return S_OK;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "QelViewer: registration failed: %s\n", e.what());
        return SELFREG_E_CLASS;
    }
}

HRESULT QelUnregisterServer()
{
    // Same pattern as registration: one transaction, committed only if every deletion returned.
    try {
        TRegistryTransaction t;
        UnregisterQelViewer(t.Store());
        t.Commit();
        return S_OK;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "QelViewer: unregistration failed: %s\n", e.what());
        return SELFREG_E_CLASS;
    }
}

} // namespace qel
