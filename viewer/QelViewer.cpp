// The viewer window: layout, texts, state, paging, zoom, two-page mode, open, close and save.
// Printing and the output router's hook are in QelViewerPrint.cpp.
#include "viewer/QelViewer.h"

#include "platform/classes/RegularFile.h"
#include "platform/classes/Stream.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/StringTable.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelUtil.h"
#include "report/format/QelXport.h"
#include "viewer/QelDialogs.h"

#include <algorithm>

namespace qel
{

// Copied into each viewer's FInitialDir when it is constructed, so a change affects only viewers
// created afterwards.
std::string ViewerInitialDir;
// Called at the end of every viewer's constructor, once its controls and texts exist.
std::function<void(TQelViewer &viewer)> OnViewerCreate;

namespace
{

// An item's index is passed as a TQelZoom ordinal, and SelectPreview sets the index back from
// ZoomMode(), so the order must follow the enumeration; the last three are the fitted modes.
const char *const ZoomItems[] = {"200%", "150%", "100%", "75%", "50%",
                                 "25%",  "10%",  "頁寬", "頁高", "整頁"};
constexpr const char *QelFilter = "Qel File (*.qel)|*.qel";

} // namespace

TQelViewer::TQelViewer(TComponent *owner) : TForm(owner)
{
    SetCaption("QelViewer");
    SetClientSize(625, 358);
    SetPosition(poScreenCenter);
    BuildComponents();
    FGenerating = false;
    FFirstPaintPending = true;
    FInitialDir = ViewerInitialDir;
    LoadTexts();
    SelectPreview(LeftPreview);
    // Closing cancels print runs and aborts generation first, then frees the form.
    OnClose = [this](TObject *, TCloseAction &action) {
        CloseQuery();
        action = caFree;
    };
    if (OnViewerCreate)
        OnViewerCreate(*this);
}

TQelViewer::~TQelViewer()
{
    // The timer is stopped first so UpdatePageInfo cannot run on a half-destroyed window.
    RefreshTimer->SetEnabled(false);
    // A document still being recorded is its recorder's; one two previews share is freed once.
    LetGoOfBorrowed(LeftPreview);
    LetGoOfBorrowed(RightPreview);
    // The right preview lets go of a shared document, leaving the left loader to free it once.
    if (SharedDocument())
        (void)RightPreview->ReleaseDocument().release();
}

void TQelViewer::BuildComponents()
{
    ToolBar = Create<TPanel>(this);
    ToolBar->SetHeight(37);
    ToolBar->SetAlign(alTop);
    ToolBar->OnDblClick = [this](TObject *) { ToolBarDblClick(); };
    ToolBar->OnMouseDown = [this](TObject *, TMouseButton button, TShiftState shift, int, int) {
        if (button == mbLeft && (shift & ssCtrl))
            Dialogs().MessageBox(AnsiToUtf8("Qel Reporter Version " + QelVersion()), "Qel",
                                 MB_OK);
    };
    // x is the running left edge; each button advances it by its width plus 2: the first sits at
    // 4, the second at 36, and the Close button at 68 moves x to 140.
    int x = 4;
    auto button = [&](const char *glyph, const char *hint, int width = 30) {
        auto *b = Create<TSpeedButton>(ToolBar);
        b->SetGlyph(glyph);
        b->SetHint(hint);
        b->SetBounds(x, 4, width, 28);
        x += width + 2;
        return b;
    };
    btnSave = button("save", "存檔");
    btnSave->OnClick = [this](TObject *) { Save1Click(); };
    sendprinter = button("print", "Send To Printer");
    sendprinter->OnClick = [this](TObject *) { sendprinterClick(); };
    // A right click prints every page at once, without the dialog.
    sendprinter->OnMouseDown = [this](TObject *, TMouseButton b, TShiftState, int, int) {
        if (b == mbRight)
            QuickPrint();
    };
    btnClose = button("", "", 70);
    btnClose->SetCaption("&Close");
    TControlFont bold = btnClose->Font();
    bold.Bold = true;
    btnClose->SetFont(bold);
    btnClose->OnClick = [this](TObject *) { Close(); };
    ZoomValues = Create<TComboBox>(ToolBar);
    ZoomValues->SetBounds(x + 4, 7, 80, 24);
    x += 88;
    ZoomValues->SetItems(std::vector<std::string>(std::begin(ZoomItems), std::end(ZoomItems)));
    ZoomValues->SetDropDownCount(15);
    ZoomValues->SetHint("Zoom");
    ZoomValues->OnChange = [this](TObject *) { ZoomValuesChange(); };
    firstpage = button("first", "First Page");
    firstpage->OnClick = [this](TObject *) { NavigateClick(0); };
    PreviousPage = button("prior", "Previous Page");
    PreviousPage->OnClick = [this](TObject *) { NavigateClick(1); };
    PageNum = Create<TLabel>(ToolBar);
    PageNum->SetAutoSize(false);
    PageNum->SetAlignment(taCenter);
    PageNum->SetBounds(x, 10, 84, 18);
    PageNum->SetHint("VYN_CPageNumHint");
    PageNum->OnDblClick = [this](TObject *) { GotoPage1Click(); };
    x += 86;
    NextPage = button("next", "Next Page");
    NextPage->OnClick = [this](TObject *) { NavigateClick(2); };
    LastPage = button("last", "Last Page");
    LastPage->OnClick = [this](TObject *) { NavigateClick(3); };
    LoadMeter = Create<TQelMeter>(ToolBar);
    LoadMeter->SetMeterColor(clYellow);
    LoadMeter->SetBackGroundColor(clWhite);
    LoadMeter->SetBounds(x + 4, 9, 80, 20);
    x += 88;
    Stop = button("stop", "Abort Report");
    Stop->SetEnabled(false);
    Stop->OnClick = [this](TObject *) { StopClick(); };

    // Right-aligned controls: the first made sits rightmost.
    RightPreview = Create<TQelPreview>(this);
    RightPreview->SetWidth(374);
    RightPreview->SetAlign(alRight);
    RightPreview->SetIncrement(24);
    RightPreview->Hide();
    Divider = Create<TPanel>(this);
    Divider->SetWidth(4);
    Divider->SetAlign(alRight);
    Divider->SetCursor(crHSplit);
    Divider->Hide();
    Divider->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int mx, int) {
        DividerMouseDown(mx);
    };
    Divider->OnMouseMove = [this](TObject *, TShiftState, int mx, int) { DividerMouseMove(mx); };
    Divider->OnMouseUp = [this](TObject *, TMouseButton, TShiftState, int, int) {
        DividerMouseUp();
    };
    CursorPosition = Create<TPanel>(this);
    CursorPosition->SetBevelOuter(bvNone);
    CursorPosition->SetColor(clBlack);
    CursorPosition->SetWidth(1);
    CursorPosition->SetAlign(alRight);
    CursorPosition->Hide();
    LeftPreview = Create<TQelPreview>(this);
    LeftPreview->SetAlign(alClient);
    LeftPreview->SetIncrement(24);
    // Clicking selects a preview; scrolling one may move the other.
    for (TQelPreview *p : {LeftPreview, RightPreview}) {
        p->OnClick = [this, p](TObject *) { SelectPreview(p); };
        p->OnHorzScroll = [this, p](TObject *) { PreviewScrolled(p, false); };
        p->OnVertScroll = [this, p](TObject *) { PreviewScrolled(p, true); };
    }

    MainMenu1 = Create<TMainMenu>();
    File1 = MainMenu1->Add("&File");
    Open1 = File1->Add("&Open");
    Close1 = File1->Add("&Close");
    File1->Add("-");
    Save1 = File1->Add("&Save");
    File1->Add("-");
    PrintSetup1 = File1->Add("Print Set&up");
    Print1 = File1->Add("&Print");
    File1->Add("-");
    Exit1 = File1->Add("E&xit");
    Options1 = MainMenu1->Add("&Options");
    Synchronized = Options1->Add("&Synchronized");
    Synchronized->SetChecked(false);
    ViewToolbar = Options1->Add("&Toolbar");
    ViewToolbar->SetChecked(true);
    TwoPages = Options1->Add("Two &Pages");
    TwoPages->SetChecked(false);
    Navigate1 = MainMenu1->Add("&Navigate");
    Next1 = Navigate1->Add("&Next Page");
    Prior1 = Navigate1->Add("&Prior Page");
    First1 = Navigate1->Add("&First Page");
    Last1 = Navigate1->Add("&Last Page");
    GotoPage1 = Navigate1->Add("&Goto Page");
    SetMenu(MainMenu1);
    Open1->OnClick = [this](TObject *) { Open1Click(); };
    Close1->OnClick = [this](TObject *) { Close1Click(); };
    Save1->OnClick = [this](TObject *) { Save1Click(); };
    PrintSetup1->OnClick = [this](TObject *) { PrintSetup1Click(); };
    Print1->OnClick = [this](TObject *) { sendprinterClick(); };
    Exit1->OnClick = [this](TObject *) { Close(); };
    Synchronized->OnClick = [this](TObject *) { SynchronizedClick(); };
    ViewToolbar->OnClick = [this](TObject *) { ViewToolbarClick(); };
    TwoPages->OnClick = [this](TObject *) { TwoPagesClick(); };
    First1->OnClick = [this](TObject *) { NavigateClick(0); };
    Prior1->OnClick = [this](TObject *) { NavigateClick(1); };
    Next1->OnClick = [this](TObject *) { NavigateClick(2); };
    Last1->OnClick = [this](TObject *) { NavigateClick(3); };
    GotoPage1->OnClick = [this](TObject *) { GotoPage1Click(); };

    RefreshTimer = Create<TTimer>();
    // UpdatePageInfo runs every 250 ms, but only while generating, since SetGenerating switches
    // the timer.
    RefreshTimer->SetInterval(250);
    RefreshTimer->OnTimer = [this](TObject *) { UpdatePageInfo(); };
    SetClientSize(625, 358);
}

void TQelViewer::LoadTexts()
{
    // Each menu item paired with its string table text.
    const std::pair<TMenuItem *, int> items[] = {
        {File1, 56471},       {Options1, 56472},    {Navigate1, 56473}, {Open1, 56474},
        {Close1, 56475},      {Save1, 56476},       {PrintSetup1, 56477}, {Print1, 56478},
        {Exit1, 56479},       {Synchronized, 56480}, {ViewToolbar, 56481}, {TwoPages, 56482},
        {Next1, 56483},       {Prior1, 56484},      {First1, 56485},    {Last1, 56486},
        {GotoPage1, 56487},
    };
    for (const auto &[item, id] : items)
        item->SetCaption(LoadStrUtf8(id));
    // Navigation buttons reuse the menu items' texts as hints.
    const std::pair<TSpeedButton *, int> hints[] = {
        {NextPage, 56483}, {PreviousPage, 56484}, {firstpage, 56485}, {LastPage, 56486}};
    for (const auto &[b, id] : hints) {
        std::string hint = LoadStrUtf8(id);
        // Accelerator markers are removed, since a hint shows '&' literally.
        hint.erase(std::remove(hint.begin(), hint.end(), '&'), hint.end());
        b->SetHint(hint);
    }
    btnClose->SetCaption(LoadStrUtf8(56488));
    btnClose->SetHint(LoadStrUtf8(56489));
    sendprinter->SetHint(LoadStrUtf8(56490));
    Stop->SetHint(LoadStrUtf8(56491));
    ZoomValues->SetHint(LoadStrUtf8(56492));
    PageNum->SetHint(LoadStrUtf8(56493));
}

TQelPreview *TQelViewer::OtherPreview() const
{
    // Whichever preview is not active; with one preview shown this is the hidden right one.
    return FActivePreview == LeftPreview ? RightPreview : LeftPreview;
}

bool TQelViewer::SharedDocument() const
{
    // True only when both hold the same non-null document, as after TwoPagesClick.
    return LeftPreview->Document() && LeftPreview->Document() == RightPreview->Document();
}

void TQelViewer::LetGoOfBorrowed(TQelPreview *preview)
{
    // Releasing without deleting keeps the recorder's document alive.
    if (FBorrowed && preview->Document() == FBorrowed)
        (void)preview->ReleaseDocument().release(); // its recorder frees it
}

//----- state

void TQelViewer::SelectPreview(TQelPreview *preview)
{
    FActivePreview = preview;
    // The active preview is marked by its border; the combo box shows its zoom mode.
    preview->SetBorderStyle(bsSingle);
    (preview == LeftPreview ? RightPreview : LeftPreview)->SetBorderStyle(bsNone);
    UpdatePageInfo();
    ZoomValues->SetItemIndex(preview->ZoomMode());
}

int TQelViewer::PercentDone() const
{
    TQelQelFile *document = FActivePreview ? FActivePreview->Document() : nullptr;
    // Rounded half to even: 42.5 shows 42, 43.5 shows 44.
    return document ? static_cast<int>(RoundHalfEven(document->PercentDone)) : 0;
}

void TQelViewer::UpdatePageInfo()
{
    LoadMeter->SetProgress(PercentDone());
    const int count = FActivePreview->PageCount();
    // Without pages there is no current page to show.
    const int current = count > 0 ? std::clamp(FActivePreview->CurrentPage, 1, count) : 0;
    PageNum->SetCaption(LoadStrUtf8(56443) + " " + std::to_string(current) + "/" +
                        std::to_string(count));
    // Runs once per attached document, as soon as a second page exists or loading is complete.
    if (FFirstPaintPending && (count > 1 || LoadMeter->Progress() == 100)) {
        FFirstPaintPending = false;
        FActivePreview->UpdatePageSize();
        FActivePreview->Invalidate();
    }
    const AnsiString title = FActivePreview->Title();
    // Without a description the caption falls back to a string table text.
    SetCaption(title.empty() ? LoadStrUtf8(56470) : AnsiToUtf8(title));
    // A finished document ends the generating state, stopping the timer.
    if (LoadMeter->Progress() == 100 && FGenerating)
        SetGenerating(false);
}

void TQelViewer::UpdateMenuState()
{
    // Any busy bit disables the File menu, while the toolbar is disabled only by the 2 bit.
    File1->SetEnabled(FBusyFlags == 0);
    ToolBar->SetEnabled((FBusyFlags & 2) == 0);
    // Stop is enabled only while generating with an abort handler to call.
    Stop->SetEnabled(FGenerating && OnAbort); // only what can be stopped
}

void TQelViewer::SetGenerating(bool generating)
{
    FGenerating = generating;
    // The 1 bit marks generating; other bits are kept as they are.
    FBusyFlags = generating ? (FBusyFlags | 1) : (FBusyFlags & ~1);
    RefreshTimer->SetEnabled(generating);
    UpdateMenuState();
}

//----- documents from the engine and the router

void TQelViewer::AttachDocument(std::unique_ptr<TQelQelFile> document)
{
    if (!document)
        return;
    LoadMeter->SetProgress(0);
    SetGenerating(true);
    FFirstPaintPending = true;
    // The document's setup becomes the preview's base setup before SetDocument reads the first
    // page's record over it.
    FActivePreview->AssignPrinterSetup(document->PrinterSetup());
    // A borrowed or shared document must be released, not freed, before the loader takes the new
    // one.
    LetGoOfBorrowed(FActivePreview);
    if (SharedDocument())
        (void)OtherPreview()->ReleaseDocument().release();
    FActivePreview->SetDocument(std::move(document));
}

void TQelViewer::AttachDocument(TQelQelFile &document)
{
    // Wrapped so the loader holds it, then marked borrowed so every later path releases it instead
    // of deleting it.
    AttachDocument(std::unique_ptr<TQelQelFile>(&document));
    FBorrowed = &document;
}

void TQelViewer::AdoptDocument(std::unique_ptr<TQelQelFile> document)
{
    // The recorder hands over a document it had lent. When a preview shows it, its loader already
    // owns it and the pointer is released; otherwise the unique_ptr frees it when this method
    // returns.
    if (document && document.get() == FBorrowed) {
        FBorrowed = nullptr;
        bool shown = false;
        for (TQelPreview *p : {LeftPreview, RightPreview})
            shown = shown || p->Document() == document.get();
        if (shown)
            (void)document.release(); // the preview's loader already holds it
    }
    UpdatePageInfo();
}

void TQelViewer::DropDocument()
{
    // The recorder takes back its document; previews showing it let go without deleting.
    if (!FBorrowed)
        return;
    for (TQelPreview *p : {LeftPreview, RightPreview}) {
        if (p->Document() == FBorrowed) {
            (void)p->ReleaseDocument().release(); // its recorder's
            p->Invalidate();
        }
    }
    FBorrowed = nullptr;
    UpdatePageInfo();
}

void TQelViewer::SetZoomIndex(int zoom)
{
    ZoomValues->SetItemIndex(zoom);
    ZoomValuesChange();
}

//----- navigation and zoom

void TQelViewer::NavigateClick(int which)
{
    switch (which) {
    case 0:
        FActivePreview->FirstPage();
        break;
    case 1:
        FActivePreview->PriorPage();
        break;
    case 2:
        FActivePreview->NextPage();
        break;
    default:
        FActivePreview->LastPage();
        break;
    }
    UpdatePageInfo();
}

void TQelViewer::GotoPage1Click()
{
    TFormPin pin(*this);
    TQelGotoPage dialog;
    dialog.SetCaption(LoadStrUtf8(56460));
    dialog.Label1->SetCaption(LoadStrUtf8(56461));
    dialog.Button1->SetCaption(LoadStrUtf8(56462));
    dialog.Button2->SetCaption(LoadStrUtf8(56463));
    // SetPage ignores pages outside 1..PageCount(), so 99 in a 12-page document leaves the page as
    // it was.
    if (dialog.ShowModal() == mrOk)
        FActivePreview->SetPage(StrToInt(dialog.PageNum->Text()));
    UpdatePageInfo();
}

void TQelViewer::ZoomValuesChange()
{
    const int zoom = ZoomValues->ItemIndex();
    FActivePreview->SetZoomMode(zoom);
    // Synchronized applies the same mode, fixed or fitted, to the other preview.
    if (Synchronized->Checked())
        OtherPreview()->SetZoomMode(zoom);
}

void TQelViewer::SynchronizedClick()
{
    Synchronized->SetChecked(!Synchronized->Checked());
    // Turning synchronization on copies the active percentage, not the mode.
    if (Synchronized->Checked())
        OtherPreview()->SetZoom(FActivePreview->ZoomPercent());
}

void TQelViewer::ToolBarDblClick()
{
    // Double-clicking the toolbar toggles between the whole page and 100%.
    SetZoomIndex(FActivePreview->ZoomMode() != azPage ? azPage : az100);
}

void TQelViewer::PreviewScrolled(TQelPreview *preview, bool vertical)
{
    // Scrolls are mirrored only when both synchronization and two-page mode are on.
    if (!Synchronized->Checked() || !TwoPages->Checked())
        return;
    TQelPreview *other = preview == LeftPreview ? RightPreview : LeftPreview;
    if (vertical)
        other->SetVertPosition(preview->VertPosition());
    else
        other->SetHorzPosition(preview->HorzPosition());
}

void TQelViewer::TwoPagesClick()
{
    TwoPages->SetChecked(!TwoPages->Checked());
    if (TwoPages->Checked()) {
        if (!RightPreview->Document() && LeftPreview->Document()) {
            // The two share the document; the right preview never frees it.
            RightPreview->AssignPrinterSetup(LeftPreview->PrinterSetup());
            // The right preview's loader now holds the same pointer, so every later path checks
            // SharedDocument and releases it rather than deleting twice.
            RightPreview->SetDocument(std::unique_ptr<TQelQelFile>(LeftPreview->Document()));
        }
    } else if (FActivePreview == RightPreview) {
        SelectPreview(LeftPreview);
    }
    // Each time the mode toggles, the right side is reset to half the window.
    RightPreview->SetWidth(Width() / 2);
    RightPreview->SetVisible(TwoPages->Checked());
    Divider->SetVisible(TwoPages->Checked());
}

void TQelViewer::ViewToolbarClick()
{
    ViewToolbar->SetChecked(!ViewToolbar->Checked());
    ToolBar->SetVisible(ViewToolbar->Checked());
}

//----- divider

void TQelViewer::DividerMouseDown(int x)
{
    FDividerDragging = true;
    // Alignment is held off while dragging so the line can be placed freely; it runs along the
    // divider's full height.
    DisableAlign();
    CursorPosition->SetAlign(alNone);
    CursorPosition->SetBounds(x + Divider->Left(), Divider->Top(), 1, Divider->Height());
    CursorPosition->Show();
    CursorPosition->BringToFront();
}

void TQelViewer::DividerMouseMove(int x)
{
    if (!FDividerDragging)
        return;
    // Keeps the line between 20 and ClientWidth - 24: 20..601 for a 625-pixel client. std::max
    // keeps the upper bound at least 20, as std::clamp needs on narrow windows.
    const int pos = std::clamp(x + Divider->Left(), 20, std::max(20, ClientWidth() - 24));
    CursorPosition->SetLeft(pos);
}

void TQelViewer::DividerMouseUp()
{
    if (!FDividerDragging)
        return;
    FDividerDragging = false;
    // The right preview takes the width right of the line: with the line at 400 in 625, it is 225.
    RightPreview->SetWidth(ClientWidth() - CursorPosition->Left());
    CursorPosition->Hide();
    CursorPosition->SetAlign(alRight);
    EnableAlign();
    ZoomValuesChange(); // fitted zooms follow the new widths
}

//----- open, close, save

void TQelViewer::Open1Click()
{
    TFormPin pin(*this);
    TFileDialog d;
    d.Filter = std::string(QelFilter) + "|All Files (*.*)|*.*";
    d.DefaultExt = "Qel";
    d.FileName = "QelFile.qel";
    d.InitialDir = FInitialDir;
    if (!Dialogs().OpenDialog(d))
        return;
    // With a shared document the other preview keeps it while the active one loads.
    if (SharedDocument())
        (void)FActivePreview->ReleaseDocument().release(); // the other keeps it
    LetGoOfBorrowed(FActivePreview);
    // An error is shown only when the loader recorded a message.
    if (!FActivePreview->LoadFromFile(d.FileName) && !FActivePreview->Filer().LastError().empty())
        Application().ShowErrorText(AnsiToUtf8(FActivePreview->Filer().LastError()));
    UpdatePageInfo();
}

void TQelViewer::Close1Click()
{
    // Only a document this preview owns alone is deleted; shared or borrowed ones are released.
    if (SharedDocument() || (FBorrowed && FActivePreview->Document() == FBorrowed))
        (void)FActivePreview->ReleaseDocument().release();
    else
        FActivePreview->ReleaseDocument(); // freed here
    FActivePreview->Invalidate();
    UpdatePageInfo();
}

std::string TQelViewer::BuildSaveFilter()
{
    std::string filter = QelFilter;
    if (const auto *filters = ActiveExportFilters())
        for (const TQelExportFilter *f : *filters)
            filter += "|" + AnsiToUtf8(f->DisplayName) + "|" + AnsiToUtf8(f->FileExtension);
    return filter;
}

std::string TQelViewer::TypeChangeName(int index, const std::string &fullName)
{
    const std::string name = ExtractFileName(fullName);
    if (index <= 1)
        return ChangeFileExt(name, ".qel");
    const auto *filters = ActiveExportFilters();
    if (!filters || index - 2 >= static_cast<int>(filters->size()))
        return name;
    // Example: masks "*.htm;*.html" become "*.htm;*.html;". For "report.qel", ".qel" is not among
    // them, so the first dot at 1 and the ';' at 5 give ".htm" and "report.htm". A name ending in
    // ".html" matches and stays.
    std::string masks = AnsiToUtf8((*filters)[static_cast<size_t>(index - 2)]->FileExtension);
    if (masks.empty() || masks.back() != ';')
        masks += ';';
    const std::string ext = ExtractFileExt(name);
    if (!ext.empty() && masks.find("*" + ext + ";") != std::string::npos)
        return name;
    const size_t dot = masks.find('.');
    if (dot == std::string::npos)
        return name;
    const size_t semi = masks.find(';', dot);
    return ChangeFileExt(name, masks.substr(dot, semi - dot));
}

void TQelViewer::Save1Click()
{
    TFormPin pin(*this);
    if (!FActivePreview->Document())
        return;
    TFileDialog d;
    d.Filter = BuildSaveFilter();
    d.FileName = "QelFile.qel";
    d.InitialDir = FInitialDir;
    // Called when the dialog's file type changes, to adapt the file name to the chosen type.
    d.OnTypeChange = &TQelViewer::TypeChangeName;
    if (!Dialogs().SaveDialog(d))
        return;
    SaveAs(d.FileName, d.FilterIndex);
}

namespace
{

// The report written for an export filter: in memory, or in a temporary file when the document's
// records live in one; the file is deleted however the export ends.
class TReportStream
{
public:
    explicit TReportStream(TQelQelFile &document)
    {
        // Documents whose records live in a file are written to a temporary file too, not into
        // memory.
        if (document.Records() && document.Records()->HasFile()) {
            FFileName = MakeTempFileName("Qel");
            FStream = std::make_unique<TFileStream>(FFileName, fmCreate);
        } else {
            FStream = std::make_unique<TMemoryStream>();
        }
    }
    ~TReportStream()
    {
        try {
            // Truncated before closing, with errors ignored; the stream is closed before the file
            // is deleted.
            FStream->SetSize(0);
        } catch (...) {
        }
        FStream.reset();
        if (!FFileName.empty())
            DeleteFile(FFileName);
    }
    TReportStream(const TReportStream &) = delete;
    TReportStream &operator=(const TReportStream &) = delete;
    TStream &Stream() { return *FStream; }
    const AnsiString &FileName() const { return FFileName; }

private:
    AnsiString FFileName;
    std::unique_ptr<TStream> FStream;
};

} // namespace

void TQelViewer::SaveAs(const AnsiString &fileName, int filterIndex)
{
    TFormPin pin(*this); // an export handles messages as it goes
    TQelQelFile *document = FActivePreview->Document();
    if (!document)
        return;
    if (filterIndex <= 1) {
        // The .qel extension is forced whatever the name typed.
        FActivePreview->SaveToFile(ChangeFileExt(fileName, ".qel"));
        return;
    }
    const auto *filters = ActiveExportFilters();
    if (!filters || filterIndex - 2 >= static_cast<int>(filters->size()))
        throw Exception("No export filter for this file type.");
    TQelExportFilter *filter = (*filters)[static_cast<size_t>(filterIndex - 2)];
    TReportStream report(*document);
    // The whole report is written, then rewound so the filter reads it from the start.
    document->SaveToStream(report.Stream());
    report.Stream().SetPosition(0);
    // The filter writes whole or nothing: a failed export leaves an earlier file as it was.
    RequireRegularFile(fileName, fmCreate); // as a report file's save refuses one
    // The page in view is passed to the filter.
    filter->ExportToFile(report.Stream(), fileName, FActivePreview->CurrentPage);
}

void TQelViewer::StopClick()
{
    if (OnAbort) {
        // The handler is moved out and cleared before it runs, so a stop or close during the call
        // cannot run it again.
        auto abort = std::move(OnAbort);
        OnAbort = nullptr;
        Application().Guard(abort);
    }
    SetGenerating(false);
}

void TQelViewer::CloseQuery()
{
    // A print run ends with the window; the window is freed once the print command returns.
    LeftPreview->CancelPrint();
    RightPreview->CancelPrint();
    auto abort = std::move(OnAbort);
    OnAbort = nullptr;
    // The abort handler is called only while generating; it is dropped in either case.
    if (FGenerating && abort)
        Application().Guard(abort);
    SetGenerating(false);
}

TQelViewer *CreateViewerWindow()
{
    // The application takes ownership of the new window.
    return Application().CreateForm(std::make_unique<TQelViewer>());
}

} // namespace qel
