// The option dialogs of the RTF, spreadsheet, text and page-image writers, and the export
// host's hooks that open them.
#include "export/dialogs/ExportDialogs.h"

#include "export/dialogs/DialogHelpers.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qel
{

namespace
{

using namespace dialogs;

// String ids of the line-spacing names. Their order must follow the spacing values, because the
// dialogs use item index and spacing value interchangeably.
const int kLineSpacingIds[] = {65084, 65085, 65086, 65087, 65056, 65057, 65058};

void FillLineSpacing(TComboBox *box)
{
    std::vector<std::string> items;
    for (int id : kLineSpacingIds)
        items.push_back(Str(id));
    box->SetItems(items); // item i carries the spacing value i
}

// Prints the shortest %g form: 1.5 gives "1.5" and 2.0 gives "2".
std::string ScaleText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

} // namespace

//----- RTF

TZqQelExportRTFDlg::TZqQelExportRTFDlg(TComponent *owner) : TZqQelExportDocumentDlg(owner)
{
    SetCaption("RTF Export Setup");
    // The new controls go into the base dialog's image group and main tab.
    chkGraphicDataInBinary = Create<TCheckBox>(gbIncludeImages);
    chkGraphicDataInBinary->SetBounds(240, 48, 170, 20);
    lblOptimizationMode = Create<TLabel>(tsMain);
    lblOptimizationMode->SetBounds(8, 210, 100, 18);
    cbEncodingType = Create<TComboBox>(tsMain);
    cbEncodingType->SetBounds(110, 208, 140, 22);
}

void TZqQelExportRTFDlg::FormCreate()
{
    TZqQelExportDocumentDlg::FormCreate();
    // GIF images and the tile display type are removed together with their value vectors. The
    // base's background colour and rich text encoding controls are hidden below.
    RemoveItem(cbExportImageFormat, ImageFormatValues, ifGIF);
    RemoveItem(cbBackgroundDisplayType, DisplayTypeValues, dtTile);
    // cbEncodingType lists the two optimisation modes in ModeValues order.
    cbEncodingType->SetItems({Str(65079), Str(65078)});
    ModeValues = {omPositionalAccuracy, omEaseOfEditing};
    lblBackgroundColor->SetVisible(false);
    shpBackgroundColor->SetVisible(false);
    lblRichTextEncodingType->SetVisible(false);
    cbRichTextEncodingType->SetVisible(false);
}

void TZqQelExportRTFDlg::LoadCaptions()
{
    TZqQelExportDocumentDlg::LoadCaptions();
    SetCaption(Str(65075));
    chkGraphicDataInBinary->SetCaption(Str(65076));
    FitToCaption(chkGraphicDataInBinary, 65076);
    lblOptimizationMode->SetCaption(Str(65077));
}

void TZqQelExportRTFDlg::FormShow()
{
    auto &w = dynamic_cast<TZqQelExportRTF &>(*ExportFilter);
    chkGraphicDataInBinary->SetChecked(w.GraphicDataInBinary);
    // The stored optimisation mode is looked up in ModeValues to find the item to select.
    cbEncodingType->SetItemIndex(IndexOf(ModeValues, w.OptimizationMode));
    TZqQelExportDocumentDlg::FormShow();
}

void TZqQelExportRTFDlg::btnOKClick()
{
    auto &w = dynamic_cast<TZqQelExportRTF &>(*ExportFilter);
    w.GraphicDataInBinary = chkGraphicDataInBinary->Checked();
    // Maps the selected index back through ModeValues, with the current mode as the fallback.
    w.OptimizationMode =
        TZqRTFOptimizationMode(ValueAt(cbEncodingType, ModeValues, w.OptimizationMode));
    TZqQelExportDocumentDlg::btnOKClick();
}

//----- spreadsheet

TZqQelExportExcelDlg::TZqQelExportExcelDlg(TComponent *owner)
    : TZqQelExportDocumentDlg(owner, false, false)
{
    SetCaption("Excel Export Setup");
    tsFormatting = Create<TTabSheet>(pcZqQelExport);
    tsFormatting->SetCaption("Formatting");
    gbExcelOptions = Create<TGroupBox>(tsFormatting);
    gbExcelOptions->SetBounds(8, 8, 420, 200);
    chkSetCellAttributes = Create<TCheckBox>(gbExcelOptions);
    chkSetCellAttributes->SetBounds(12, 20, 200, 20);
    chkExcelIncludeRichText = Create<TCheckBox>(gbExcelOptions);
    chkExcelIncludeRichText->SetBounds(12, 44, 200, 20);
    lblLineSpacing = Create<TLabel>(gbExcelOptions);
    lblLineSpacing->SetBounds(12, 74, 100, 18);
    cbLineSpacing = Create<TComboBox>(gbExcelOptions);
    cbLineSpacing->SetBounds(120, 72, 140, 22);
    lblDefaultFont = Create<TLabel>(gbExcelOptions);
    lblDefaultFont->SetBounds(12, 108, 100, 18);
    pnlDefaultFont = Create<TPanel>(gbExcelOptions);
    pnlDefaultFont->SetBounds(120, 104, 160, 30);
    btnSetDefaultFont = Create<TButton>(gbExcelOptions);
    btnSetDefaultFont->SetBounds(290, 104, 30, 30);
    btnSetDefaultFont->SetCaption("...");
    btnSetDefaultFont->OnClick = [this](TObject *) {
        // Only a confirmed font choice updates the panel.
        if (ChooseFont(PanelFont))
            ShowPanelFont();
    };
}

void TZqQelExportExcelDlg::FormCreate()
{
    TZqQelExportDocumentDlg::FormCreate();
    FillLineSpacing(cbLineSpacing);
}

void TZqQelExportExcelDlg::LoadCaptions()
{
    TZqQelExportDocumentDlg::LoadCaptions();
    SetCaption(Str(65080));
    tsFormatting->SetCaption(Str(65081));
    chkSetCellAttributes->SetCaption(Str(65082));
    chkExcelIncludeRichText->SetCaption(Str(65167));
    lblLineSpacing->SetCaption(Str(65083));
    lblDefaultFont->SetCaption(Str(65117));
    pnlDefaultFont->SetCaption(Str(65118));
    FitToCaption(chkSetCellAttributes, 65082);
    FitToCaption(chkExcelIncludeRichText, 65167);
}

void TZqQelExportExcelDlg::FormShow()
{
    auto &w = dynamic_cast<TZqQelExportExcel &>(*ExportFilter);
    chkSetCellAttributes->SetChecked(w.SetCellAttributes);
    chkExcelIncludeRichText->SetChecked(w.IncludeRichText);
    // The spacing value is used directly as the item index, matching FillLineSpacing's order.
    cbLineSpacing->SetItemIndex(int(w.LineSpacing));
    PanelFont.Assign(w.DefaultFont());
    ShowPanelFont();
    // The main tab is made active before the base loads its settings.
    pcZqQelExport->SetActivePage(tsMain);
    TZqQelExportDocumentDlg::FormShow();
}

void TZqQelExportExcelDlg::ShowPanelFont()
{
    pnlDefaultFont->SetFont(ControlFontOf(PanelFont));
    // The panel shows the font itself, while the hint spells out its name and size; a font named X
    // at size 10 gives "X 10".
    pnlDefaultFont->SetHint(AnsiToUtf8(PanelFont.Name()) + " " + std::to_string(PanelFont.Size()));
}

void TZqQelExportExcelDlg::btnOKClick()
{
    auto &w = dynamic_cast<TZqQelExportExcel &>(*ExportFilter);
    w.SetCellAttributes = chkSetCellAttributes->Checked();
    w.IncludeRichText = chkExcelIncludeRichText->Checked();
    // With no item selected, the writer keeps its spacing.
    if (cbLineSpacing->ItemIndex() >= 0)
        w.LineSpacing = TTextLineSpacing(cbLineSpacing->ItemIndex());
    w.SetDefaultFont(PanelFont);
    TZqQelExportDocumentDlg::btnOKClick();
    // The base sets it from the hidden content page's box; this page's box wins.
    w.IncludeRichText = chkExcelIncludeRichText->Checked();
}

//----- text

TZqQelExportTextDlg::TZqQelExportTextDlg(TComponent *owner)
    : TZqQelExportDocumentDlg(owner, false, false)
{
    SetCaption("Text Export Setup");
    tsTextFormatting = Create<TTabSheet>(pcZqQelExport);
    gbTextOptions = Create<TGroupBox>(tsTextFormatting);
    gbTextOptions->SetBounds(8, 8, 420, 200);
    // Stacks the four check boxes 24 pixels apart inside the options group.
    auto box = [&](TCheckBox *&c, int y) {
        c = Create<TCheckBox>(gbTextOptions);
        c->SetBounds(12, y, 220, 20);
    };
    box(chkSeparateFilePerPage, 20);
    box(chkPageBreaks, 44);
    box(chkPageEndLines, 68);
    box(chkTextIncludeRichText, 92);
    lblLineSpacing = Create<TLabel>(gbTextOptions);
    lblLineSpacing->SetBounds(12, 124, 100, 18);
    cbLineSpacing = Create<TComboBox>(gbTextOptions);
    cbLineSpacing->SetBounds(120, 122, 140, 22);
}

void TZqQelExportTextDlg::FormCreate()
{
    TZqQelExportDocumentDlg::FormCreate();
    FillLineSpacing(cbLineSpacing);
}

void TZqQelExportTextDlg::LoadCaptions()
{
    TZqQelExportDocumentDlg::LoadCaptions();
    SetCaption(Str(65059));
    tsTextFormatting->SetCaption(Str(65060));
    chkSeparateFilePerPage->SetCaption(Str(65129));
    chkPageBreaks->SetCaption(Str(65061));
    chkPageEndLines->SetCaption(Str(65114));
    lblLineSpacing->SetCaption(Str(65083));
    chkTextIncludeRichText->SetCaption(Str(65167));
    FitToCaption(chkSeparateFilePerPage, 65129);
    FitToCaption(chkPageBreaks, 65061);
    FitToCaption(chkPageEndLines, 65114);
    FitToCaption(chkTextIncludeRichText, 65167);
}

void TZqQelExportTextDlg::FormShow()
{
    auto &w = dynamic_cast<TZqQelExportText &>(*ExportFilter);
    chkSeparateFilePerPage->SetChecked(w.SeparateFilePerPage);
    chkPageBreaks->SetChecked(w.PageBreaks);
    chkPageEndLines->SetChecked(w.PageEndLines);
    chkTextIncludeRichText->SetChecked(w.IncludeRichText);
    cbLineSpacing->SetItemIndex(int(w.LineSpacing));
    TZqQelExportDocumentDlg::FormShow();
}

void TZqQelExportTextDlg::btnOKClick()
{
    auto &w = dynamic_cast<TZqQelExportText &>(*ExportFilter);
    w.SeparateFilePerPage = chkSeparateFilePerPage->Checked();
    w.PageBreaks = chkPageBreaks->Checked();
    w.PageEndLines = chkPageEndLines->Checked();
    // With no item selected, the writer keeps its spacing.
    if (cbLineSpacing->ItemIndex() >= 0)
        w.LineSpacing = TTextLineSpacing(cbLineSpacing->ItemIndex());
    TZqQelExportDocumentDlg::btnOKClick();
    // Set after the base call, as in the spreadsheet dialog, so this page's box decides the value.
    w.IncludeRichText = chkTextIncludeRichText->Checked();
}

//----- page images

TZqQelExportImageDlg::TZqQelExportImageDlg(TKind kind, TComponent *owner)
    : TZqQelExportMainDlg(owner), Kind(kind)
{
    // Only the controls for this Kind are created. The rest stay null, and FormCreate,
    // LoadCaptions and btnOKClick test for them.
    tsQuality = Create<TTabSheet>(pcZqQelExport);
    int y = 12;
    // y moves past every row that is created, so rows stack without gaps. For JPEG: grayscale at
    // 12, progressive at 38, pixel format at 64, quality at 94, scale X at 124, scale Y at 154.
    // For metafiles the two scales sit at 12 and 42.
    auto check = [&](TCheckBox *&c) {
        c = Create<TCheckBox>(tsQuality);
        c->SetBounds(12, y, 200, 20);
        y += 26;
    };
    if (kind == ikGIF || kind == ikBMP)
        check(chkMonochrome);
    if (kind == ikJPEG) {
        check(chkGrayscale);
        check(chkProgressiveEncoding);
    }
    if (kind != ikMetafile) {
        lblPixelFormat = Create<TLabel>(tsQuality);
        lblPixelFormat->SetBounds(12, y + 2, 100, 18);
        cbPixelFormat = Create<TComboBox>(tsQuality);
        cbPixelFormat->SetBounds(120, y, 120, 22);
        y += 30;
    }
    if (kind == ikJPEG) {
        lblQuality = Create<TLabel>(tsQuality);
        lblQuality->SetBounds(12, y + 2, 100, 18);
        edQuality = Create<TEdit>(tsQuality);
        edQuality->SetBounds(120, y, 50, 22);
        edQuality->SetDigitsMask(3);
        lblRange = Create<TLabel>(tsQuality);
        lblRange->SetBounds(180, y + 2, 240, 18);
        y += 30;
    }
    lblScaleX = Create<TLabel>(tsQuality);
    lblScaleX->SetBounds(12, y + 2, 100, 18);
    edScaleX = Create<TEdit>(tsQuality);
    edScaleX->SetBounds(120, y, 80, 22);
    edScaleX->SetAllowedChars("0123456789.");
    y += 30;
    lblScaleY = Create<TLabel>(tsQuality);
    lblScaleY->SetBounds(12, y + 2, 100, 18);
    edScaleY = Create<TEdit>(tsQuality);
    edScaleY->SetBounds(120, y, 80, 22);
    edScaleY->SetAllowedChars("0123456789.");
}

void TZqQelExportImageDlg::FormCreate()
{
    TZqQelExportMainDlg::FormCreate();
    // The pixel format list exists only for non-metafile kinds. Item i is labelled with string
    // 65155 + i, so the item index equals the pixel format value, up to pfCustom.
    if (cbPixelFormat) {
        std::vector<std::string> items;
        for (int i = 0; i <= int(pfCustom); ++i)
            items.push_back(Str(65155 + i)); // item i carries pixel format i
        cbPixelFormat->SetItems(items);
    }
}

void TZqQelExportImageDlg::LoadCaptions()
{
    TZqQelExportMainDlg::LoadCaptions();
    switch (Kind) {
    case ikGIF:
        SetCaption(Str(65062));
        break;
    case ikJPEG:
        SetCaption(Str(65063));
        break;
    case ikBMP:
        SetCaption(Str(65071));
        break;
    case ikMetafile:
        SetCaption(Str(65042));
        break;
    }
    // Metafiles label the tab with a different string from the raster kinds.
    tsQuality->SetCaption(Str(Kind == ikMetafile ? 65043 : 65064));
    if (chkMonochrome) {
        chkMonochrome->SetCaption(Str(65040));
        FitToCaption(chkMonochrome, 65040);
    }
    if (chkGrayscale) {
        chkGrayscale->SetCaption(Str(65065));
        FitToCaption(chkGrayscale, 65065);
        chkProgressiveEncoding->SetCaption(Str(65066));
        FitToCaption(chkProgressiveEncoding, 65066);
    }
    if (lblPixelFormat)
        lblPixelFormat->SetCaption(Str(65041));
    if (lblQuality) {
        lblQuality->SetCaption(Str(65067));
        lblRange->SetCaption(Str(65068));
    }
    lblScaleX->SetCaption(Str(65069));
    lblScaleY->SetCaption(Str(65070));
}

// Loads the scale factors for every kind, then the kind-specific options. The branches use
// controls created only for the matching Kind, so Kind must agree with the writer type, as
// MakeExportDialog arranges.
void TZqQelExportImageDlg::FormShow()
{
    auto &g = dynamic_cast<TZqQelExportGraphic &>(*ExportFilter);
    edScaleX->SetText(ScaleText(g.ScaleX));
    edScaleY->SetText(ScaleText(g.ScaleY));
    if (auto *w = dynamic_cast<TZqQelExportGIF *>(&g)) {
        chkMonochrome->SetChecked(w->Monochrome);
        cbPixelFormat->SetItemIndex(int(w->PixelFormat));
    } else if (auto *w = dynamic_cast<TZqQelExportBMP *>(&g)) {
        chkMonochrome->SetChecked(w->Monochrome);
        cbPixelFormat->SetItemIndex(int(w->PixelFormat));
    } else if (auto *w = dynamic_cast<TZqQelExportJPEG *>(&g)) {
        chkGrayscale->SetChecked(w->Grayscale);
        chkProgressiveEncoding->SetChecked(w->ProgressiveEncoding);
        cbPixelFormat->SetItemIndex(int(w->PixelFormat));
        edQuality->SetText(std::to_string(w->Quality));
    }
    TZqQelExportMainDlg::FormShow();
}

// Parses every number before assigning anything, so a failed parse leaves the writer unchanged.
void TZqQelExportImageDlg::btnOKClick()
{
    auto &g = dynamic_cast<TZqQelExportGraphic &>(*ExportFilter);
    // A scale that is not a number raises here and the dialog stays open.
    const double sx = EditDouble(edScaleX), sy = EditDouble(edScaleY);
    // Dialogs without a quality edit use 0 here, and it is never stored because only the JPEG
    // branch writes Quality.
    const int quality = edQuality ? EditInteger(edQuality) : 0;
    g.ScaleX = sx;
    g.ScaleY = sy;
    // Keeps the old format when no item is selected.
    auto format = [&](TPixelFormat old) {
        const int i = cbPixelFormat->ItemIndex();
        return i >= 0 ? TPixelFormat(i) : old;
    };
    if (auto *w = dynamic_cast<TZqQelExportGIF *>(&g)) {
        w->Monochrome = chkMonochrome->Checked();
        w->PixelFormat = format(w->PixelFormat);
    } else if (auto *w = dynamic_cast<TZqQelExportBMP *>(&g)) {
        w->Monochrome = chkMonochrome->Checked();
        w->PixelFormat = format(w->PixelFormat);
    } else if (auto *w = dynamic_cast<TZqQelExportJPEG *>(&g)) {
        w->Grayscale = chkGrayscale->Checked();
        w->ProgressiveEncoding = chkProgressiveEncoding->Checked();
        w->PixelFormat = format(w->PixelFormat);
        // Clamped to 1..100: 0 becomes 1 and 250 becomes 100.
        w->Quality = std::clamp(quality, 1, 100);
    }
    TZqQelExportMainDlg::btnOKClick();
}

//----- choosing and installing

std::unique_ptr<TZqQelExportMainDlg> MakeExportDialog(TZqQelExportFilter &filter)
{
    // The tests run in order and the first matching writer type picks the dialog; EMF and WMF
    // share the metafile dialog.
    std::unique_ptr<TZqQelExportMainDlg> dialog;
    if (dynamic_cast<TZqQelExportPDF *>(&filter))
        dialog = std::make_unique<TZqQelExportPDFDlg>();
    else if (dynamic_cast<TZqQelExportHTML *>(&filter))
        dialog = std::make_unique<TZqQelExportHTMLDlg>();
    else if (dynamic_cast<TZqQelExportRTF *>(&filter))
        dialog = std::make_unique<TZqQelExportRTFDlg>();
    else if (dynamic_cast<TZqQelExportExcel *>(&filter))
        dialog = std::make_unique<TZqQelExportExcelDlg>();
    else if (dynamic_cast<TZqQelExportText *>(&filter))
        dialog = std::make_unique<TZqQelExportTextDlg>();
    else if (dynamic_cast<TZqQelExportGIF *>(&filter))
        dialog = std::make_unique<TZqQelExportImageDlg>(TZqQelExportImageDlg::ikGIF);
    else if (dynamic_cast<TZqQelExportJPEG *>(&filter))
        dialog = std::make_unique<TZqQelExportImageDlg>(TZqQelExportImageDlg::ikJPEG);
    else if (dynamic_cast<TZqQelExportBMP *>(&filter))
        dialog = std::make_unique<TZqQelExportImageDlg>(TZqQelExportImageDlg::ikBMP);
    else if (dynamic_cast<TZqQelExportEMF *>(&filter) || dynamic_cast<TZqQelExportWMF *>(&filter))
        dialog = std::make_unique<TZqQelExportImageDlg>(TZqQelExportImageDlg::ikMetafile);
    // A writer type not listed above gets no dialog.
    if (!dialog)
        return nullptr;
    // The writer is attached before FormCreate fills the lists, and FormShow reads it when the
    // dialog is shown.
    dialog->ExportFilter = &filter;
    dialog->FormCreate();
    return dialog;
}

// Registers the export host's four hooks: setup dialog, progress window, message pump and error
// box. RemoveExportDialogs clears the same four.
void InstallExportDialogs()
{
    SetSetupDialogHook([](TZqQelExportFilter &filter) {
        std::unique_ptr<TZqQelExportMainDlg> dialog = MakeExportDialog(filter);
        if (!dialog)
            return mrOk; // a writer without a dialog here runs with its settings
        // The dialog is destroyed when the lambda returns, after its modal result has been taken.
        return dialog->ShowModal();
    });
    SetProgressWindowFactory(MakeProgressWindow);
    // Processes pending window messages while an export runs, Cancel clicks included.
    SetExportMessagePump([] { Application().ProcessMessages(); });
    SetExportErrorHandler([](const AnsiString &message) {
        // The ANSI message is converted to UTF-8 and shown in a modal error box.
        Dialogs().MessageBox(AnsiToUtf8(message), "Qel", MB_OK | MB_ICONERROR);
    });
}

void RemoveExportDialogs()
{
    // Empty callables unregister each hook that InstallExportDialogs set.
    SetSetupDialogHook({});
    SetProgressWindowFactory({});
    SetExportMessagePump({});
    SetExportErrorHandler({});
}

} // namespace qel
