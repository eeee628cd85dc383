// The browser control's form: components, state, loading, saving, zooming, paging, printing.
#include "viewer/control/QelViewerX.h"

#include "platform/classes/RegularFile.h"
#include "platform/classes/Stream.h"
#include "platform/com/Download.h"
#include "platform/com/ZStream.h"
#include "platform/forms/Application.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterErrors.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "report/format/QelFileSave.h"
#include "report/format/QelUtil.h"
#include "viewer/QelDialogs.h"
#include "viewer/QelPrintCommand.h"

#include <algorithm>

namespace qel
{

namespace
{

// Converts the message text from the ANSI code page to UTF-8 for the dialog. The caption is
// expected to be UTF-8 already.
void ErrorBox(const AnsiString &text, const char *utf8Caption)
{
    Dialogs().MessageBox(AnsiToUtf8(text), utf8Caption, MB_OK | MB_ICONERROR);
}

} // namespace

// FDispatch is built from the interface info and BindDispatch fills it. ActiveFormCreate needs the
// preview and print buttons that BuildComponents creates, so the order matters. The sink-change
// handler stores the sink that Fire and KeyPress invoke.
TQelViewerX::TQelViewerX()
    : TForm(nullptr), FDispatch(IQelViewerXInfo()), FEvents(*this, DIID_IQelViewerXEvents)
{
    FEvents.OnSinkChange = [this](IDispatch *sink) { EventSink = sink; };
    SetCaption("QelViewerX");
    SetClientSize(640, 480);
    BuildComponents();
    BindDispatch();
    // Its container alone closes the control (IOleObject::Close), never Escape in the page.
    OnCloseQuery = [](TObject *, bool &canClose) { canClose = false; };
    OnClick = [this](TObject *) { Fire(DISPID_OnClick); };
    OnDblClick = [this](TObject *) { Fire(DISPID_OnDblClick); };
    ActiveFormCreate();
    Fire(DISPID_OnCreate);
}

TQelViewerX::~TQelViewerX()
{
    // FShownFile is cleared first, so KeepOnlyTheShownDownload keeps nothing and removes the
    // current download's folder.
    FShownFile.clear();
    KeepOnlyTheShownDownload(AnsiString());
    Fire(DISPID_OnDestroy);
    FEvents.Disconnect();
    InstallSiteDialogs(nullptr);
}

void TQelViewerX::BuildComponents()
{
    ToolBar = Create<TPanel>(this);
    ToolBar->SetAlign(alTop);
    ToolBar->SetHeight(30);
    ToolBar->SetBevelOuter(bvNone);
    // x is the left edge of the next button. Each button advances it by its width plus 1, and a
    // separator adds 8. The four 44-wide zoom buttons land at 2, 47, 92 and 137, and "+" at 182.
    int x = 2;
    auto button = [&](const char *glyph, const char *caption, const char *hint, int width = 24) {
        auto *b = Create<TQelToolButton>(ToolBar);
        if (*glyph)
            b->SetGlyph(glyph);
        if (*caption)
            b->SetCaption(caption);
        b->SetHint(hint);
        b->SetBounds(x, 3, width, 24);
        x += width + 1;
        return b;
    };
    auto separator = [&] { x += 8; };
    // The zoom-fit buttons are grouped, and each one's Tag holds the zoom mode that ZoomFitClick
    // passes to SetZoomMode.
    auto check = [&](const char *caption, int tag, const char *hint) {
        TQelToolButton *b = button("", caption, hint, 44);
        b->Tag = tag;
        b->Grouped = true;
        b->OnClick = [this, b](TObject *) { ZoomFitClick(b); };
        return b;
    };
    ZoomFit = check("Page", azPage, "Fit Page");
    ZoomToWidth = check("Width", azWidth, "Fit Width");
    ZoomToHeight = check("Height", azHeight, "Fit Height");
    Zoom100 = check("100%", az100, "Fit 100%");
    Zoomin = button("", "+", "resize to 110%");
    // On the plus and minus buttons, Tag is the step in percent added to ZoomPercent.
    Zoomin->Tag = 10;
    Zoomin->OnClick = [this](TObject *) { ZoomClick(Zoomin); };
    ZoomOut = button("", "-", "shrink to 90%");
    ZoomOut->Tag = -10;
    ZoomOut->OnClick = [this](TObject *) { ZoomClick(ZoomOut); };
    separator();
    SaveReport = button("save", "", "save");
    SaveReport->OnClick = [this](TObject *) { SaveReportClick(); };
    LoadReport = button("open", "", "open");
    LoadReport->OnClick = [this](TObject *) { LoadReportClick(); };
    separator();
    PrintSetup = button("", "Setup", "print setup", 40);
    PrintSetup->OnClick = [this](TObject *) { PrintSetupClick(); };
    Printbtn = button("print", "", "print");
    Printbtn->OnClick = [this](TObject *) { PrintbtnClick(); };
    // Without a printer both stay off for the life of the control; a click on them says why.
    for (TQelToolButton *b : {PrintSetup, Printbtn})
        b->OnMouseDown = [this](TObject *, TMouseButton button, TShiftState, int, int) {
            // Only a left press reports the error, and only when no printer was found at creation.
            if (button == mbLeft && FNoPrinter)
                ErrorBox(SNoPrinters, "Error");
        };
    separator();
    ExitButton = button("", "&Close", "Close", 88);
    ExitButton->OnClick = [this](TObject *) { ExitButtonClick(); };
    Stop = button("stop", "", "suspend");
    Stop->SetEnabled(false);
    Stop->OnClick = [this](TObject *) { StopClick(); };
    pageSize = Create<TLabel>(ToolBar);
    pageSize->SetBounds(x + 8, 6, 320, 20);
    TControlFont f = pageSize->Font();
    f.Color = clBlue;
    f.Bold = true;
    f.Height = -16;
    pageSize->SetFont(f);
    pageSize->SetCaption("");

    SB = Create<TScrollBar>(this, sbVertical);
    SB->SetAlign(alRight);
    SB->SetWidth(17);
    // The parameters are position, minimum and maximum, as UpdateControls sets them. The scroll
    // bar stays at page 1 of 1 and hidden until a document loads.
    SB->SetParams(1, 1, 1);
    SB->SetLargeChange(5);
    SB->ShowHint = true;
    SB->Hide();
    SB->OnChange = [this](TObject *) { SBChange(); };

    QelPreview = Create<TQelPreview>(this);
    QelPreview->SetAlign(alClient);
    QelPreview->SetIncrement(24); // a line of the wheel and the arrow keys, as in the viewer window

    OpenFileDialog.Title = LoadReport->Hint();
    OpenFileDialog.Filter = "Qel Report|*.qel;*.qez|all(*.*)|*.*";
    SaveFileDialog.Title = SaveReport->Hint();
    SaveFileDialog.DefaultExt = "qez";
    SaveFileDialog.Filter = "Qel report (*.qel)|*.qel|Qel zipped report (*.qez)|*.qez|all (*.*)|*.*";
    // FilterIndex is 1-based, so 2 selects the zipped entry, matching DefaultExt "qez".
    SaveFileDialog.FilterIndex = 2;
}

// Asking the print system can throw. Any Exception counts as having no printer, which turns both
// print buttons off and makes FNoPrinter drive the mouse-down message.
void TQelViewerX::ActiveFormCreate()
{
    Src.clear();
    bool printers = false;
    try {
        printers = !qel::Printer().Printers().empty();
        if (printers) {
            qel::Printer().SetPrinterIndex(-1);
            QelPreview->PrinterSetup().ReadFromPrinter();
        }
    } catch (const Exception &) {
        printers = false; // a print system that cannot be asked offers no printer
    }
    FNoPrinter = !printers;
    PrintSetup->SetEnabled(printers);
    Printbtn->SetEnabled(printers);
    UpdateControls();
}

// With no document, this returns 0, which keeps every zoom, save and print button off in
// UpdateControls.
int TQelViewerX::PercentDone() const
{
    TQelQelFile *document = QelPreview->Document();
    return document ? static_cast<int>(document->PercentDone) : 0;
}

void TQelViewerX::UpdateControls()
{
    int pages = QelPreview->PageCount();
    if (pages >= 1) {
        // The position is clamped into 1..pages. For example, CurrentPage 0 with 12 pages shows
        // position 1.
        SB->SetParams(std::clamp(QelPreview->CurrentPage, 1, pages), 1, pages);
        SB->SetHint("Page\r" + std::to_string(QelPreview->CurrentPage) + "\rof\r" +
                    std::to_string(pages));
    }
    int done = PercentDone();
    for (TQelToolButton *b : {ZoomFit, ZoomToWidth, ZoomToHeight, Zoomin, ZoomOut})
        b->SetEnabled(done > 0);
    if (done > 0) {
        // Plus and minus are enabled only while one more step stays within
        // ControlMinZoom..ControlMaxZoom.
        Zoomin->SetEnabled(QelPreview->ZoomPercent() + Zoomin->Tag <= ControlMaxZoom);
        ZoomOut->SetEnabled(QelPreview->ZoomPercent() + ZoomOut->Tag >= ControlMinZoom);
    }
    // Generation counts as finished at 100 percent, which allows saving. Print follows PrintSetup,
    // which stays off without a printer.
    if (done >= 100) {
        SetGenerating(false);
        SaveReport->SetEnabled(true);
        Printbtn->SetEnabled(PrintSetup->Enabled());
    } else {
        SaveReport->SetEnabled(false);
        Printbtn->SetEnabled(false);
    }
    SB->SetVisible(QelPreview->Document() != nullptr);
}

// BusyFlags bit 1 marks generating and bit 2 marks printing. Only the printing bit disables the
// toolbar, so generating alone leaves it usable.
void TQelViewerX::SetGenerating(bool flag)
{
    Generating = flag;
    Stop->SetEnabled(flag);
    BusyFlags = flag ? (BusyFlags | 1) : (BusyFlags & ~1);
    ToolBar->SetEnabled((BusyFlags & 2) == 0);
}

namespace
{

// Why a file of another kind shows nothing, for Open and for a page's report alike.
const char NotAReportFile[] = "The file is not a report file.";

} // namespace

void TQelViewerX::LoadLocalFile(const AnsiString &filename, const AnsiString &download,
                                const AnsiString &source)
{
    // named is what the error boxes show: the page's source when given, otherwise the local file.
    const AnsiString named = source.empty() ? filename : source;
    if (QelPreview->Printing())
        throw Exception("Printing in progress."); // the printed report stays until the run ends
    // A missing file returns before anything changes, without a message.
    if (!FileExists(filename))
        return;
    TQelQelFile *before = QelPreview->Document();
    pageSize->SetCaption("");
    Src = filename;
    if (LowerFileExt(Src) != ".qez") {
        try {
            // A false return counts as "not a report" only when the filer recorded no error of its
            // own. Any exception, including that one, ends in the error box instead of escaping.
            if (!QelPreview->LoadFromFile(Src) && QelPreview->Filer().LastError().empty())
                throw Exception(NotAReportFile);
        } catch (const std::exception &e) {
            ErrorBox("Load file error on " + named + ".\r\nError Message:" + e.what(), "錯誤");
        }
    } else {
        try {
            TFileStream file(Src, fmOpenRead);
            TMemoryStream inflated;
            // Inflation is capped at MaxInflatedReportSize.
            InflateStream(file, inflated, MaxInflatedReportSize);
            inflated.Seek(0, soBeginning);
            if (QelPreview->LoadFromStream(inflated))
                QelPreview->DocumentName = Src;
            else if (QelPreview->Filer().LastError().empty())
                throw Exception(NotAReportFile);
            if (QelPreview->ZoomPercent() == 100)
                Zoom100->SetDown(true);
        } catch (const std::exception &e) {
            ErrorBox("Extract file error on " + named + ".\r\nError message:" + e.what(), "Error");
        }
    }
    // FShownFile changes only when the preview's document object changed. A failed load keeps the
    // previous file as shown.
    if (QelPreview->Document() != before)
        FShownFile = QelPreview->Document() ? filename : AnsiString();
    KeepOnlyTheShownDownload(download);
    ShowDocumentState();
}

// Unlike LoadLocalFile, the file is read into a separate filer and swapped in only on success.
// Zoom is also reset to 100 percent with the 100% button down.
void TQelViewerX::OpenLocalFile(const AnsiString &filename)
{
    // Read aside first: a file that is not a report, or one that cannot be read to its end,
    // leaves the report shown as it was.
    const bool packed = LowerFileExt(filename) == ".qez";
    TQelFiler reader;
    AnsiString error;
    try {
        if (!packed) {
            reader.LoadFromFile(filename);
        } else {
            RequireRegularFile(filename, fmOpenRead);
            TFileStream file(filename, fmOpenRead);
            TMemoryStream inflated;
            InflateStream(file, inflated, MaxInflatedReportSize);
            inflated.Seek(0, soBeginning);
            reader.LoadFromStream(inflated);
        }
        if (!reader.Document())
            error = reader.LastError().empty() ? AnsiString(NotAReportFile) : reader.LastError();
    } catch (const std::exception &e) {
        error = e.what();
    }
    if (!error.empty()) {
        if (packed)
            ErrorBox("Extract file error on " + filename + ".\r\nError message:" + error, "Error");
        else
            ErrorBox("Load file error on " + filename + ".\r\nError Message:" + error, "錯誤");
        return;
    }
    QelPreview->SetZoomMode(az100);
    ReleaseCheckButtons();
    Zoom100->SetDown(true);
    // Release hands ownership of the read document to the preview.
    QelPreview->SetDocument(reader.Release());
    QelPreview->DocumentName = filename;
    Src = filename;
    FShownFile = filename;
    // A local file is not a download, so any download folder still kept is removed.
    KeepOnlyTheShownDownload(AnsiString());
    ShowDocumentState();
}

// Keeps at most one folder, the one whose path equals FShownFile. For example, with FDownload "A",
// fresh "B" and FShownFile "B", A is removed and FDownload becomes "B". With FShownFile empty,
// both are removed and FDownload is cleared.
void TQelViewerX::KeepOnlyTheShownDownload(const AnsiString &fresh)
{
    // A download's folder goes as soon as its report is no longer shown (or never was).
    AnsiString kept;
    for (const AnsiString &d : {FDownload, fresh})
        if (!d.empty() && d == FShownFile)
            kept = d;
    for (const AnsiString &d : {FDownload, fresh})
        if (!d.empty() && d != kept)
            RemoveDownload(d);
    FDownload = kept;
}

// Without a document, the caption is emptied. The paper name is converted from code page 1252.
void TQelViewerX::ShowDocumentState()
{
    UpdateControls();
    // The paper texts are Latin (one-half and three-quarters signs among them).
    pageSize->SetCaption(QelPreview->Document()
                             ? AnsiToUtf8(PaperSizeName(QelPreview->PrinterSetup().PaperSize()), 1252)
                             : std::string());
}

void TQelViewerX::SetZoomHints()
{
    // At zoom 100, the hints read "Resize to 110%" and "Shrink to 90%".
    int zoom = QelPreview->ZoomPercent();
    Zoomin->SetHint("Resize to " + std::to_string(zoom + Zoomin->Tag) + "%");
    ZoomOut->SetHint("Shrink to " + std::to_string(zoom + ZoomOut->Tag) + "%");
    if (PercentDone() > 0) {
        Zoomin->SetEnabled(zoom + Zoomin->Tag <= ControlMaxZoom);
        ZoomOut->SetEnabled(zoom + ZoomOut->Tag >= ControlMinZoom);
    }
}

void TQelViewerX::ReleaseCheckButtons()
{
    for (TQelToolButton *b : {ZoomFit, ZoomToWidth, ZoomToHeight, Zoom100})
        b->SetDown(false);
}

// The clicked button's Tag is the fit mode. It is set down after the whole group is released, so
// exactly one fit button stays down.
void TQelViewerX::ZoomFitClick(TQelToolButton *button)
{
    QelPreview->SetZoomMode(button->Tag);
    ReleaseCheckButtons();
    button->SetDown(true);
    SetZoomHints();
}

void TQelViewerX::ZoomClick(TQelToolButton *button)
{
    int zoom = QelPreview->ZoomPercent();
    // For example, zoom 95 with the plus Tag of 10 gives 105, and the result is clamped into
    // ControlMinZoom..ControlMaxZoom. Switching to az100 first keeps a fit mode from overriding
    // the explicit zoom. No fit button stays down afterwards.
    int target = std::clamp(zoom + button->Tag, ControlMinZoom, ControlMaxZoom);
    QelPreview->SetZoomMode(az100);
    QelPreview->SetZoom(target);
    SetZoomHints();
    ReleaseCheckButtons();
}

void TQelViewerX::SBChange()
{
    // The scroll bar's position is the 1-based page number.
    QelPreview->SetPage(SB->Position());
    UpdateControls();
}

// Any extension but .qez is written directly. A .qez is first serialized to memory, then deflated
// inside the writer that SaveFileAtomically passes.
void TQelViewerX::SaveAs(const AnsiString &fileName)
{
    if (!QelPreview->Document())
        throw Exception("There is no report to save.");
    if (LowerFileExt(fileName) != ".qez") {
        QelPreview->SaveToFile(fileName);
        return;
    }
    TMemoryStream report;
    QelPreview->SaveToStream(report);
    report.Seek(0, soBeginning);
    SaveFileAtomically(fileName, [&](TStream &out) { DeflateStream(report, out); });
}

void TQelViewerX::SaveReportClick()
{
    TFormPin pin(*this);
    if (!QelPreview->Document())
        return; // nothing to save: the button is off, and so is a container's Save
    AnsiString name = ExtractFileName(Src);
    // The suggested name drops the extension, e.g. Src "/tmp/x/sales.qel" gives "sales", and the
    // dialog's DefaultExt supplies one.
    SaveFileDialog.FileName = AnsiToUtf8(ChangeFileExt(name, ""));
    if (!Dialogs().SaveDialog(SaveFileDialog))
        return;
    try {
        SaveAs(Utf8ToAnsi(SaveFileDialog.FileName));
    } catch (const std::exception &e) {
        ErrorBox(e.what(), "Error");
    }
}

void TQelViewerX::LoadReportClick()
{
    TFormPin pin(*this);
    if (!Dialogs().OpenDialog(OpenFileDialog))
        return;
    OpenLocalFile(Utf8ToAnsi(OpenFileDialog.FileName));
}

void TQelViewerX::PrintSetupClick()
{
    TFormPin pin(*this);
    TQelPrinterSetup &setup = QelPreview->PrinterSetup();
    // The preview's settings go to the printer before the dialog and are read back after it, so
    // changes made in the dialog stick to the preview.
    setup.ApplyToPrinter();
    Dialogs().PrinterSetup(qel::Printer());
    setup.ReadFromPrinter();
}

void TQelViewerX::PrintbtnClick()
{
    if (!QelPreview->Document())
        return;
    // The callback sets or clears BusyFlags bit 2 around the run and disables the toolbar
    // meanwhile. SetGenerating honors that bit.
    TQelPrintCommand{*this, *QelPreview, nullptr, [this](bool printing) {
                         BusyFlags = printing ? (BusyFlags | 2) : (BusyFlags & ~2);
                         ToolBar->SetEnabled(!printing);
                     }}
        .Run();
}

// Drops the document and its state, and removes the download folder it came from, if any.
void TQelViewerX::ExitButtonClick()
{
    pageSize->SetCaption("");
    QelPreview->SetZoomMode(az10);
    ReleaseCheckButtons();
    (void)QelPreview->ReleaseDocument(); // freed here
    QelPreview->Invalidate();
    Src.clear();
    FShownFile.clear();
    KeepOnlyTheShownDownload(AnsiString());
    UpdateControls();
}

void TQelViewerX::StopClick()
{
    SetGenerating(false);
}

void TQelViewerX::KeyPress(uint16_t &key)
{
    TForm::KeyPress(key);
    // Without a sink, or when the form already consumed the key (0), nothing is sent.
    if (!EventSink || key == 0)
        return;
    int16_t k = static_cast<int16_t>(key);
    TDispParams p{{TVariant::ByRefI2(&k)}};
    EventSink->Invoke(DISPID_OnKeyPress, DISPATCH_METHOD, p, nullptr, nullptr);
    // The sink received the key by reference, so its change, if any, is written back into key.
    key = static_cast<uint16_t>(k);
}

// Raises a no-argument event on the connected sink, if any; it returns nothing.
void TQelViewerX::Fire(TDispID id)
{
    if (!EventSink)
        return;
    TDispParams none;
    EventSink->Invoke(id, DISPATCH_METHOD, none, nullptr, nullptr);
}

} // namespace qel
