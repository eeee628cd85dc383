// The browser's part in hosting a control: finding the control for a class identifier or for a
// report URL in the registry store, loading its library, creating it through the library's
// class factory, asking for object safety, giving it a client site (with the host's dialog
// service) and its property bag, connecting an event sink, showing it in a window, and calling
// its members by name as a page script does.
//
// Order of use: Find (ClassForUrl or a tag's class) -> Create -> Load -> Show -> Call ...
// -> [CloseControl] -> Close. The host owns the control's library: Close releases every interface, asks the
// library whether it may unload and only then unloads it.
#pragma once

#include "platform/com/ComBase.h"
#include "platform/com/OleInterfaces.h"
#include "platform/com/Registry.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace qel
{

class TDialogService;

// Keeps an embedded object as large as the window it is shown in, as a browser does with a
// control that fills its frame: every size change of the window reaches the object
// (IOleObject::SetExtent). Holds a reference to the object until it is destroyed; destroy it
// before the window or the object is closed.
class TWindowSizer
{
public:
    TWindowSizer(QWidget *window, IOleObject *object);
    ~TWindowSizer();
    TWindowSizer(const TWindowSizer &) = delete;
    TWindowSizer &operator=(const TWindowSizer &) = delete;

private:
    struct TFilter;
    std::unique_ptr<TFilter> FFilter;
};

// The control class the registry maps a URL to for full-page viewing: by the extension of its
// path, else by contentType (the server's answer); only when the class enables full-page
// viewing for that extension. False when nothing maps.
bool ClassForUrl(const TRegistryStore &store, const std::string &url,
                 const std::string &contentType, TCLSID &clsid);
// The in-process server registered for a class (empty when none).
std::string InprocServerOf(const TRegistryStore &store, const TCLSID &clsid);

class TControlHost
{
public:
    // log receives one line per event the control fires and per step ("event 11", ...).
    TControlHost(TDialogService *dialogs, std::function<void(const std::string &)> log);
    ~TControlHost();
    TControlHost(const TControlHost &) = delete;
    TControlHost &operator=(const TControlHost &) = delete;

    // Loads the library and creates the control; raises Exception with the reason.
    void Create(const std::string &libraryPath, const TCLSID &clsid, bool untrusted);
    // Loads the property bag of (name, value) pairs; answers IPersistPropertyBag::Load's result.
    HRESULT Load(const std::vector<std::pair<std::string, std::string>> &params);
    // Shows the control in parent at the given size; from then on it follows parent's size.
    HRESULT Show(QWidget *parent, int width, int height);
    // Calls a member by name: a property get without argument, else a method with one
    // string argument when arg is given. value receives a result as text.
    HRESULT Call(const std::string &name, const std::string *arg, std::string &value);
    // Closes the control (IOleObject::Close) as a browser does when its page goes: a print run
    // of the control is cancelled. Safe from inside the control's own calls, as it releases
    // nothing; Close does the rest afterwards.
    void CloseControl();
    void Close();
    HRESULT CanUnloadNow() const { return FCanUnload; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    HRESULT FCanUnload = E_FAIL;
};

} // namespace qel
