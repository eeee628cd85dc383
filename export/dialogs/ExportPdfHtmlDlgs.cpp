// The option dialogs of the PDF and HTML writers.
#include "export/dialogs/ExportDialogs.h"

#include "export/dialogs/DialogHelpers.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>

namespace qel
{

namespace
{

using namespace dialogs;

// Each filter pairs a description with a pattern, separated by bars. The first pair joins all the
// patterns, so one choice shows every listed picture type.
const char *const kPictureFilter =
    "All (*.jpg;*.jpeg;*.gif;*.bmp;*.png)|*.jpg;*.jpeg;*.gif;*.bmp;*.png|"
    "JPEG Image File (*.jpg)|*.jpg|GIF Image File (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp";

} // namespace

//----- PDF

TZqQelExportPDFDlg::TZqQelExportPDFDlg(TComponent *owner) : TZqQelExportDocumentDlg(owner)
{
    // This English caption shows until LoadCaptions replaces it with string-table text. The same
    // holds for the other captions this constructor sets.
    SetCaption("PDF Export Setup");
    // The Compression tab is added to the page control inherited from the base dialog.
    tsCompression = Create<TTabSheet>(pcZqQelExport);
    tsCompression->SetCaption("Compression");
    gbPDFOptions = Create<TGroupBox>(tsCompression);
    gbPDFOptions->SetBounds(8, 8, 313, 304);
    chkCompressDocument = Create<TCheckBox>(gbPDFOptions);
    chkCompressDocument->SetCaption("Compress Document");
    chkCompressDocument->SetBounds(15, 15, 123, 17);
    chkCompressDocument->SetChecked(true);
    // The check box sits on the top of the compression group's frame, over it.
    gbUseCompression = Create<TGroupBox>(gbPDFOptions);
    // The frame starts one pixel below the check box's top (16 against 15), so the check box spans
    // the frame's top edge.
    gbUseCompression->SetBounds(8, 16, 277, 49);
    // The group box was created after the check box in the same parent. Raising the check box
    // keeps it drawn over the frame and clickable.
    chkCompressDocument->BringToFront();
    lblCompressionLevel = Create<TLabel>(gbUseCompression);
    lblCompressionLevel->SetCaption("Compression Level");
    lblCompressionLevel->SetBounds(8, 20, 120, 18);
    cbCompressionLevel = Create<TComboBox>(gbUseCompression);
    cbCompressionLevel->SetBounds(136, 16, 133, 22);
    lblFontEncoding = Create<TLabel>(gbPDFOptions);
    lblFontEncoding->SetCaption("Font Encoding");
    lblFontEncoding->SetBounds(8, 76, 120, 18);
    cbEncoding = Create<TComboBox>(gbPDFOptions);
    cbEncoding->SetBounds(144, 72, 133, 22);
    // Every click re-runs the enabling rule, so the compression group follows the box.
    chkCompressDocument->OnClick = [this](TObject *) { chkCompressDocumentClick(); };
}

// Fills the lists once after construction. Each item list is paired with a value vector in the
// same order, so combo index i stands for vector element i.
void TZqQelExportPDFDlg::FormCreate()
{
    TZqQelExportDocumentDlg::FormCreate();
    // GIF is removed from both the image-format list and its value vector, which keeps the two
    // aligned for later index lookups.
    RemoveItem(cbExportImageFormat, ImageFormatValues, ifGIF);
    // The three level captions come from the string table, in the order of CompressionValues
    // below.
    cbCompressionLevel->SetItems({Str(65123), Str(65124), Str(65125)});
    CompressionValues = {cmFastest, cmNormal, cmMaxCompress};
    // The encoding names are fixed text, not string-table entries, and LoadCaptions leaves them
    // unchanged.
    cbEncoding->SetItems({"WinAnsiEncoding", "MacRomanEncoding", "MacExpertEncoding",
                          "StandardEncoding", "PDFDocEncoding"});
    FontEncodingValues = {feWinAnsiEncoding, feMacRomanEncoding, feMacExpertEncoding,
                          feStandardEncoding, fePDFDocEncoding};
}

// Runs the base first, then overwrites the captions this dialog added. FitToCaption resizes the
// check box to the caption loaded under the same string id.
void TZqQelExportPDFDlg::LoadCaptions()
{
    TZqQelExportDocumentDlg::LoadCaptions();
    SetCaption(Str(65149));
    tsCompression->SetCaption(Str(65151));
    chkCompressDocument->SetCaption(Str(65120));
    lblCompressionLevel->SetCaption(Str(65121));
    lblFontEncoding->SetCaption(Str(65122));
    FitToCaption(chkCompressDocument, 65120);
}

// Copies the PDF writer's settings into the controls before the base loads the shared ones. The
// reference cast throws std::bad_cast if ExportFilter is not a PDF writer.
void TZqQelExportPDFDlg::FormShow()
{
    auto &w = dynamic_cast<TZqQelExportPDF &>(*ExportFilter);
    chkCompressDocument->SetChecked(w.UseCompression);
    // IndexOf looks the stored value up in the value vector to find the item to select.
    cbCompressionLevel->SetItemIndex(IndexOf(CompressionValues, w.CompressionMethod));
    cbEncoding->SetItemIndex(IndexOf(FontEncodingValues, w.Encoding));
    // Called directly so the compression group's enabled state matches the loaded check state
    // rather than the constructor's default.
    chkCompressDocumentClick();
    TZqQelExportDocumentDlg::FormShow();
    // Re-runs the image-format change handler once the base has loaded the selected format.
    cbExportImageFormatChange();
}

void TZqQelExportPDFDlg::chkCompressDocumentClick()
{
    // Every control inside the compression group is enabled only while the compress box is
    // checked.
    SetControlsEnabled(gbUseCompression, chkCompressDocument->Checked());
}

// Writes the PDF-only settings, then lets the base write the shared ones.
void TZqQelExportPDFDlg::btnOKClick()
{
    auto &w = dynamic_cast<TZqQelExportPDF &>(*ExportFilter);
    w.UseCompression = chkCompressDocument->Checked();
    // ValueAt maps the selected index back through CompressionValues, with the writer's current
    // method passed as the fallback.
    w.CompressionMethod =
        TPDFCompressionMethod(ValueAt(cbCompressionLevel, CompressionValues, w.CompressionMethod));
    w.Encoding = TPDFFontEncoding(ValueAt(cbEncoding, FontEncodingValues, w.Encoding));
    TZqQelExportDocumentDlg::btnOKClick();
}

//----- HTML

TZqQelExportHTMLDlg::TZqQelExportHTMLDlg(TComponent *owner) : TZqQelExportDocumentDlg(owner)
{
    SetCaption("HTML Export Setup");

    // File locations and optimisation.
    tsFileLocations = Create<TTabSheet>(pcZqQelExport);
    // A doubled ampersand shows as a single ampersand instead of marking a shortcut key.
    tsFileLocations->SetCaption("File Locations && Optimization");
    lblImageDirectory = Create<TLabel>(tsFileLocations);
    lblImageDirectory->SetCaption("Image Directory");
    lblImageDirectory->SetBounds(8, 12, 110, 18);
    edImageDirectory = Create<TEdit>(tsFileLocations);
    edImageDirectory->SetBounds(120, 8, 260, 22);
    btnImages = Create<TButton>(tsFileLocations);
    btnImages->SetCaption("...");
    btnImages->SetBounds(386, 8, 30, 22);
    // The dialog service offers no folder chooser: the folder is typed into the edit.
    btnImages->SetEnabled(false);
    // Like chkPageEndLines and chkSeparateFilePerPage, this label gets its caption only in
    // LoadCaptions.
    lblDefaultFont = Create<TLabel>(tsFileLocations);
    lblDefaultFont->SetBounds(8, 44, 110, 18);
    pnlDefaultFont = Create<TPanel>(tsFileLocations);
    pnlDefaultFont->SetBevelOuter(bvLowered);
    pnlDefaultFont->SetBounds(120, 38, 200, 30);
    btnSetDefaultFont = Create<TButton>(tsFileLocations);
    btnSetDefaultFont->SetCaption("...");
    btnSetDefaultFont->SetBounds(326, 38, 30, 30);
    btnSetDefaultFont->OnClick = [this](TObject *) {
        // ChooseFont edits the working copy PanelFont. Only a confirmed choice repaints the panel,
        // and the writer keeps its font until OK.
        if (ChooseFont(PanelFont))
            pnlDefaultFont->SetFont(ControlFontOf(PanelFont));
    };
    chkOptimizeforIE = Create<TCheckBox>(tsFileLocations);
    chkOptimizeforIE->SetCaption("Optimize for IE");
    chkOptimizeforIE->SetBounds(8, 78, 200, 20);
    chkPageEndLines = Create<TCheckBox>(tsFileLocations);
    chkPageEndLines->SetBounds(220, 78, 200, 20);
    chkOutputStylesToCSSFile = Create<TCheckBox>(tsFileLocations);
    chkOutputStylesToCSSFile->SetCaption("Output Styles to CSS File");
    chkOutputStylesToCSSFile->SetBounds(8, 106, 250, 20);
    // The CSS file name and its browse button sit in this group so ApplyRules can enable or
    // disable them together; the JavaScript group below works the same way.
    gbExtCSSFile = Create<TGroupBox>(tsFileLocations);
    gbExtCSSFile->SetBounds(8, 128, 420, 52);
    edCSSFile = Create<TEdit>(gbExtCSSFile);
    edCSSFile->SetBounds(12, 20, 360, 22);
    btnCSSFileName = Create<TButton>(gbExtCSSFile);
    btnCSSFileName->SetCaption("...");
    btnCSSFileName->SetBounds(378, 20, 30, 22);
    chkOutputScriptsToJSFile = Create<TCheckBox>(tsFileLocations);
    chkOutputScriptsToJSFile->SetCaption("Output Scripts to JavaScript File");
    chkOutputScriptsToJSFile->SetBounds(8, 188, 250, 20);
    gbOuputJSFile = Create<TGroupBox>(tsFileLocations);
    gbOuputJSFile->SetBounds(8, 210, 420, 52);
    edJSFileName = Create<TEdit>(gbOuputJSFile);
    edJSFileName->SetBounds(12, 20, 360, 22);
    btnJSFileName = Create<TButton>(gbOuputJSFile);
    btnJSFileName->SetCaption("...");
    btnJSFileName->SetBounds(378, 20, 30, 22);

    // Files and the page navigator.
    tsFileNavigator = Create<TTabSheet>(pcZqQelExport);
    tsFileNavigator->SetCaption("File && Navigator Options");
    chkSeparateFilePerPage = Create<TCheckBox>(tsFileNavigator);
    chkSeparateFilePerPage->SetBounds(8, 8, 200, 20);
    chkShowNavigator = Create<TCheckBox>(tsFileNavigator);
    chkShowNavigator->SetCaption("Show Navigator");
    chkShowNavigator->SetBounds(220, 8, 200, 20);
    gbShowNavigator = Create<TGroupBox>(tsFileNavigator);
    gbShowNavigator->SetBounds(8, 32, 420, 250);
    // Builds one colour row: a label plus a lowered panel used as a swatch, stored through the
    // member pointers passed by reference. The label sits 2 pixels lower to line up with the
    // 20-high panel, so for top 18 the label is at 20 and the panel at 18.
    auto swatch = [&](TLabel *&label, TPanel *&shape, const char *caption, int top) {
        label = Create<TLabel>(gbShowNavigator);
        label->SetCaption(caption);
        label->SetBounds(8, top + 2, 120, 18);
        shape = Create<TPanel>(gbShowNavigator);
        shape->SetBevelOuter(bvLowered);
        shape->SetBounds(130, top, 40, 20);
    };
    swatch(lblNavigatorBackgroundColor, shpNavigatorBackgroundColor, "Background Color", 18);
    swatch(lblHoverForeColor, shpHoverForeColor, "Hover Fore Color", 42);
    swatch(lblHoverBackColor, shpHoverBackColor, "Hover Back Color", 66);
    // These are right-hand rows at the same tops as the swatches, so type, orientation and
    // position sit beside the three colours.
    auto list = [&](TLabel *&label, TComboBox *&box, const char *caption, int top) {
        label = Create<TLabel>(gbShowNavigator);
        label->SetCaption(caption);
        label->SetBounds(190, top + 2, 90, 18);
        box = Create<TComboBox>(gbShowNavigator);
        box->SetBounds(282, top, 130, 22);
    };
    list(lblNavigatorType, cbNavigatorType, "Type", 18);
    list(lblNavigatorOrientation, cbNavigatorOrientation, "Orientation", 42);
    list(lblNavigatorPosition, cbNavigatorPosition, "Position", 66);
    rbtnUseTextLinks = Create<TRadioButton>(gbShowNavigator);
    rbtnUseTextLinks->SetCaption("Use Text Links");
    rbtnUseTextLinks->SetBounds(8, 96, 180, 20);
    rbtnUseGraphicLinks = Create<TRadioButton>(gbShowNavigator);
    rbtnUseGraphicLinks->SetCaption("Use Graphic Links");
    rbtnUseGraphicLinks->SetBounds(200, 96, 180, 20);
    // The two pages hold the text and the graphic link editors; ShowLinkPage picks one to match
    // the radio buttons.
    pcShowNavigator = Create<TPageControl>(gbShowNavigator);
    pcShowNavigator->SetBounds(8, 120, 404, 122);
    tsTextLinks = Create<TTabSheet>(pcShowNavigator);
    tsTextLinks->SetCaption("Text Links");
    tsGraphicLinks = Create<TTabSheet>(pcShowNavigator);
    tsGraphicLinks->SetCaption("Graphic Links");
    // These are parallel arrays: index i names a link and points at the members that receive its
    // text edit and its picture edit.
    const char *names[] = {"First", "Previous", "Next", "Last"};
    TEdit **texts[] = {&edFirst, &edPrevious, &edNext, &edLast};
    TEdit **pictures[] = {&edUseGraphicLinksFirst, &edUseGraphicLinksPrevious,
                          &edUseGraphicLinksNext, &edUseGraphicLinksLast};
    for (int i = 0; i < 4; ++i) {
        // Lays the four links out in two columns and two rows. For i = 3 the cell is at left 8 +
        // 196 = 204 and top 8 + 28 = 36, so its text edit starts at 266 and its browse button at
        // 366.
        const int left = 8 + (i % 2) * 196, top = 8 + (i / 2) * 28;
        auto *label = Create<TLabel>(tsTextLinks);
        label->SetCaption(names[i]);
        label->SetBounds(left, top + 2, 60, 18);
        *texts[i] = Create<TEdit>(tsTextLinks);
        (*texts[i])->SetBounds(left + 62, top, 120, 22);
        // The graphic page repeats the label. Its picture edit is 24 pixels narrower than the text
        // edit (96 against 120), leaving room for the browse button.
        label = Create<TLabel>(tsGraphicLinks);
        label->SetCaption(names[i]);
        label->SetBounds(left, top + 2, 60, 18);
        *pictures[i] = Create<TEdit>(tsGraphicLinks);
        (*pictures[i])->SetBounds(left + 62, top, 96, 22);
        auto *browse = Create<TButton>(tsGraphicLinks);
        browse->SetCaption("...");
        browse->SetBounds(left + 162, top, 24, 22);
        // The edit pointer is captured by value, so each browse button fills its own edit rather
        // than the last one the loop created.
        TEdit *edit = *pictures[i];
        browse->OnClick = [this, edit](TObject *) { ChoosePicture(edit); };
        // btnPictures keeps the four browse buttons, which have no named members of their own.
        btnPictures.push_back(browse);
    }
    btnSetFont = Create<TButton>(tsTextLinks);
    btnSetFont->SetCaption("Font...");
    btnSetFont->SetBounds(8, 64, 90, 24);
    // A confirmed link-font change shows at once in the four link text edits.
    btnSetFont->OnClick = [this](TObject *) {
        if (ChooseFont(LinkFont))
            ShowLinkFont();
    };
    for (TPanel *shape : {shpNavigatorBackgroundColor, shpHoverForeColor, shpHoverBackColor})
        HookColorShape(shape);

    // Each check box that another option depends on re-runs ApplyRules, so the enabling follows
    // every click.
    for (TCheckBox *box : {chkOptimizeforIE, chkOutputStylesToCSSFile, chkOutputScriptsToJSFile,
                           chkSeparateFilePerPage, chkShowNavigator})
        box->OnClick = [this](TObject *) { ApplyRules(); };
    // Either radio button brings up the matching link page.
    rbtnUseTextLinks->OnClick = [this](TObject *) { ShowLinkPage(); };
    rbtnUseGraphicLinks->OnClick = [this](TObject *) { ShowLinkPage(); };
    // Both file buttons share ChooseFile, each with its own filter string id and default
    // extension.
    btnCSSFileName->OnClick = [this](TObject *) { ChooseFile(edCSSFile, 65074, "css"); };
    btnJSFileName->OnClick = [this](TObject *) { ChooseFile(edJSFileName, 65073, "js"); };
}

// The cast to a reference throws std::bad_cast rather than returning null when ExportFilter is not
// an HTML writer.
TZqQelExportHTML &TZqQelExportHTMLDlg::Writer() const
{
    return dynamic_cast<TZqQelExportHTML &>(*ExportFilter);
}

// Fills the three navigator lists. Each is paired with a value vector in the same order; for
// example, index 4 of the position list is npCenter.
void TZqQelExportHTMLDlg::FormCreate()
{
    TZqQelExportDocumentDlg::FormCreate();
    cbNavigatorType->SetItems({"Fixed to Screen", "Fixed to Page"});
    NavigatorTypeValues = {ntFixedToScreen, ntFixedToPage};
    cbNavigatorOrientation->SetItems({"Horizontal", "Vertical"});
    OrientationValues = {noHorizontal, noVertical};
    cbNavigatorPosition->SetItems({"Top Left", "Top Center", "Top Right", "Center Left", "Center",
                                   "Center Right", "Bottom Left", "Bottom Center", "Bottom Right"});
    PositionValues = {npTopLeft,    npTopCenter,    npTopRight,    npCenterLeft, npCenter,
                      npCenterRight, npBottomLeft, npBottomCenter, npBottomRight};
}

void TZqQelExportHTMLDlg::LoadCaptions()
{
    TZqQelExportDocumentDlg::LoadCaptions();
    chkPageEndLines->SetCaption(Str(65114));
    lblDefaultFont->SetCaption(Str(65117));
    pnlDefaultFont->SetCaption(Str(65118));
    chkSeparateFilePerPage->SetCaption(Str(65129));
    // Widens each check box and radio button to fit its loaded caption, never below its designed
    // width.
    for (TControl *c : std::initializer_list<TControl *>{
             chkOptimizeforIE, chkPageEndLines, chkOutputStylesToCSSFile, chkOutputScriptsToJSFile,
             chkSeparateFilePerPage, chkShowNavigator, rbtnUseTextLinks, rbtnUseGraphicLinks})
        FitToText(c);
    // Each hint joins a string-table prefix with the label's current caption, so it must be built
    // after anything that sets those captions.
    shpNavigatorBackgroundColor->SetHint(Str(65154) + lblNavigatorBackgroundColor->Caption());
    shpHoverForeColor->SetHint(Str(65154) + lblHoverForeColor->Caption());
    shpHoverBackColor->SetHint(Str(65154) + lblHoverBackColor->Caption());
}

// Only check boxes and radio buttons yield a caption; any other control is measured with an empty
// one.
void TZqQelExportHTMLDlg::FitToText(TControl *control)
{
    std::string caption;
    if (auto *c = dynamic_cast<TCheckBox *>(control))
        caption = c->Caption();
    else if (auto *r = dynamic_cast<TRadioButton *>(control))
        caption = r->Caption();
    // Never narrower than laid out: the toolkit's face may run wider than the measured one.
    const int designed = control->Width();
    // The UTF-8 caption is converted to ANSI before it is measured.
    FitToCaptionText(control, Utf8ToAnsi(caption));
    // With a designed width of 200, a measured 150 keeps 200 and a measured 230 widens the control
    // to 230.
    control->SetWidth(std::max(designed, control->Width()));
}

// Loads the writer and navigator settings into the controls, converting ANSI strings to UTF-8 for
// the edits. The link page and the enabling rules are applied last, after the base FormShow, so
// they see the final check states.
void TZqQelExportHTMLDlg::FormShow()
{
    TZqQelExportHTML &w = Writer();
    const TZqHTMLNavigator &nav = w.Navigator();
    edImageDirectory->SetText(AnsiToUtf8(w.ImageFolder));
    // PanelFont is the dialog's working copy; the writer's font changes only in btnOKClick.
    PanelFont.Assign(w.DefaultFont());
    pnlDefaultFont->SetFont(ControlFontOf(PanelFont));
    chkOptimizeforIE->SetChecked(w.OptimizeForIE);
    chkPageEndLines->SetChecked(w.PageEndLines);
    chkOutputStylesToCSSFile->SetChecked(w.OutputStylesToCSSFile);
    edCSSFile->SetText(AnsiToUtf8(w.CSSFileName));
    chkOutputScriptsToJSFile->SetChecked(w.OutputScriptsToJavaScriptFile);
    edJSFileName->SetText(AnsiToUtf8(w.JavaScriptFileName));
    chkSeparateFilePerPage->SetChecked(w.SeparateFilePerPage);
    chkShowNavigator->SetChecked(w.ShowNavigator);
    shpNavigatorBackgroundColor->SetColor(nav.LinkBackColor);
    shpHoverForeColor->SetColor(nav.LinkHoverForeColor);
    shpHoverBackColor->SetColor(nav.LinkHoverBackColor);
    cbNavigatorType->SetItemIndex(IndexOf(NavigatorTypeValues, nav.NavigatorType));
    cbNavigatorOrientation->SetItemIndex(IndexOf(OrientationValues, nav.NavigatorOrientation));
    cbNavigatorPosition->SetItemIndex(IndexOf(PositionValues, nav.NavigatorPosition));
    (nav.UseTextLinks ? rbtnUseTextLinks : rbtnUseGraphicLinks)->SetChecked(true);
    // LinkFont is the working copy shown in the text link edits and written back on OK.
    LinkFont.Assign(nav.LinkFont());
    // The arrays run in First, Previous, Next, Last order, matching the edit arrays below.
    const AnsiString *texts[] = {&nav.LinkTextFirst, &nav.LinkTextPrev, &nav.LinkTextNext,
                                 &nav.LinkTextLast};
    const AnsiString *pictures[] = {&nav.LinkImgSRCFirst, &nav.LinkImgSRCPrev, &nav.LinkImgSRCNext,
                                    &nav.LinkImgSRCLast};
    TEdit *textEdits[] = {edFirst, edPrevious, edNext, edLast};
    TEdit *pictureEdits[] = {edUseGraphicLinksFirst, edUseGraphicLinksPrevious,
                             edUseGraphicLinksNext, edUseGraphicLinksLast};
    for (int i = 0; i < 4; ++i) {
        textEdits[i]->SetText(AnsiToUtf8(*texts[i]));
        pictureEdits[i]->SetText(AnsiToUtf8(*pictures[i]));
    }
    // Must come after the LinkFont assignment so the edits show the writer's font.
    ShowLinkFont();
    TZqQelExportDocumentDlg::FormShow();
    ShowLinkPage();
    ApplyRules();
}

// Only the four text link edits take the link font; the picture edits keep theirs.
void TZqQelExportHTMLDlg::ShowLinkFont()
{
    for (TEdit *edit : {edFirst, edPrevious, edNext, edLast})
        edit->SetFont(ControlFontOf(LinkFont)); // the link texts in the link font
}

// Recomputes the enabling from the check boxes. A group counts as active only when its box is both
// checked and enabled. With one file for all pages, Show Navigator is disabled and its group with
// it, even if it is checked; btnOKClick still saves that check mark.
void TZqQelExportHTMLDlg::ApplyRules()
{
    const bool perPage = chkSeparateFilePerPage->Checked();
    // The navigator needs a separate file per page, while page-end lines are offered only for a
    // single file.
    chkShowNavigator->SetEnabled(perPage);
    chkPageEndLines->SetEnabled(!perPage);
    SetControlsEnabled(gbShowNavigator, chkShowNavigator->Checked() && chkShowNavigator->Enabled());
    // Writing styles to a CSS file is offered only while the IE optimisation is checked.
    chkOutputStylesToCSSFile->SetEnabled(chkOptimizeforIE->Checked());
    SetControlsEnabled(gbExtCSSFile, chkOutputStylesToCSSFile->Checked() &&
                                         chkOutputStylesToCSSFile->Enabled());
    SetControlsEnabled(gbOuputJSFile, chkOutputScriptsToJSFile->Checked() &&
                                          chkOutputScriptsToJSFile->Enabled());
}

void TZqQelExportHTMLDlg::ShowLinkPage()
{
    // Graphic links show their page; any other state shows the text links.
    pcShowNavigator->SetActivePage(rbtnUseGraphicLinks->Checked() ? tsGraphicLinks : tsTextLinks);
}

// Opens a save dialog that starts from the edit's current name, and changes the edit only when the
// user confirms. filterId selects the filter text from the string table, and extension becomes the
// dialog's default extension.
void TZqQelExportHTMLDlg::ChooseFile(TEdit *edit, int filterId, const char *extension)
{
    TFileDialog d;
    d.Filter = Str(filterId);
    d.DefaultExt = extension;
    d.FileName = edit->Text();
    if (Dialogs().SaveDialog(d))
        edit->SetText(d.FileName);
}

// Same pattern as ChooseFile, but with an open dialog and the fixed picture filter.
void TZqQelExportHTMLDlg::ChoosePicture(TEdit *edit)
{
    TFileDialog d;
    d.Filter = kPictureFilter;
    d.FileName = edit->Text();
    if (Dialogs().OpenDialog(d))
        edit->SetText(d.FileName);
}

// Writes every control back, converting edit text from UTF-8 to ANSI, then lets the base save the
// shared settings. nav is a non-const reference into the writer, so the navigator fields change in
// place.
void TZqQelExportHTMLDlg::btnOKClick()
{
    TZqQelExportHTML &w = Writer();
    TZqHTMLNavigator &nav = w.Navigator();
    w.ImageFolder = Utf8ToAnsi(edImageDirectory->Text());
    w.SetDefaultFont(PanelFont);
    w.OptimizeForIE = chkOptimizeforIE->Checked();
    w.PageEndLines = chkPageEndLines->Checked();
    w.OutputStylesToCSSFile = chkOutputStylesToCSSFile->Checked();
    w.CSSFileName = Utf8ToAnsi(edCSSFile->Text());
    w.OutputScriptsToJavaScriptFile = chkOutputScriptsToJSFile->Checked();
    w.JavaScriptFileName = Utf8ToAnsi(edJSFileName->Text());
    w.SeparateFilePerPage = chkSeparateFilePerPage->Checked();
    w.ShowNavigator = chkShowNavigator->Checked();
    nav.LinkBackColor = shpNavigatorBackgroundColor->Color();
    nav.LinkHoverForeColor = shpHoverForeColor->Color();
    nav.LinkHoverBackColor = shpHoverBackColor->Color();
    // Each list maps its selected index back through its value vector, with the current value
    // passed as the fallback.
    nav.NavigatorType = TZqHTMLNavigatorType(
        ValueAt(cbNavigatorType, NavigatorTypeValues, nav.NavigatorType));
    nav.NavigatorOrientation = TZqHTMLNavigatorOrientation(
        ValueAt(cbNavigatorOrientation, OrientationValues, nav.NavigatorOrientation));
    nav.NavigatorPosition = TZqHTMLNavigatorPosition(
        ValueAt(cbNavigatorPosition, PositionValues, nav.NavigatorPosition));
    // Graphic links are stored whenever the text-links button is not checked.
    nav.UseTextLinks = rbtnUseTextLinks->Checked();
    nav.SetLinkFont(LinkFont);
    nav.LinkTextFirst = Utf8ToAnsi(edFirst->Text());
    nav.LinkTextPrev = Utf8ToAnsi(edPrevious->Text());
    nav.LinkTextNext = Utf8ToAnsi(edNext->Text());
    nav.LinkTextLast = Utf8ToAnsi(edLast->Text());
    nav.LinkImgSRCFirst = Utf8ToAnsi(edUseGraphicLinksFirst->Text());
    nav.LinkImgSRCPrev = Utf8ToAnsi(edUseGraphicLinksPrevious->Text());
    nav.LinkImgSRCNext = Utf8ToAnsi(edUseGraphicLinksNext->Text());
    nav.LinkImgSRCLast = Utf8ToAnsi(edUseGraphicLinksLast->Text());
    TZqQelExportDocumentDlg::btnOKClick();
}

} // namespace qel
