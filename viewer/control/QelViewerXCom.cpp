// The browser control as a COM object: its interfaces, persistence through the property bag,
// object safety, the event connection point and embedding in a container's window.
#include "platform/com/Download.h"
#include "platform/forms/Application.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "viewer/control/DialogSite.h"
#include "viewer/control/QelViewerX.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace qel
{

namespace
{

// The dialog service of the containers whose sites offer one. Controls share the process's one
// dialog service: while any control is on such a site, this router is installed and sends each
// dialog to the site of the control placed last that is still on its site; the service
// installed before comes back when the last of them leaves, in whatever order they leave.
class TSiteDialogs : public TDialogService
{
public:
    // Placing a control that is already in the list moves it to the end instead of adding it
    // twice. For example, with sites [A, B], Place(A) gives [B, A] and A's site gets the dialogs.
    // The router is installed only while no replaced service is held.
    static void Place(const TQelViewerX *control, TDialogService &target)
    {
        // When this control was the only entry, Leave restores the earlier service, and the
        // push_back below then installs the router again, so the net effect is the same as a move.
        Leave(control);
        Sites().push_back({control, &target});
        if (!Previous())
            Previous() = SetDialogService(std::make_unique<TSiteDialogs>());
    }
    static void Leave(const TQelViewerX *control)
    {
        auto &sites = Sites();
        const auto before = sites.size();
        // Removes every entry of this control, however many there are.
        std::erase_if(sites, [control](const TSite &s) { return s.Control == control; });
        // Restores the earlier service only when this call removed something and left the list
        // empty. With [A], Leave(B) changes nothing, while Leave(A) puts the earlier service back.
        if (sites.size() != before && sites.empty()) {
            // The router is what is installed now; the one it replaced goes back.
            (void)SetDialogService(std::move(Previous()));
            // Clears the moved-from holder, so the next Place sees nothing held and installs a new
            // router.
            Previous().reset();
        }
    }

    // Every dialog is forwarded to the service of the last entry. The router is only installed
    // while the list is non-empty, so Target always has an entry.
    int MessageBox(const std::string &text, const std::string &caption, int flags) override
    {
        return Target().MessageBox(text, caption, flags);
    }
    bool OpenDialog(TFileDialog &dialog) override { return Target().OpenDialog(dialog); }
    bool SaveDialog(TFileDialog &dialog) override { return Target().SaveDialog(dialog); }
    bool PrinterSetup(TPrinter &printer) override { return Target().PrinterSetup(printer); }
    int RunModal(TForm &form) override { return Target().RunModal(form); }
    bool ColorDialog(TColor &color) override { return Target().ColorDialog(color); }
    bool FontDialog(TControlFont &font) override { return Target().FontDialog(font); }

private:
    // One placement: the control and the dialog service of its site, which belongs to that site.
    struct TSite {
        const TQelViewerX *Control;
        TDialogService *Service;
    };
    // Function-local statics: one list and one saved service for the whole process, made on first
    // use and shared by all controls.
    static std::vector<TSite> &Sites()
    {
        static std::vector<TSite> sites;
        return sites;
    }
    static std::unique_ptr<TDialogService> &Previous()
    {
        static std::unique_ptr<TDialogService> previous;
        return previous;
    }
    // The last placed control that is still on a dialog site decides where dialogs go.
    static TDialogService &Target() { return *Sites().back().Service; }
};

// Converts between the control's ANSI text and COM's UTF-16 strings.
WideString Wide(const AnsiString &s) { return AnsiToUtf16(s); }
AnsiString Ansi(const WideString &s) { return Utf16ToAnsi(s); }

} // namespace

// If the last reference goes while a command of the control is still running, the form is released
// and handed to the application for deletion later. The call then answers 0 as if the object were
// gone. Otherwise the normal count-down applies.
uint32_t TQelViewerX::Release()
{
    if (RefCount() == 1 && Pinned()) {
        // A command of the control is still on the stack: the application frees the control
        // after it.
        TForm::Release();
        // The application now owns the control and deletes it on its next message pump.
        Application().ReleaseLater(std::unique_ptr<TForm>(this));
        return 0;
    }
    return ObjRelease();
}

// IUnknown, IDispatch and IQelViewerX all map to the same pointer, so identity comparisons through
// IUnknown hold. Any other interface yields nullptr.
IUnknown *TQelViewerX::InterfaceFor(const TIID &iid)
{
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IQelViewerX)
        return static_cast<IQelViewerX *>(this);
    if (iid == IID_IPersistPropertyBag)
        return static_cast<IPersistPropertyBag *>(this);
    if (iid == IID_IObjectSafety)
        return static_cast<IObjectSafety *>(this);
    if (iid == IID_IConnectionPointContainer)
        return static_cast<IConnectionPointContainer *>(this);
    if (iid == IID_IOleObject)
        return static_cast<IOleObject *>(this);
    return nullptr;
}

//----- IDispatch

HRESULT TQelViewerX::GetTypeInfoCount(uint32_t *count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

// There is only the IQelViewerX type information, at index 0; any other index is E_INVALIDARG.
HRESULT TQelViewerX::GetTypeInfo(uint32_t index, const TInterfaceInfo **info)
{
    if (!info)
        return E_POINTER;
    if (index != 0)
        return E_INVALIDARG;
    *info = &IQelViewerXInfo();
    return S_OK;
}

// Names and calls go through the dispatch table bound to this object, not through the type library
// tables.
HRESULT TQelViewerX::GetIDsOfNames(const std::vector<WideString> &names, std::vector<TDispID> &ids)
{
    return FDispatch.GetIDsOfNames(names, ids);
}

HRESULT TQelViewerX::Invoke(TDispID id, uint16_t flags, TDispParams &params, TVariant *result,
                            TExcepInfo *excepInfo)
{
    return FDispatch.Invoke(id, flags, params, result, excepInfo);
}

//----- IQelViewerX: the active form's standard properties

#define QEL_GETTER(Name, Type, Expr)                                                               \
    HRESULT TQelViewerX::get_##Name(Type *Value)                                                   \
    {                                                                                              \
        if (!Value)                                                                                \
            return E_POINTER;                                                                      \
        return SafeCall([&] { *Value = (Expr); });                                                 \
    }
// SafeCall turns any exception thrown by the statement into its failure code. Unlike the getters,
// setters have no pointer to check.
#define QEL_SETTER(Name, Type, Stmt)                                                               \
    HRESULT TQelViewerX::set_##Name(Type Value)                                                    \
    {                                                                                              \
        return SafeCall([&] { Stmt; });                                                            \
    }

// Visible, Caption, Color, Enabled and Cursor act on the form; the other standard properties are
// only kept in fields and read back. Out-of-range values throw E_INVALIDARG and leave the field
// unchanged: AxBorderStyle 4, PrintScale 3 or PixelsPerInch 0. Caption is converted through UTF-8,
// not the ANSI code page.
QEL_GETTER(Visible, bool, TForm::Visible())
QEL_SETTER(Visible, bool, SetVisible(Value))
QEL_GETTER(AutoScroll, bool, FAutoScroll)
QEL_SETTER(AutoScroll, bool, FAutoScroll = Value)
QEL_GETTER(AutoSize, bool, FAutoSize)
QEL_SETTER(AutoSize, bool, FAutoSize = Value)
QEL_GETTER(AxBorderStyle, int32_t, FAxBorderStyle)
QEL_SETTER(AxBorderStyle, int32_t,
           if (Value < 0 || Value > 3) throw EOleSysError("Invalid property value", E_INVALIDARG);
           FAxBorderStyle = Value)
QEL_GETTER(Caption, WideString, AnsiToUtf16(Caption(), CP_UTF8))
QEL_SETTER(Caption, const WideString &, SetCaption(Utf16ToAnsi(Value, CP_UTF8)))
QEL_GETTER(Color, int32_t, static_cast<int32_t>(TForm::Color()))
QEL_SETTER(Color, int32_t, SetColor(static_cast<TColor>(Value)))
QEL_GETTER(KeyPreview, bool, FKeyPreview)
QEL_SETTER(KeyPreview, bool, FKeyPreview = Value)
QEL_GETTER(PixelsPerInch, int32_t, FPixelsPerInch)
QEL_SETTER(PixelsPerInch, int32_t,
           if (Value <= 0) throw EOleSysError("Invalid property value", E_INVALIDARG);
           FPixelsPerInch = Value)
QEL_GETTER(PrintScale, int32_t, FPrintScale)
QEL_SETTER(PrintScale, int32_t,
           if (Value < 0 || Value > 2) throw EOleSysError("Invalid property value", E_INVALIDARG);
           FPrintScale = Value)
QEL_GETTER(Scaled, bool, FScaled)
QEL_SETTER(Scaled, bool, FScaled = Value)
QEL_GETTER(Active, bool, FActive)
QEL_GETTER(DropTarget, bool, FDropTarget)
QEL_SETTER(DropTarget, bool, FDropTarget = Value)
QEL_GETTER(HelpFile, WideString, Wide(FHelpFile))
QEL_SETTER(HelpFile, const WideString &, FHelpFile = Ansi(Value))
QEL_GETTER(DoubleBuffered, bool, FDoubleBuffered)
QEL_SETTER(DoubleBuffered, bool, FDoubleBuffered = Value)
QEL_GETTER(VisibleDockClientCount, int32_t, 0)
QEL_GETTER(Enabled, bool, TForm::Enabled())
QEL_SETTER(Enabled, bool, SetEnabled(Value))
QEL_GETTER(Cursor, int16_t, static_cast<int16_t>(TForm::Cursor()))
QEL_SETTER(Cursor, int16_t, SetCursor(static_cast<TCursor>(Value)))
// A page that asked for safety learns the name of the file shown, not where it lies.
QEL_GETTER(Src, WideString, Wide(SafeForUntrustedCaller() ? ExtractFileName(Src) : Src))

#undef QEL_GETTER
#undef QEL_SETTER

HRESULT TQelViewerX::get_Font(IDispatch **Value)
{
    if (!Value)
        return E_POINTER;
    return SafeCall([&] {
        // Each call makes a new font object from the stored description, so changes made to it do
        // not reach the control.
        TComPtr<TOleFont> font = TOleFont::Create(FFont);
        // Adds the caller's reference before the smart pointer drops its own when the lambda ends.
        font->AddRef();
        *Value = font.Get();
    });
}

HRESULT TQelViewerX::set_Font(IDispatch *Value)
{
    return SafeCall([&] {
        TOleFontDesc desc;
        // An object that is not a readable font fails with E_INVALIDARG, leaving both FFont and
        // the form's font as they were.
        if (!ReadFontDesc(Value, desc))
            throw EOleSysError("Invalid font object", E_INVALIDARG);
        FFont = desc;
        TControlFont f = TForm::Font();
        f.Name = desc.Name;
        // Converts points to pixels at 96 per inch, rounded by the +36 (half of 72). For a size of
        // 11, -(1056 + 36) / 72 gives -15.
        f.Height = -(desc.Size * 96 + 36) / 72;
        f.Bold = desc.Bold;
        f.Italic = desc.Italic;
        SetFont(f);
    });
}

// The by-reference form of the Font setter: a null pointer is E_POINTER, otherwise it does the
// same as set_Font.
HRESULT TQelViewerX::_set_Font(IDispatch **Value)
{
    if (!Value)
        return E_POINTER;
    return set_Font(*Value);
}

//----- IQelViewerX: the control's own members

HRESULT TQelViewerX::Print()
{
    return SafeCall([&] {
        // With the Print button disabled this does nothing and still answers S_OK.
        if (Printbtn->Enabled())
            PrintbtnClick();
    });
}

bool TQelViewerX::SafeForUntrustedCaller() const
{
    // A script can ask for safety through either interface, so either one marked safe for
    // untrusted callers counts.
    for (const TIID *iid : {&IID_IQelViewerX, &IID_IDispatch}) {
        auto it = FSafety.find(GuidToString(*iid));
        if (it != FSafety.end() && (it->second & INTERFACESAFE_FOR_UNTRUSTED_CALLER))
            return true;
    }
    return false;
}

bool TQelViewerX::SafeForUntrustedData() const
{
    // Untrusted data on any interface counts, for example when only IPersistPropertyBag was
    // marked.
    for (const auto &[iid, options] : FSafety)
        if (options & INTERFACESAFE_FOR_UNTRUSTED_DATA)
            return true;
    return false;
}

HRESULT TQelViewerX::LoadFile(const WideString &filename)
{
    return SafeCall([&] {
        AnsiString name = Ansi(filename);
        // Marked safe for scripting: a page's script may show what was downloaded for it, never
        // any other file of the machine.
        if (SafeForUntrustedCaller() && !IsInDownloadCache(name))
            throw EOleSysError("Access denied: " + name, E_ACCESSDENIED);
        // With no download or source given, message boxes name the file itself, and the file is
        // not treated as the control's own download.
        LoadLocalFile(name);
    });
}

//----- IPersistPropertyBag

HRESULT TQelViewerX::GetClassID(TCLSID *clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLASS_QelViewerX;
    return S_OK;
}

// Nothing to initialise: a new control starts with no report and no safety options.
HRESULT TQelViewerX::InitNew()
{
    return S_OK;
}

HRESULT TQelViewerX::Load(IPropertyBag *bag, IErrorLog *log)
{
    if (!bag)
        return E_POINTER;
    TVariant value;
    // Asks the bag for a string value.
    value.vt = VT_BSTR;
    HRESULT hr = bag->Read(u"SRC", value, log);
    // If reading SRC fails, that failure is returned and nothing is downloaded.
    if (Failed(hr))
        return hr;
    AnsiString url = Ansi(value.StrVal);
    // Download and load failures are reported in message boxes, not in the result. Load fails only
    // when an exception escapes past those handlers.
    HRESULT call = SafeCall([&] {
        // Data from an untrusted page may name web files only, never a file of this machine.
        TDownloadOptions options;
        // File URLs are allowed only while no interface is marked safe for untrusted data.
        options.AllowFileUrls = !SafeForUntrustedData();
        TDownloadResult download = DownloadToCacheFile(url, options);
        if (Succeeded(download.Result)) {
            // The Save dialog later offers the downloaded file's name.
            SaveFileDialog.FileName = AnsiToUtf8(ExtractFileName(download.FileName));
            try {
                // The cache file is passed as the control's own download, and the URL is the name
                // the message boxes give it.
                LoadLocalFile(download.FileName, download.FileName, url);
            } catch (const std::exception &e) {
                // The fresh download failed to load, so it is passed to KeepOnlyTheShownDownload
                // before the error is shown.
                KeepOnlyTheShownDownload(download.FileName);
                Dialogs().MessageBox(AnsiToUtf8(e.what()), "Error", MB_OK | MB_ICONERROR);
            }
        } else {
            Dialogs().MessageBox(AnsiToUtf8("Download file error on " + url + "!"), "Error",
                                 MB_OK | MB_ICONERROR);
            // After a failed download, Src reads back as empty.
            Src.clear();
        }
    });
    // A successful call returns the bag's Read result, so a success code other than S_OK from Read
    // comes through.
    return Failed(call) ? call : hr;
}

HRESULT TQelViewerX::Save(IPropertyBag *, bool, bool)
{
    // Writes no properties to the bag. It runs the toolbar's Save command when that is enabled,
    // and otherwise answers S_OK doing nothing.
    return SafeCall([&] {
        if (SaveReport->Enabled())
            SaveReportClick();
    });
}

//----- IObjectSafety

HRESULT TQelViewerX::GetInterfaceSafetyOptions(const TIID &iid, uint32_t *supported,
                                               uint32_t *enabled)
{
    if (!supported || !enabled)
        return E_POINTER;
    // Only interfaces the object hands out can have options; the probe reference is released
    // straight away.
    void *probe = nullptr;
    if (Failed(QueryInterface(iid, &probe)))
        return E_NOINTERFACE;
    static_cast<IUnknown *>(probe)->Release();
    *supported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // The map is keyed by the interface's braced text; an interface never set answers 0.
    auto it = FSafety.find(GuidToString(iid));
    *enabled = it == FSafety.end() ? 0 : it->second;
    return S_OK;
}

HRESULT TQelViewerX::SetInterfaceSafetyOptions(const TIID &iid, uint32_t mask, uint32_t enabled)
{
    void *probe = nullptr;
    if (Failed(QueryInterface(iid, &probe)))
        return E_NOINTERFACE;
    static_cast<IUnknown *>(probe)->Release();
    constexpr uint32_t known = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    // A mask with any other bit is refused with E_FAIL, and nothing is changed.
    if (mask & ~known)
        return E_FAIL;
    uint32_t &options = FSafety[GuidToString(iid)];
    // Only the bits in the mask change. With CALLER on, mask DATA and enabled DATA gives CALLER
    // and DATA; mask CALLER and enabled 0 then leaves DATA alone.
    options = (options & ~mask) | (enabled & mask);
    return S_OK;
}

//----- IConnectionPointContainer

HRESULT TQelViewerX::FindConnectionPoint(const TIID &iid, IConnectionPoint **point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // The event interface is the only connection point; any other asks answer
    // CONNECT_E_NOCONNECTION with *point null.
    if (iid != DIID_IQelViewerXEvents)
        return CONNECT_E_NOCONNECTION;
    // The connection point is a member of the control; the reference handed out is the caller's to
    // release.
    FEvents.AddRef();
    *point = &FEvents;
    return S_OK;
}

//----- IOleObject

void TQelViewerX::InstallSiteDialogs(IOleClientSite *site)
{
    // A site without IQelDialogSite, or one whose service is null, takes the control off the
    // router. Its dialogs then go to the control placed before it, or to the earlier service.
    TComPtr<IQelDialogSite> dialogs = QueryAs<IQelDialogSite>(site, IID_IQelDialogSite);
    if (dialogs && dialogs->DialogService())
        TSiteDialogs::Place(this, *dialogs->DialogService());
    else
        TSiteDialogs::Leave(this);
}

HRESULT TQelViewerX::SetClientSite(IOleClientSite *site)
{
    return SafeCall([&] {
        // Dialog routing is settled before the site is stored.
        InstallSiteDialogs(site);
        FSite = site;
    });
}

HRESULT TQelViewerX::DoVerb(int32_t verb, void *parentWindow, int32_t width, int32_t height)
{
    // Only showing and in-place activation are supported; other verbs answer E_NOTIMPL.
    if (verb != OLEIVERB_SHOW && verb != OLEIVERB_INPLACEACTIVATE)
        return E_NOTIMPL;
    return SafeCall([&] {
        if (parentWindow) {
            QWidget *w = Widget();
            w->setParent(static_cast<QWidget *>(parentWindow), Qt::Widget);
            w->move(0, 0);
        }
        // Non-positive sizes keep the current client size.
        if (width > 0 && height > 0)
            SetClientSize(width, height);
        Show();
        // OnActivate fires only on the first show after creation or after Close; OnPaint fires on
        // every show.
        if (!FActive) {
            FActive = true;
            Fire(DISPID_OnActivate);
        }
        Fire(DISPID_OnPaint);
    });
}

HRESULT TQelViewerX::Close()
{
    return SafeCall([&] {
        QelPreview->CancelPrint(); // the print run ends with the control's window
        if (FActive) {
            FActive = false;
            Fire(DISPID_OnDeactivate);
        }
        QWidget *w = Widget();
        w->hide();
        // The widget is detached only when it has a parent, so Close also works before any DoVerb.
        if (w->parentWidget())
            w->setParent(nullptr);
        // Passing no site takes the control off the dialog router before the site reference is
        // dropped.
        InstallSiteDialogs(nullptr);
        FSite.Reset();
    });
}

HRESULT TQelViewerX::GetMiscStatus(uint32_t *status)
{
    if (!status)
        return E_POINTER;
    *status = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_SIMPLEFRAME |
              OLEMISC_ACTSLIKELABEL;
    return S_OK;
}

HRESULT TQelViewerX::SetExtent(int32_t width, int32_t height)
{
    // Non-positive extents are refused with E_INVALIDARG, and the control is not resized.
    if (width <= 0 || height <= 0)
        return E_INVALIDARG;
    // The form lays its toolbar, page bar and preview out anew; a fitted zoom fits again.
    return SafeCall([&] { SetClientSize(width, height); });
}

} // namespace qel
