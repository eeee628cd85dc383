// The base option dialog (page range, after-export actions, background) and the document
// dialog (content and document information) that the writers' dialogs build on.
#include "export/dialogs/ExportDialogs.h"

#include "export/dialogs/DialogHelpers.h"

#include "export/ExportUtils.h"
#include "export/PageRange.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace qel
{

namespace
{

using namespace dialogs;

// Pipe-separated pairs of shown description and wildcard pattern for the open dialog; the first
// pair lists every extension of the others.
const char *const kPictureFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf|"
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";

// The name of the user the process runs for, at most 256 characters: USER, or where that is
// unset (CGI programs, services) the account database's name of the effective user.
std::string LoggedOnUser()
{
    std::string name;
    if (const char *user = std::getenv("USER"); user && *user) {
        name = user;
    } else {
        passwd account{}, *found = nullptr;
        // A fixed 16384-byte buffer; if the lookup fails or finds no entry, the name stays empty.
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::geteuid(), &account, buffer.data(), buffer.size(), &found) == 0 &&
            found)
            name = found->pw_name;
    }
    // substr counts bytes, so a multi-byte UTF-8 name may be cut inside a character.
    return name.substr(0, 256);
}

} // namespace

//----- TZqQelExportMainDlg

TZqQelExportMainDlg::TZqQelExportMainDlg(TComponent *owner, bool showBackground) : TForm(owner)
{
    SetCaption("Export Setup");
    SetPosition(poScreenCenter);
    SetClientSize(460, 380);
    // Parent of the panels that AddPage returns for pages the dialog does not offer.
    FHidden = Create<TPanel>(this);
    FHidden->SetVisible(false);
    pcZqQelExport = Create<TPageControl>(this);
    pcZqQelExport->SetBounds(8, 8, 444, 320);
    tsMain = Create<TTabSheet>(pcZqQelExport);
    tsMain->SetCaption("Main");
    gbPageRange = Create<TGroupBox>(tsMain);
    gbPageRange->SetBounds(8, 8, 420, 130);
    rbtnAll = Create<TRadioButton>(gbPageRange);
    rbtnAll->SetBounds(12, 20, 120, 20);
    rbtnAll->SetChecked(true);
    rbtnCurrentPage = Create<TRadioButton>(gbPageRange);
    rbtnCurrentPage->SetBounds(12, 44, 120, 20);
    rbtnPages = Create<TRadioButton>(gbPageRange);
    rbtnPages->SetBounds(12, 68, 80, 20);
    edPages = Create<TEdit>(gbPageRange);
    // Only digits, commas and hyphens can be typed, as in "1-3,5".
    edPages->SetAllowedChars("0123456789,-");
    edPages->SetBounds(100, 66, 300, 22);
    lblPageExample = Create<TLabel>(gbPageRange);
    lblPageExample->SetBounds(12, 96, 390, 20);
    chkOpenAfterGenerate = Create<TCheckBox>(tsMain);
    chkOpenAfterGenerate->SetBounds(8, 150, 200, 20);
    chkEMailAfterGenerate = Create<TCheckBox>(tsMain);
    chkEMailAfterGenerate->SetBounds(8, 176, 200, 20);

    // With showBackground false, tsBackground is null and the controls below sit on a hidden
    // panel, so code that uses tsBackground checks it first.
    TWinControl *bg = AddPage(tsBackground, showBackground);
    lblBackgroundImage = Create<TLabel>(bg);
    lblBackgroundImage->SetBounds(8, 8, 200, 18);
    pnlBackgroundImage = Create<TPanel>(bg);
    pnlBackgroundImage->SetBounds(8, 28, 200, 150);
    btnSelectImage = Create<TButton>(bg);
    btnSelectImage->SetBounds(220, 28, 120, 26);
    btnImgPrvw = Create<TButton>(bg);
    btnImgPrvw->SetBounds(220, 60, 120, 26);
    btnClear = Create<TButton>(bg);
    btnClear->SetBounds(220, 92, 120, 26);
    lblBackgroundDisplayType = Create<TLabel>(bg);
    lblBackgroundDisplayType->SetBounds(8, 190, 120, 18);
    cbBackgroundDisplayType = Create<TComboBox>(bg);
    cbBackgroundDisplayType->SetBounds(130, 188, 140, 22);
    lblBackgroundColor = Create<TLabel>(bg);
    lblBackgroundColor->SetBounds(8, 224, 120, 18);
    shpBackgroundColor = Create<TPanel>(bg);
    shpBackgroundColor->SetBounds(130, 220, 60, 24);

    btnOK = Create<TButton>(this);
    btnOK->SetBounds(272, 340, 84, 28);
    btnOK->SetDefault(true);
    btnCancel = Create<TButton>(this);
    btnCancel->SetBounds(364, 340, 84, 28);
    // Cancel closes the modal dialog without btnOKClick; OK sets its modal result only in
    // btnOKClick, after validation.
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;

    // Calls the virtual FormShow, so a derived dialog's override runs when the form appears.
    OnShow = [this](TObject *) { FormShow(); };
    btnOK->OnClick = [this](TObject *) { btnOKClick(); };
    // Picking all pages or the current page clears any typed range; edPagesChange then runs on the
    // empty text.
    rbtnAll->OnClick = [this](TObject *) { edPages->SetText(""); };
    rbtnCurrentPage->OnClick = [this](TObject *) { edPages->SetText(""); };
    rbtnPages->OnClick = [this](TObject *) { edPages->SetFocus(); };
    edPages->OnChange = [this](TObject *) { edPagesChange(); };
    btnSelectImage->OnClick = [this](TObject *) { btnSelectImageClick(); };
    btnClear->OnClick = [this](TObject *) { btnClearClick(); };
    // A confirmed colour goes to both the swatch and FColor, which btnOKClick writes back.
    HookColorShape(shpBackgroundColor, [this](TColor color) { FColor = color; });
    btnImgPrvw->OnClick = [this](TObject *) { btnImgPrvwClick(); };
}

// The tab reference is set either way: the new sheet, or null when the page is hidden.
TWinControl *TZqQelExportMainDlg::AddPage(TTabSheet *&tab, bool shown)
{
    if (shown) {
        tab = Create<TTabSheet>(pcZqQelExport);
        return tab;
    }
    // Not offered: its controls live on a panel nobody sees.
    tab = nullptr;
    return Create<TPanel>(FHidden);
}

void TZqQelExportMainDlg::FitToCaption(TControl *control, int textId)
{
    FitToCaptionText(control, LoadStr(textId));
}

void TZqQelExportMainDlg::FitToCaptionText(TControl *control, const AnsiString &text)
{
    // Measured in the font the control is drawn with.
    TFont font;
    // The font is copied into a TFont (name converted to ANSI) because GetTextSize measures with a
    // TFont.
    font.SetName(Utf8ToAnsi(control->Font().Name));
    font.SetHeight(control->Font().Height);
    auto dc = CreateScreenDC();
    // Text width plus 20 pixels; text 80 wide gives a control 100 wide.
    control->SetWidth(GetTextSize(*dc, font, text).cx + 20);
}

void TZqQelExportMainDlg::FormCreate()
{
    // Captions are loaded first through the virtual call, so each derived dialog's LoadCaptions
    // runs before the lists are filled.
    LoadCaptions();
    // ids and values are parallel arrays of ten; item i shows text ids[i] and carries values[i],
    // so choosing item 5 gives dtCenter.
    const int ids[] = {65176, 65177, 65178, 65179, 65180, 65181, 65182, 65183, 65152, 65153};
    const TZqBackgroundDisplayType values[] = {dtTile,        dtTopLeft,    dtTopCenter, dtTopRight,
                                               dtCenterLeft,  dtCenter,     dtCenterRight,
                                               dtBottomLeft, dtBottomCenter, dtBottomRight};
    std::vector<std::string> items;
    DisplayTypeValues.clear();
    for (size_t i = 0; i < std::size(ids); ++i) {
        items.push_back(Str(ids[i]));
        DisplayTypeValues.push_back(values[i]);
    }
    cbBackgroundDisplayType->SetItems(items);
    // Opens on the main page whichever pages the derived dialogs added.
    pcZqQelExport->SetActivePage(tsMain);
}

void TZqQelExportMainDlg::LoadCaptions()
{
    tsMain->SetCaption(Str(65191));
    gbPageRange->SetCaption(Str(65192));
    rbtnAll->SetCaption(Str(65193));
    rbtnCurrentPage->SetCaption(Str(65194));
    rbtnPages->SetCaption(Str(65195));
    lblPageExample->SetCaption(Str(65196));
    chkOpenAfterGenerate->SetCaption(Str(65197));
    chkEMailAfterGenerate->SetCaption(Str(65198));
    // Null when the background page is hidden; its other controls still get captions.
    if (tsBackground)
        tsBackground->SetCaption(Str(65169));
    lblBackgroundImage->SetCaption(Str(65171));
    btnSelectImage->SetCaption(Str(65172));
    btnImgPrvw->SetCaption(Str(65174));
    btnClear->SetCaption(Str(65173));
    lblBackgroundDisplayType->SetCaption(Str(65175));
    lblBackgroundColor->SetCaption(Str(65170));
    // Two texts joined with nothing between them.
    shpBackgroundColor->SetHint(Str(65154) + Str(65170));
    btnOK->SetCaption(Str(65199));
    btnCancel->SetCaption(Str(65168));
    FitToCaption(rbtnAll, 65193);
    FitToCaption(rbtnPages, 65195);
    FitToCaption(chkOpenAfterGenerate, 65197);
    FitToCaption(chkEMailAfterGenerate, 65198);
}

TControlFont ControlFontOf(const TFont &font)
{
    // Only name, height, bold, italic and colour are copied; other style flags are not carried
    // into the control font.
    TControlFont f;
    f.Name = AnsiToUtf8(font.Name());
    f.Height = font.Height();
    f.Bold = font.Style().Contains(fsBold);
    f.Italic = font.Style().Contains(fsItalic);
    f.Color = font.Color();
    return f;
}

void AssignControlFont(TFont &font, const TControlFont &chosen)
{
    font.SetName(Utf8ToAnsi(chosen.Name));
    font.SetHeight(chosen.Height);
    // Starts from the font's current style so flags the control font lacks, such as underline and
    // strike-out, survive.
    TFontStyles style = font.Style();
    chosen.Bold ? style << fsBold : style >> fsBold;
    chosen.Italic ? style << fsItalic : style >> fsItalic;
    font.SetStyle(style);
    font.SetColor(chosen.Color);
}

bool TZqQelExportMainDlg::ChooseFont(TFont &font)
{
    TControlFont f = ControlFontOf(font);
    // On cancel the font is left untouched and false is returned.
    if (!Dialogs().FontDialog(f))
        return false;
    AssignControlFont(font, f);
    return true;
}

void TZqQelExportMainDlg::HookColorShape(TPanel *shape, std::function<void(TColor)> chosen)
{
    // The press position is recorded for every button; only the release handler checks which
    // button.
    shape->OnMouseDown = [this](TObject *, TMouseButton, TShiftState, int x, int y) {
        FDownX = x;
        FDownY = y;
    };
    shape->OnMouseUp = [this, shape, chosen](TObject *, TMouseButton button, TShiftState, int x,
                                             int y) {
        // Pressing at (4,6) and releasing at (5,6) is not a click, so a drag opens nothing.
        const bool click = button == mbLeft && x == FDownX && y == FDownY;
        // Reset after every release so a later release without a press on this shape cannot match;
        // the position is shared by all hooked shapes.
        FDownX = FDownY = -1;
        TColor color = shape->Color();
        // The dialog starts on the shape's colour; on cancel the shape and callback are left as
        // they were.
        if (!click || !Dialogs().ColorDialog(color))
            return;
        shape->SetColor(color);
        if (chosen)
            chosen(color);
    };
}

void TZqQelExportMainDlg::SetBackgroundColor(TColor color)
{
    FColor = color;
    // FColor and the swatch kept equal, since OK reads FColor, not the swatch.
    shpBackgroundColor->SetColor(color);
}

void TZqQelExportMainDlg::EnableBackgroundControls(bool on)
{
    // Selecting and the colour stay enabled; only the controls that need a picture follow it.
    lblBackgroundDisplayType->SetEnabled(on);
    cbBackgroundDisplayType->SetEnabled(on);
    btnClear->SetEnabled(on);
    btnImgPrvw->SetEnabled(on);
}

void TZqQelExportMainDlg::FormShow()
{
    // Without a filter the controls keep what the constructor and FormCreate gave them.
    if (!ExportFilter)
        return;
    TZqQelExportFilter &f = *ExportFilter;
    chkEMailAfterGenerate->SetChecked(f.EMailAfterGenerate);
    chkOpenAfterGenerate->SetChecked(f.OpenAfterGenerate);
    // Lower-cased with ASCII arithmetic only, so "C" and "c" both mean the current page.
    AnsiString pages = f.Pages();
    std::transform(pages.begin(), pages.end(), pages.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    if (pages == "c") {
        rbtnCurrentPage->SetChecked(true);
    } else if (!f.Pages().empty()) {
        rbtnPages->SetChecked(true);
        edPages->SetText(f.Pages());
    } else {
        rbtnAll->SetChecked(true);
    }
    // E-mail after export is offered only while the filter has an e-mail handler.
    chkEMailAfterGenerate->SetVisible(bool(f.OnEMail));
    FImage.Assign(f.BackgroundImage());
    // A display type not among the ten values gives index -1, so no item is chosen.
    cbBackgroundDisplayType->SetItemIndex(
        IndexOf(DisplayTypeValues, int(f.BackgroundImageDisplayType)));
    SetBackgroundColor(f.BackgroundColor);
    // Clear and preview are usable only while a picture is loaded.
    EnableBackgroundControls(!FImage.Empty());
}

void TZqQelExportMainDlg::btnOKClick()
{
    if (!ExportFilter)
        return;
    TZqQelExportFilter &f = *ExportFilter;
    f.BackgroundColor = FColor;
    f.SetBackgroundImage(FImage);
    // With no item chosen the filter keeps its current display type.
    f.BackgroundImageDisplayType = TZqBackgroundDisplayType(
        ValueAt(cbBackgroundDisplayType, DisplayTypeValues, int(f.BackgroundImageDisplayType)));
    f.OpenAfterGenerate = chkOpenAfterGenerate->Checked();
    f.EMailAfterGenerate = chkEMailAfterGenerate->Checked();
    const std::string text = edPages->Text();
    // The radio buttons decide; text in the edit is ignored unless the range button is checked.
    if (rbtnAll->Checked())
        f.SetPages("");
    else if (rbtnCurrentPage->Checked())
        f.SetPages("c");
    else
        f.SetPages(text);
    // A range the filter refused (it showed why) keeps the dialog open.
    if (rbtnPages->Checked() && f.Pages() != TrimPageRange(text))
        return;
    SetModalResult(mrOk);
}

void TZqQelExportMainDlg::edPagesChange()
{
    // Emptying the edit moves focus to the all-pages button unless the current page is chosen;
    // typing anything checks the range button.
    if (edPages->Text().empty()) {
        if (!rbtnCurrentPage->Checked())
            rbtnAll->SetFocus();
    } else {
        rbtnPages->SetChecked(true);
    }
}

void TZqQelExportMainDlg::btnSelectImageClick()
{
    TFileDialog d;
    d.Filter = kPictureFilter;
    if (!Dialogs().OpenDialog(d))
        return;
    // Loading is attempted before the controls are enabled, so a failed load leaves them as they
    // were.
    FImage.LoadFromFile(d.FileName); // a file that isn't a picture raises; the image stays
    EnableBackgroundControls(true);
}

void TZqQelExportMainDlg::btnImgPrvwClick()
{
    // Made with no owner, so it is freed here after its modal run rather than with the dialog.
    auto *preview = Create<TZqQelExportImgPrvwDlg>();
    preview->SetPicture(FImage);
    preview->ShowModal();
    Free(preview);
}

void TZqQelExportMainDlg::btnClearClick()
{
    // Dropping the graphic makes the picture empty, which FormShow and the enabling rule read as
    // no background image.
    FImage.SetGraphic(nullptr);
    EnableBackgroundControls(false);
}

//----- TZqQelExportDocumentDlg

TZqQelExportDocumentDlg::TZqQelExportDocumentDlg(TComponent *owner, bool showContent,
                                                 bool showBackground)
    : TZqQelExportMainDlg(owner, showBackground)
{
    // Content page or hidden panel, as with the background page; tsContent is null in the latter
    // case.
    TWinControl *page = AddPage(tsContent, showContent);
    chkIncludeLines = Create<TCheckBox>(page);
    chkIncludeLines->SetBounds(8, 8, 200, 20);
    chkIncludeShapes = Create<TCheckBox>(page);
    chkIncludeShapes->SetBounds(8, 32, 200, 20);
    chkIncludeRichText = Create<TCheckBox>(page);
    chkIncludeRichText->SetBounds(8, 56, 200, 20);
    lblRichTextEncodingType = Create<TLabel>(page);
    lblRichTextEncodingType->SetBounds(220, 58, 110, 18);
    cbRichTextEncodingType = Create<TComboBox>(page);
    cbRichTextEncodingType->SetBounds(330, 56, 90, 22);
    chkIncludeImages = Create<TCheckBox>(page);
    chkIncludeImages->SetBounds(8, 82, 200, 20);
    gbIncludeImages = Create<TGroupBox>(page);
    gbIncludeImages->SetBounds(8, 104, 420, 110);
    lblExportImageFormat = Create<TLabel>(gbIncludeImages);
    lblExportImageFormat->SetBounds(8, 20, 110, 18);
    cbExportImageFormat = Create<TComboBox>(gbIncludeImages);
    cbExportImageFormat->SetBounds(120, 18, 80, 22);
    lblJPEGQuality = Create<TLabel>(gbIncludeImages);
    lblJPEGQuality->SetBounds(210, 20, 80, 18);
    edJPEGQuality = Create<TEdit>(gbIncludeImages);
    edJPEGQuality->SetAllowedChars("0123456789");
    edJPEGQuality->SetBounds(300, 18, 50, 22);
    lblImageDPI = Create<TLabel>(gbIncludeImages);
    lblImageDPI->SetBounds(8, 48, 110, 18);
    edImageDPI = Create<TEdit>(gbIncludeImages);
    edImageDPI->SetBounds(120, 46, 60, 22);
    lblImagePixelFormat = Create<TLabel>(gbIncludeImages);
    lblImagePixelFormat->SetBounds(8, 76, 110, 18);
    cbImagePixelFormat = Create<TComboBox>(gbIncludeImages);
    cbImagePixelFormat->SetBounds(120, 74, 110, 22);
    const int y0 = 222;
    // Lays the four document fields out two per row: row 0 at (8,222), row 1 at (218,222), row 2
    // at (8,250), row 3 at (218,250), each edit 62 pixels right of its label and 2 higher.
    auto pair = [&](TLabel *&label, TEdit *&edit, int row) {
        label = Create<TLabel>(page);
        label->SetBounds(8 + (row % 2) * 210, y0 + (row / 2) * 28, 60, 18);
        edit = Create<TEdit>(page);
        edit->SetBounds(70 + (row % 2) * 210, y0 - 2 + (row / 2) * 28, 140, 22);
    };
    pair(lblAuthor, edAuthor, 0);
    pair(lblKeywords, edKeyWord, 1);
    pair(lblTitle, edTitle, 2);
    pair(lblSubject, edSubject, 3);
    chkIncludeImages->OnClick = [this](TObject *) { chkIncludeImagesClick(); };
    cbExportImageFormat->OnChange = [this](TObject *) { cbExportImageFormatChange(); };
}

TZqQelExportDocument &TZqQelExportDocumentDlg::Document() const
{
    // A reference cast, so a filter that is not a TZqQelExportDocument raises std::bad_cast rather
    // than returning null.
    return dynamic_cast<TZqQelExportDocument &>(*ExportFilter);
}

void TZqQelExportDocumentDlg::FormCreate()
{
    TZqQelExportMainDlg::FormCreate();
    // Item order GIF, JPEG, BMP matches ImageFormatValues on the next line, not the order of the
    // text ids.
    cbExportImageFormat->SetItems({Str(65144), Str(65146), Str(65145)});
    ImageFormatValues = {ifGIF, ifJPG, ifBMP};
    std::vector<std::string> formats;
    PixelFormatValues.clear();
    // One item per pixel format from 0 through pfCustom, text id 65155 plus the value, so value 2
    // uses id 65157.
    for (int i = 0; i <= int(pfCustom); ++i) {
        formats.push_back(Str(65155 + i));
        PixelFormatValues.push_back(i);
    }
    cbImagePixelFormat->SetItems(formats);
    cbRichTextEncodingType->SetItems({Str(65147), Str(65148)});
    EncodingValues = {rtImage, rtPlainText};
    // Sets the JPEG quality controls to match the empty selection before the form is shown.
    cbExportImageFormatChange();
}

void TZqQelExportDocumentDlg::LoadCaptions()
{
    TZqQelExportMainDlg::LoadCaptions();
    if (tsContent)
        tsContent->SetCaption(Str(65164));
    chkIncludeLines->SetCaption(Str(65165));
    chkIncludeShapes->SetCaption(Str(65166));
    chkIncludeRichText->SetCaption(Str(65167));
    lblRichTextEncodingType->SetCaption(Str(65127));
    chkIncludeImages->SetCaption(Str(65136));
    lblExportImageFormat->SetCaption(Str(65137));
    lblJPEGQuality->SetCaption(Str(65138));
    lblImageDPI->SetCaption(Str(65150));
    lblImagePixelFormat->SetCaption(Str(65139));
    lblAuthor->SetCaption(Str(65142));
    lblKeywords->SetCaption(Str(65143));
    lblTitle->SetCaption(Str(65140));
    lblSubject->SetCaption(Str(65141));
    FitToCaption(chkIncludeLines, 65165);
    FitToCaption(chkIncludeShapes, 65166);
    FitToCaption(chkIncludeRichText, 65167);
    FitToCaption(chkIncludeImages, 65136);
}

void TZqQelExportDocumentDlg::FormShow()
{
    TZqQelExportDocument &d = Document();
    chkIncludeLines->SetChecked(d.IncludeLines);
    chkIncludeImages->SetChecked(d.IncludeImages);
    chkIncludeShapes->SetChecked(d.IncludeShapes);
    chkIncludeRichText->SetChecked(d.IncludeRichText);
    // An encoding or format not in its list gives index -1 and no item is chosen.
    cbRichTextEncodingType->SetItemIndex(IndexOf(EncodingValues, d.RichTextEncodingType));
    cbExportImageFormat->SetItemIndex(IndexOf(ImageFormatValues, d.ExportImageFormat()));
    cbImagePixelFormat->SetItemIndex(IndexOf(PixelFormatValues, d.ImagePixelFormat));
    edJPEGQuality->SetText(std::to_string(d.JPEGQuality));
    edImageDPI->SetText(std::to_string(d.ImageDPI));
    AnsiString author = d.Author;
    // An empty author is filled with the logged-on user's name, which OK then stores.
    if (author.empty())
        author = Utf8ToAnsi(LoggedOnUser());
    edAuthor->SetText(AnsiToUtf8(author));
    edTitle->SetText(AnsiToUtf8(d.Title));
    edSubject->SetText(AnsiToUtf8(d.Subject));
    edKeyWord->SetText(AnsiToUtf8(d.Keywords));
    // Run after the check boxes are set so the image group and JPEG controls match the writer's
    // values.
    chkIncludeImagesClick();
    // Base fields last; it returns early only when no filter is bound.
    TZqQelExportMainDlg::FormShow();
}

void TZqQelExportDocumentDlg::btnOKClick()
{
    TZqQelExportDocument &d = Document();
    d.IncludeLines = chkIncludeLines->Checked();
    d.IncludeImages = chkIncludeImages->Checked();
    d.IncludeShapes = chkIncludeShapes->Checked();
    d.IncludeRichText = chkIncludeRichText->Checked();
    // Each combo falls back to the writer's current value when nothing is chosen.
    d.RichTextEncodingType = TZqRichTextEncodingType(
        ValueAt(cbRichTextEncodingType, EncodingValues, d.RichTextEncodingType));
    // Through the writer's setter, which refuses a format the writer can't write.
    d.SetExportImageFormat(TZqExportImageFormat(
        ValueAt(cbExportImageFormat, ImageFormatValues, d.ExportImageFormat())));
    d.ImagePixelFormat =
        TPixelFormat(ValueAt(cbImagePixelFormat, PixelFormatValues, d.ImagePixelFormat));
    // A non-integer in either edit raises EConvertError here, before the base sets the modal
    // result, so the dialog stays open.
    d.JPEGQuality = EditInteger(edJPEGQuality);
    d.ImageDPI = EditInteger(edImageDPI);
    d.Title = Utf8ToAnsi(edTitle->Text());
    d.Subject = Utf8ToAnsi(edSubject->Text());
    d.Author = Utf8ToAnsi(edAuthor->Text());
    d.Keywords = Utf8ToAnsi(edKeyWord->Text());
    // Base last: background, after-export actions and page range, and the modal result only if the
    // range is accepted.
    TZqQelExportMainDlg::btnOKClick();
}

void TZqQelExportDocumentDlg::chkIncludeImagesClick()
{
    // Enables or greys every control of the image group, including the JPEG ones, which the next
    // call then corrects.
    SetControlsEnabled(gbIncludeImages, chkIncludeImages->Checked());
    cbExportImageFormatChange();
}

void TZqQelExportDocumentDlg::cbExportImageFormatChange()
{
    // JPEG quality is usable only while images are included and the chosen item's text is exactly
    // "JPEG".
    const bool jpeg = chkIncludeImages->Checked() && cbExportImageFormat->Text() == "JPEG";
    lblJPEGQuality->SetEnabled(jpeg);
    edJPEGQuality->SetEnabled(jpeg);
    edJPEGQuality->SetColor(jpeg ? clWindow : clInactiveBorder);
}

} // namespace qel
