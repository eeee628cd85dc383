/*
 * Hosts one in-process control: ClassForUrl and InprocServerOf read the registry store to find a
 * class and its library, and TControlHost loads that library with dlopen, creates the control
 * through its class factory and drives it. Create gives the control a TSite, which hands out the
 * container window and the dialog service, and connects a TSink that turns each fired event into a
 * log line. Show activates the control in a widget and installs a TWindowSizer so later window
 * resizes reach IOleObject::SetExtent. Close undoes these steps in reverse order and records
 * DllCanUnloadNow's answer.
 */
#include "viewer/host/ControlHost.h"

#include "platform/com/ComObject.h"
#include "platform/com/PropertyBag.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "viewer/control/DialogSite.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <dlfcn.h>

#include <cctype>
#include <cstdio>

namespace qel
{

namespace
{

// The events interface of the one control class the host knows by name; a general host reads
// it from the control's type information.
const TIID EventsIID = GuidOf("{2045671F-26BE-11D5-97A8-0050BADA21BA}");

using TGetClassObject = HRESULT (*)(const TCLSID *, const TIID *, void **);
using TCanUnloadNow = HRESULT (*)();

// Formats an HRESULT as eight upper-case hex digits for log and exception text, e.g. E_FAIL gives
// "0x80004005"; the 16-byte buffer holds the 10 characters and the terminator.
std::string Hex(HRESULT hr)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
    return buf;
}

// The client site given to the control; its Window stays null until Show sets it to the parent
// widget, so ContainerWindow answers null before the control is shown.
class TSite : public TComObject, public IOleClientSite, public IQelDialogSite
{
public:
    TSite(TDialogService *dialogs) : FDialogs(dialogs) {}
    HRESULT QueryInterface(const TIID &iid, void **object) override
    {
        return ObjQueryInterface(iid, object);
    }
    uint32_t AddRef() override { return ObjAddRef(); }
    uint32_t Release() override { return ObjRelease(); }
    void *ContainerWindow() override { return Window; }
    TDialogService *DialogService() override { return FDialogs; }
    void *Window = nullptr;

protected:
    // IUnknown is answered with the IOleClientSite base, so that every query for IUnknown yields
    // the same pointer.
    IUnknown *InterfaceFor(const TIID &iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            return static_cast<IOleClientSite *>(this);
        if (iid == IID_IQelDialogSite)
            return static_cast<IQelDialogSite *>(this);
        return nullptr;
    }

private:
    TDialogService *FDialogs;
};

// Event sink: it receives the control's events through IDispatch::Invoke and answers neither type
// information nor name lookups, because the control only calls Invoke with dispatch identifiers.
class TSink : public TComObject, public IDispatch
{
public:
    explicit TSink(std::function<void(const std::string &)> log) : FLog(std::move(log)) {}
    HRESULT QueryInterface(const TIID &iid, void **object) override
    {
        return ObjQueryInterface(iid, object);
    }
    uint32_t AddRef() override { return ObjAddRef(); }
    uint32_t Release() override { return ObjRelease(); }
    HRESULT GetTypeInfoCount(uint32_t *c) override
    {
        *c = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, const TInterfaceInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const std::vector<WideString> &, std::vector<TDispID> &) override
    {
        return E_NOTIMPL;
    }
    // Writes one line per event, and adds the value of a first argument that is a by-reference
    // short with a non-null pointer: event 11 with such an argument holding 3 logs "event 11 3";
    // any other argument kind logs only "event 11".
    HRESULT Invoke(TDispID id, uint16_t, TDispParams &p, TVariant *, TExcepInfo *) override
    {
        std::string line = "event " + std::to_string(id);
        if (!p.Args.empty() && p.Args[0].vt == (VT_BYREF | VT_I2) && p.Args[0].RefI2)
            line += " " + std::to_string(*p.Args[0].RefI2);
        FLog(line);
        return S_OK;
    }

protected:
    IUnknown *InterfaceFor(const TIID &iid) override
    {
        // Also answers the events interface, so that a connection point that checks the sink for
        // that interface before advising accepts it.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == EventsIID)
            return static_cast<IDispatch *>(this);
        return nullptr;
    }

private:
    std::function<void(const std::string &)> FLog;
};

// The lower-case extension of a URL's path (query and fragment left out).
std::string UrlExt(const std::string &url)
{
    return LowerFileExt(url.substr(0, url.find_first_of("?#")));
}

} // namespace

// Looks up the type by the URL's extension key ("Content Type") first and only falls back to the
// server's contentType when that gives nothing. The type's MIME database key then supplies the
// class and its own extension, and the class must list the chosen extension under EnableFullPage.
bool ClassForUrl(const TRegistryStore &store, const std::string &url, const std::string &contentType,
                 TCLSID &clsid)
{
    TRegistryStore &s = const_cast<TRegistryStore &>(store);
    TRegistry reg(s);
    std::string ext = UrlExt(url);
    std::string type;
    if (!ext.empty() && reg.OpenKeyReadOnly("\\" + ext))
        type = reg.ReadString("Content Type");
    if (type.empty()) {
        // Drops parameters and trailing blanks, so "text/plain ; charset=utf-8" becomes
        // "text/plain".
        type = contentType.substr(0, contentType.find(';'));
        while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
            type.pop_back();
    }
    if (type.empty() || !reg.OpenKeyReadOnly("\\MIME\\Database\\Content Type\\" + type))
        return false;
    std::string c = reg.ReadString("CLSID");
    std::string mimeExt = reg.ReadString("Extension");
    // A missing or malformed CLSID value makes StringToGuid throw, which reads as "nothing maps".
    try {
        clsid = StringToGuid(c);
    } catch (const Exception &) {
        return false;
    }
    // Full-page viewing is enabled per extension (the URL's, else the type's own).
    std::string fullPageExt = ext;
    if (ext.empty() || !reg.KeyExists("\\" + ext))
        fullPageExt = mimeExt;
    return !fullPageExt.empty() && reg.KeyExists("\\CLSID\\" + c + "\\EnableFullPage\\" + fullPageExt);
}

std::string InprocServerOf(const TRegistryStore &store, const TCLSID &clsid)
{
    TRegistry reg(const_cast<TRegistryStore &>(store));
    if (!reg.OpenKeyReadOnly("\\CLSID\\" + GuidToString(clsid) + "\\InprocServer32"))
        return std::string();
    return reg.ReadString("");
}

// The filter returns false, so the window still handles every event it watches; Window is a
// QPointer, so it becomes null if the widget is destroyed first.
struct TWindowSizer::TFilter : QObject {
    QPointer<QWidget> Window;
    TComPtr<IOleObject> Object;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == Window && event->type() == QEvent::Resize && Object)
            Object->SetExtent(Window->width(), Window->height());
        return false;
    }
};

TWindowSizer::TWindowSizer(QWidget *window, IOleObject *object) : FFilter(std::make_unique<TFilter>())
{
    FFilter->Window = window;
    FFilter->Object = object;
    window->installEventFilter(FFilter.get());
}

// Removes the filter only while the window still exists; the filter's reference to the object is
// released when FFilter goes.
TWindowSizer::~TWindowSizer()
{
    if (FFilter->Window)
        FFilter->Window->removeEventFilter(FFilter.get());
}

struct TControlHost::TImpl {
    TDialogService *Dialogs;
    std::function<void(const std::string &)> Log;
    void *Library = nullptr;
    TComPtr<IDispatch> Control;
    TComPtr<IOleObject> Ole;
    TComPtr<IConnectionPoint> Point;
    uint32_t Cookie = 0;
    TComPtr<TSite> Site;
    std::unique_ptr<TWindowSizer> Sizer;
    // Set by CloseControl so IOleObject::Close runs once, whether the window watcher or Close
    // calls it first.
    bool Closed = false; // the control was closed
};

TControlHost::TControlHost(TDialogService *dialogs, std::function<void(const std::string &)> log)
    : FImpl(std::make_unique<TImpl>())
{
    FImpl->Dialogs = dialogs;
    FImpl->Log = std::move(log);
}

// Close is written to be run again: each step checks or clears its own state.
TControlHost::~TControlHost()
{
    Close();
}

// Each failure throws and leaves the members set so far for Close (run by the destructor) to
// release.
void TControlHost::Create(const std::string &libraryPath, const TCLSID &clsid, bool untrusted)
{
    TImpl &m = *FImpl;
    m.Library = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m.Library)
        throw Exception("Cannot load " + libraryPath + ": " + ::dlerror());
    auto get = reinterpret_cast<TGetClassObject>(::dlsym(m.Library, "DllGetClassObject"));
    if (!get)
        throw Exception(libraryPath + " exports no DllGetClassObject");
    TComPtr<IClassFactory> factory;
    HRESULT hr = get(&clsid, &IID_IClassFactory, factory.Out());
    if (Failed(hr))
        throw Exception("No class factory: " + Hex(hr));
    hr = factory->CreateInstance(nullptr, IID_IDispatch, m.Control.Out());
    if (Failed(hr))
        throw Exception("The control was not created: " + Hex(hr));
    // The factory is needed only to create the one instance, so it is released here.
    factory.Reset();
    // A page from the net is untrusted: ask for safety for scripting and for initialisation.
    if (untrusted) {
        auto safety = QueryAs<IObjectSafety>(m.Control.Get(), IID_IObjectSafety);
        // The same bits go in as the mask and as the options, asking for both kinds of safety at
        // once; a control that lacks IObjectSafety or refuses is not hosted.
        constexpr uint32_t both = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
        if (!safety || Failed(safety->SetInterfaceSafetyOptions(IID_IDispatch, both, both)))
            throw Exception("The control is not safe for scripting");
        m.Log("safety " + Hex(S_OK));
    }
    m.Site = TComPtr<TSite>(new TSite(m.Dialogs));
    m.Ole = QueryAs<IOleObject>(m.Control.Get(), IID_IOleObject);
    // A control without IOleObject gets no site, and Show and CloseControl then do nothing.
    if (m.Ole)
        m.Ole->SetClientSite(m.Site.Get());
    auto container = QueryAs<IConnectionPointContainer>(m.Control.Get(), IID_IConnectionPointContainer);
    if (container && Succeeded(container->FindConnectionPoint(
                         EventsIID, reinterpret_cast<IConnectionPoint **>(m.Point.Out())))) {
        TComPtr<TSink> sink(new TSink(m.Log));
        // Without an advise the connection point is dropped, so Close does not Unadvise a cookie
        // that was never given.
        if (Failed(m.Point->Advise(static_cast<IDispatch *>(sink.Get()), &m.Cookie)))
            m.Point.Reset();
    }
}

HRESULT TControlHost::Load(const std::vector<std::pair<std::string, std::string>> &params)
{
    auto bag = TPropertyBag::Create();
    for (const auto &[name, value] : params)
        bag->Set(name, value);
    auto persist = QueryAs<IPersistPropertyBag>(FImpl->Control.Get(), IID_IPersistPropertyBag);
    if (!persist)
        return E_NOINTERFACE;
    // Every (name, value) pair is set in the bag first; the control reads them from it during this
    // call.
    HRESULT hr = persist->Load(bag.Get(), nullptr);
    FImpl->Log("load " + Hex(hr));
    return hr;
}

HRESULT TControlHost::Show(QWidget *parent, int width, int height)
{
    if (!FImpl->Ole)
        return E_NOINTERFACE;
    FImpl->Site->Window = parent;
    // The previous sizer goes before activation, so a second Show never leaves two filters on
    // windows; no sizer is made for a null parent or a failed DoVerb.
    FImpl->Sizer.reset();
    HRESULT hr = FImpl->Ole->DoVerb(OLEIVERB_INPLACEACTIVATE, parent, width, height);
    if (Succeeded(hr) && parent)
        FImpl->Sizer = std::make_unique<TWindowSizer>(parent, FImpl->Ole.Get());
    return hr;
}

HRESULT TControlHost::Call(const std::string &name, const std::string *arg, std::string &value)
{
    IDispatch *d = FImpl->Control.Get();
    if (!d)
        return E_UNEXPECTED;
    std::vector<TDispID> ids;
    // The name is sent as UTF-16, and only ids[0] is used, which a successful lookup of one name
    // provides.
    HRESULT hr = d->GetIDsOfNames({AnsiToUtf16(name, CP_UTF8)}, ids);
    if (Failed(hr))
        return hr;
    TDispParams params;
    if (arg)
        params.Args.push_back(TVariant::Str(AnsiToUtf16(*arg, CP_UTF8)));
    TVariant result;
    TExcepInfo excep;
    // Without an argument the member may be a method or a property getter; with one it is called
    // as a method.
    hr = d->Invoke(ids[0], arg ? DISPATCH_METHOD : (DISPATCH_METHOD | DISPATCH_PROPERTYGET), params,
                   &result, &excep);
    // The control's own error code replaces the generic exception code, so the caller sees why the
    // call failed.
    if (hr == DISP_E_EXCEPTION)
        hr = excep.Code;
    // Cleared first, so a failed call or a result that cannot become a string leaves value empty.
    value.clear();
    if (Succeeded(hr) && result.vt != VT_EMPTY && Succeeded(VariantChangeType(result, VT_BSTR)))
        value = Utf16ToAnsi(result.StrVal, CP_UTF8);
    return hr;
}

void TControlHost::CloseControl()
{
    TImpl &m = *FImpl;
    if (m.Ole && !m.Closed) {
        m.Closed = true;
        m.Ole->Close();
    }
}

void TControlHost::Close()
{
    TImpl &m = *FImpl;
    // The sizer goes first so no resize reaches SetExtent while the object is being closed, and
    // its reference to the object is released.
    m.Sizer.reset();
    // Disconnects the sink while the control is still alive; the Closed flag set by CloseControl
    // is not cleared here.
    if (m.Point) {
        m.Point->Unadvise(m.Cookie);
        m.Point.Reset();
    }
    CloseControl();
    m.Ole.Reset();
    m.Control.Reset();
    m.Site.Reset();
    if (m.Library) {
        // Asked after every interface has been released, so the library's count of live objects no
        // longer includes this host's; a library without the export is recorded as E_FAIL.
        auto canUnload = reinterpret_cast<TCanUnloadNow>(::dlsym(m.Library, "DllCanUnloadNow"));
        FCanUnload = canUnload ? canUnload() : E_FAIL;
        // The library's Qt widgets and static objects stay until the process ends: unloading a
        // library that made widgets in the process's application is not safe, so the host
        // keeps it loaded as a browser keeps libraries until it is idle.
        m.Library = nullptr;
    }
}

} // namespace qel
