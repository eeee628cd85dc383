// TQelViewerX: the browser control. An active form (a form that is also a COM object) holding a
// page preview with a toolbar (fit, zoom, save, open, printer setup, print, close) and a
// vertical scroll bar for paging. A container creates it through the library's class factory,
// asks for object safety, loads its property bag (the "SRC" value names the report URL, which
// is downloaded into the download cache, inflated when it is a ".qez", and shown), connects an
// event sink and shows it in its window (IOleObject::DoVerb with a parent widget).
//
// Ownership: the object frees itself (form, components, document) when its last reference is
// released; the container must not free it otherwise. When that happens while a command of the
// control runs a loop (a print run, a dialog), the control is freed once the command has
// returned, by the application's next message pump. The document shown belongs to the
// preview's loader.
//
// Scripts reach it through IQelViewerX (Src, Print, LoadFile and the active form's standard
// properties); every method answers S_OK or the failure code of the exception that escaped
// it. When the container enabled safety for untrusted callers, LoadFile from a script accepts
// only files inside the download cache (E_ACCESSDENIED otherwise).
#pragma once

#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/OleFont.h"
#include "platform/com/OleInterfaces.h"
#include "platform/com/TypeLib.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "viewer/QelPreview.h"
#include "viewer/control/IQelViewerX.h"

#include <map>
#include <memory>

namespace qel
{

// A tool button with a tag; the grouped check buttons show which one is down.
class TQelToolButton : public TSpeedButton
{
public:
    using TSpeedButton::TSpeedButton;
    int Tag = 0;
    bool Grouped = false;
};

// The control's bounds of zooming with its buttons, in percent.
inline constexpr int ControlMinZoom = 10;
inline constexpr int ControlMaxZoom = 500;
// The largest report file a ".qez" may inflate to.
inline constexpr int64_t MaxInflatedReportSize = int64_t(256) << 20;

class TQelViewerX : public TForm,
                    public TComObject,
                    public IQelViewerX,
                    public IPersistPropertyBag,
                    public IObjectSafety,
                    public IConnectionPointContainer,
                    public IOleObject
{
public:
    // Made by the class factory (or a test); hand it out through QueryInterface.
    TQelViewerX();
    ~TQelViewerX() override;

    //----- IUnknown (one for all the interfaces)
    HRESULT QueryInterface(const TIID &iid, void **object) override
    {
        return ObjQueryInterface(iid, object);
    }
    uint32_t AddRef() override { return ObjAddRef(); }
    uint32_t Release() override;

    //----- IDispatch
    HRESULT GetTypeInfoCount(uint32_t *count) override;
    HRESULT GetTypeInfo(uint32_t index, const TInterfaceInfo **info) override;
    HRESULT GetIDsOfNames(const std::vector<WideString> &names, std::vector<TDispID> &ids) override;
    HRESULT Invoke(TDispID id, uint16_t flags, TDispParams &params, TVariant *result,
                   TExcepInfo *excepInfo) override;

    //----- IQelViewerX
    HRESULT get_Visible(bool *Value) override;
    HRESULT set_Visible(bool Value) override;
    HRESULT get_AutoScroll(bool *Value) override;
    HRESULT set_AutoScroll(bool Value) override;
    HRESULT get_AutoSize(bool *Value) override;
    HRESULT set_AutoSize(bool Value) override;
    HRESULT get_AxBorderStyle(int32_t *Value) override;
    HRESULT set_AxBorderStyle(int32_t Value) override;
    HRESULT get_Caption(WideString *Value) override;
    HRESULT set_Caption(const WideString &Value) override;
    HRESULT get_Color(int32_t *Value) override;
    HRESULT set_Color(int32_t Value) override;
    HRESULT get_Font(IDispatch **Value) override;
    HRESULT set_Font(IDispatch *Value) override;
    HRESULT _set_Font(IDispatch **Value) override;
    HRESULT get_KeyPreview(bool *Value) override;
    HRESULT set_KeyPreview(bool Value) override;
    HRESULT get_PixelsPerInch(int32_t *Value) override;
    HRESULT set_PixelsPerInch(int32_t Value) override;
    HRESULT get_PrintScale(int32_t *Value) override;
    HRESULT set_PrintScale(int32_t Value) override;
    HRESULT get_Scaled(bool *Value) override;
    HRESULT set_Scaled(bool Value) override;
    HRESULT get_Active(bool *Value) override;
    HRESULT get_DropTarget(bool *Value) override;
    HRESULT set_DropTarget(bool Value) override;
    HRESULT get_HelpFile(WideString *Value) override;
    HRESULT set_HelpFile(const WideString &Value) override;
    HRESULT get_DoubleBuffered(bool *Value) override;
    HRESULT set_DoubleBuffered(bool Value) override;
    HRESULT get_VisibleDockClientCount(int32_t *Value) override;
    HRESULT get_Enabled(bool *Value) override;
    HRESULT set_Enabled(bool Value) override;
    HRESULT get_Cursor(int16_t *Value) override;
    HRESULT set_Cursor(int16_t Value) override;
    HRESULT get_Src(WideString *Value) override;
    HRESULT Print() override;
    HRESULT LoadFile(const WideString &filename) override;

    //----- IPersistPropertyBag
    HRESULT GetClassID(TCLSID *clsid) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag *bag, IErrorLog *log) override;
    HRESULT Save(IPropertyBag *bag, bool clearDirty, bool saveAllProperties) override;

    //----- IObjectSafety
    HRESULT GetInterfaceSafetyOptions(const TIID &iid, uint32_t *supported,
                                      uint32_t *enabled) override;
    HRESULT SetInterfaceSafetyOptions(const TIID &iid, uint32_t mask, uint32_t enabled) override;

    //----- IConnectionPointContainer
    HRESULT FindConnectionPoint(const TIID &iid, IConnectionPoint **point) override;

    //----- IOleObject
    HRESULT SetClientSite(IOleClientSite *site) override;
    HRESULT DoVerb(int32_t verb, void *parentWindow, int32_t width, int32_t height) override;
    HRESULT Close() override;
    HRESULT GetMiscStatus(uint32_t *status) override;
    HRESULT SetExtent(int32_t width, int32_t height) override;

    //----- the control's own operations
    void ActiveFormCreate();
    void UpdateControls();
    void SetGenerating(bool flag);
    int PercentDone() const;
    AnsiString PaperSizeName(int code) const;
    // Loads a local report file (".qez": inflated first); message boxes on failure. download:
    // the file is the control's own download (its folder goes once its report is not shown);
    // source: the name the message boxes give the file (a download's URL), else the file's own.
    void LoadLocalFile(const AnsiString &filename, const AnsiString &download = AnsiString(),
                       const AnsiString &source = AnsiString());
    // The Open command's load: the report shown stays unless the file's report replaces it.
    void OpenLocalFile(const AnsiString &filename);
    // A character typed into the form (its code in the ANSI code page; TControl::KeyPress says
    // which keys type one): OnKeyPress of the sink, which may change it (0 swallows it).
    void KeyPress(uint16_t &key) override;

    //----- toolbar commands
    void ZoomFitClick(TQelToolButton *button);
    void ZoomClick(TQelToolButton *button);
    void SBChange();
    void SaveReportClick();
    void LoadReportClick();
    void PrintSetupClick();
    void PrintbtnClick();
    void ExitButtonClick();
    void StopClick();

    //----- fields
    IDispatch *EventSink = nullptr; // the connected sink (the connection point holds it)
    bool Generating = false;
    int BusyFlags = 0;
    AnsiString Src;

    //----- components
    TPanel *ToolBar;
    TQelToolButton *ZoomFit, *ZoomToWidth, *ZoomToHeight, *Zoom100, *Zoomin, *ZoomOut;
    TQelToolButton *SaveReport, *LoadReport, *PrintSetup, *Printbtn, *ExitButton, *Stop;
    TLabel *pageSize;
    TQelPreview *QelPreview;
    TScrollBar *SB;
    TFileDialog OpenFileDialog;
    TFileDialog SaveFileDialog;

    bool SafeForUntrustedCaller() const;
    bool SafeForUntrustedData() const;

protected:
    IUnknown *InterfaceFor(const TIID &iid) override;

private:
    void BuildComponents();
    void BindDispatch();
    void SetZoomHints();
    void ReleaseCheckButtons();
    void Fire(TDispID id);
    void SaveAs(const AnsiString &fileName);
    void InstallSiteDialogs(IOleClientSite *site);
    void KeepOnlyTheShownDownload(const AnsiString &fresh);
    void ShowDocumentState(); // buttons, scroll bar and paper text after the document changed

    TDispatchTable FDispatch;
    TConnectionPoint FEvents;
    std::map<std::string, uint32_t> FSafety; // enabled options by interface (braced text)
    TComPtr<IOleClientSite> FSite;
    AnsiString FShownFile; // the file the report shown was read from
    AnsiString FDownload;  // the control's download of that file, when it is one
    bool FActive = false;
    bool FNoPrinter = false; // the print system had no printer when the control was made
    // Standard properties of the active form kept as set.
    bool FAutoScroll = false, FAutoSize = false, FKeyPreview = false, FScaled = true;
    bool FDropTarget = false, FDoubleBuffered = false;
    int32_t FAxBorderStyle = 0, FPixelsPerInch = 96, FPrintScale = 1;
    AnsiString FHelpFile;
    TOleFontDesc FFont;
};

// The type library of QelViewer: its tables and their text dump.
const TTypeLibInfo &QelViewerTypeLibrary();
const TInterfaceInfo &IQelViewerXInfo();
const TInterfaceInfo &IQelViewerXEventsInfo();

} // namespace qel
