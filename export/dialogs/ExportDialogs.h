// The export option dialogs and the progress window, over the forms layer.
//
// InstallExportDialogs() hands them to the export library's hooks (ExportHost.h): the setup
// dialog hook opens the dialog of the writer being run (PDF, HTML, RTF, spreadsheet, text, GIF,
// JPEG, BMP, EMF/WMF; a writer without a dialog here runs with its settings), the progress
// factory makes the progress window, pending messages are pumped through the application object
// and errors go to a message box. A program with a user calls it once at start-up; tests call it and
// RemoveExportDialogs() around each case.
//
// Every dialog is a form owned by whoever made it; each is built (FormCreate) right after
// construction by MakeExportDialog, reads its writer's properties when shown (FormShow) and
// writes them back on OK (btnOKClick). Captions come from the user texts by their ids. Pages a
// dialog does not use are kept off screen (their controls exist, unseen).
#pragma once

#include "export/ExportExcel.h"
#include "export/ExportImages.h"
#include "export/ExportPDF.h"
#include "export/HtmlExport.h"
#include "export/ExportRtf.h"
#include "export/ExportText.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/gdi/Graphics.h"
#include "platform/graphics/Picture.h"

#include <functional>
#include <memory>
#include <vector>

namespace qel
{

class TRasterDeviceContext;

void InstallExportDialogs();
void RemoveExportDialogs();

// A writer's font as a control shows it, and back (underline and strike-out are kept).
TControlFont ControlFontOf(const TFont &font);
void AssignControlFont(TFont &font, const TControlFont &chosen);

//----- progress window

class TZqQelExportProgressDlg : public TForm
{
public:
    explicit TZqQelExportProgressDlg(TZqQelExportFilter &filter);
    void SetCurrentPage(int page);
    void SetTotal(int total);
    int CurrentPage() const { return FCurrent; }
    int Total() const { return FTotal; }

    TLabel *lblCurrentPage;
    TPanel *ProgressBar; // the bar: its width shows the share of pages done
    TPanel *ProgressFill;
    TButton *btnCancel;

private:
    void Refresh();
    TZqQelExportFilter &FFilter;
    int FCurrent = 0;
    int FTotal = 0;
};

// The progress window open while an export runs, or null.
TZqQelExportProgressDlg *CurrentExportProgress();

//----- background picture preview

// Shows a picture at its own size inside a window-coloured border of BorderWidth pixels; the
// base dialog's preview button makes one, shows it modally and frees it.
class TZqQelExportImgPrvwDlg : public TForm
{
public:
    explicit TZqQelExportImgPrvwDlg(TComponent *owner = nullptr);
    ~TZqQelExportImgPrvwDlg() override;
    void SetPicture(const TPicture &picture); // also sizes the window
    static constexpr int BorderWidth = 5;
    TPanel *pnlBgImgPrvw;
    TPaintBox *imgBgImgPrvw;
    TRasterDeviceContext *Raster() const { return FRaster.get(); }

private:
    std::unique_ptr<TRasterDeviceContext> FRaster;
};

//----- base option dialog

class TZqQelExportMainDlg : public TForm
{
public:
    explicit TZqQelExportMainDlg(TComponent *owner = nullptr, bool showBackground = true);
    TZqQelExportFilter *ExportFilter = nullptr;

    virtual void FormCreate();
    virtual void LoadCaptions();
    virtual void FormShow();
    virtual void btnOKClick();

    TPageControl *pcZqQelExport;
    TTabSheet *tsMain;
    TTabSheet *tsBackground;
    TGroupBox *gbPageRange;
    TRadioButton *rbtnAll, *rbtnCurrentPage, *rbtnPages;
    TEdit *edPages;
    TLabel *lblPageExample;
    TCheckBox *chkOpenAfterGenerate, *chkEMailAfterGenerate;
    TLabel *lblBackgroundImage;
    TPanel *pnlBackgroundImage;
    TButton *btnSelectImage, *btnImgPrvw, *btnClear;
    TLabel *lblBackgroundDisplayType;
    TComboBox *cbBackgroundDisplayType;
    TLabel *lblBackgroundColor;
    TPanel *shpBackgroundColor;
    TButton *btnOK, *btnCancel;

    // The dialog's copy of the background picture and colour, written back on OK.
    TPicture &Image() { return FImage; }
    TColor BackgroundColor() const { return FColor; }
    void SetBackgroundColor(TColor color);
    // The values the display-type items carry, in list order.
    std::vector<int> DisplayTypeValues;

protected:
    // Room for the pages of the derived dialogs: a page of the page control, or, for a page the
    // dialog does not show, a hidden panel.
    TWinControl *AddPage(TTabSheet *&tab, bool shown);
    void EnableBackgroundControls(bool on);
    // A colour shape: a left click (press and release at one place) opens the colour dialog on
    // the shape's colour; a confirmed colour goes to the shape and to chosen.
    void HookColorShape(TPanel *shape, std::function<void(TColor)> chosen = {});
    // The font dialog on font; a confirmed choice is stored in it. True when chosen.
    static bool ChooseFont(TFont &font);
    // Makes a check box or radio button as wide as its caption (a user text, or ANSI bytes).
    static void FitToCaption(TControl *control, int textId);
    static void FitToCaptionText(TControl *control, const AnsiString &text);

private:
    void btnSelectImageClick();
    void btnImgPrvwClick();
    void btnClearClick();
    void edPagesChange();
    TPicture FImage;
    TColor FColor = clWhite;
    int FDownX = -1, FDownY = -1; // where the mouse went down on a colour shape
    TPanel *FHidden;
};

//----- document option dialog

class TZqQelExportDocumentDlg : public TZqQelExportMainDlg
{
public:
    explicit TZqQelExportDocumentDlg(TComponent *owner = nullptr, bool showContent = true,
                                     bool showBackground = true);

    void FormCreate() override;
    void LoadCaptions() override;
    void FormShow() override;
    void btnOKClick() override;
    void chkIncludeImagesClick();
    void cbExportImageFormatChange();

    TZqQelExportDocument &Document() const;

    TTabSheet *tsContent = nullptr;
    TCheckBox *chkIncludeLines, *chkIncludeShapes, *chkIncludeRichText, *chkIncludeImages;
    TLabel *lblRichTextEncodingType;
    TComboBox *cbRichTextEncodingType;
    TGroupBox *gbIncludeImages;
    TLabel *lblExportImageFormat, *lblJPEGQuality, *lblImageDPI, *lblImagePixelFormat;
    TComboBox *cbExportImageFormat, *cbImagePixelFormat;
    TEdit *edJPEGQuality, *edImageDPI;
    TLabel *lblAuthor, *lblKeywords, *lblTitle, *lblSubject;
    TEdit *edAuthor, *edKeyWord, *edTitle, *edSubject;
    std::vector<int> ImageFormatValues, PixelFormatValues, EncodingValues;
};

//----- the writers' dialogs

class TZqQelExportRTFDlg : public TZqQelExportDocumentDlg
{
public:
    explicit TZqQelExportRTFDlg(TComponent *owner = nullptr);
    void FormCreate() override;
    void LoadCaptions() override;
    void FormShow() override;
    void btnOKClick() override;
    TCheckBox *chkGraphicDataInBinary;
    TLabel *lblOptimizationMode;
    TComboBox *cbEncodingType;
    std::vector<int> ModeValues;
};

class TZqQelExportExcelDlg : public TZqQelExportDocumentDlg
{
public:
    explicit TZqQelExportExcelDlg(TComponent *owner = nullptr);
    void FormCreate() override;
    void LoadCaptions() override;
    void FormShow() override;
    void btnOKClick() override;
    TTabSheet *tsFormatting;
    TGroupBox *gbExcelOptions;
    TCheckBox *chkSetCellAttributes, *chkExcelIncludeRichText;
    TLabel *lblLineSpacing, *lblDefaultFont;
    TComboBox *cbLineSpacing;
    TPanel *pnlDefaultFont;
    TButton *btnSetDefaultFont;
    TFont PanelFont; // the font the panel shows, written back on OK
    void ShowPanelFont();
};

class TZqQelExportTextDlg : public TZqQelExportDocumentDlg
{
public:
    explicit TZqQelExportTextDlg(TComponent *owner = nullptr);
    void FormCreate() override;
    void LoadCaptions() override;
    void FormShow() override;
    void btnOKClick() override;
    TTabSheet *tsTextFormatting;
    TGroupBox *gbTextOptions;
    TCheckBox *chkSeparateFilePerPage, *chkPageBreaks, *chkPageEndLines, *chkTextIncludeRichText;
    TLabel *lblLineSpacing;
    TComboBox *cbLineSpacing;
};

// The page-image dialogs: one class with the controls of its writer kind.
class TZqQelExportImageDlg : public TZqQelExportMainDlg
{
public:
    enum TKind { ikGIF, ikJPEG, ikBMP, ikMetafile };
    explicit TZqQelExportImageDlg(TKind kind, TComponent *owner = nullptr);
    void FormCreate() override;
    void LoadCaptions() override;
    void FormShow() override;
    void btnOKClick() override;
    TKind Kind;
    TTabSheet *tsQuality;
    TCheckBox *chkMonochrome = nullptr, *chkGrayscale = nullptr, *chkProgressiveEncoding = nullptr;
    TLabel *lblPixelFormat = nullptr, *lblQuality = nullptr, *lblRange = nullptr;
    TComboBox *cbPixelFormat = nullptr;
    TEdit *edQuality = nullptr;
    TLabel *lblScaleX, *lblScaleY;
    TEdit *edScaleX, *edScaleY;
};

class TZqQelExportPDFDlg : public TZqQelExportDocumentDlg
{
public:
    explicit TZqQelExportPDFDlg(TComponent *owner = nullptr);
    void FormCreate() override;
    void LoadCaptions() override;
    void FormShow() override;
    void btnOKClick() override;
    // The compression group is enabled exactly while the check box is checked.
    void chkCompressDocumentClick();
    TTabSheet *tsCompression;
    TGroupBox *gbPDFOptions, *gbUseCompression;
    TCheckBox *chkCompressDocument;
    TLabel *lblCompressionLevel, *lblFontEncoding;
    TComboBox *cbCompressionLevel, *cbEncoding;
    std::vector<int> CompressionValues, FontEncodingValues;
};

// The HTML writer's dialog: file locations and optimisation, files and the page navigator.
// Showing it and every click on the check boxes apply the enabling rules (ApplyRules). The
// colour swatches and font buttons open the dialog service's colour and font dialogs; the
// service has no folder chooser, so the picture folder is typed.
class TZqQelExportHTMLDlg : public TZqQelExportDocumentDlg
{
public:
    explicit TZqQelExportHTMLDlg(TComponent *owner = nullptr);
    void FormCreate() override;
    void LoadCaptions() override;
    void FormShow() override;
    void btnOKClick() override;
    void ApplyRules();
    TZqQelExportHTML &Writer() const;

    TTabSheet *tsFileLocations, *tsFileNavigator;
    TLabel *lblImageDirectory, *lblDefaultFont;
    TEdit *edImageDirectory;
    TButton *btnImages, *btnSetDefaultFont;
    TPanel *pnlDefaultFont;
    TCheckBox *chkOptimizeforIE, *chkPageEndLines, *chkOutputStylesToCSSFile,
        *chkOutputScriptsToJSFile;
    TGroupBox *gbExtCSSFile, *gbOuputJSFile;
    TEdit *edCSSFile, *edJSFileName;
    TButton *btnCSSFileName, *btnJSFileName;
    TCheckBox *chkSeparateFilePerPage, *chkShowNavigator;
    TGroupBox *gbShowNavigator;
    TLabel *lblNavigatorBackgroundColor, *lblHoverForeColor, *lblHoverBackColor;
    TPanel *shpNavigatorBackgroundColor, *shpHoverForeColor, *shpHoverBackColor;
    TLabel *lblNavigatorType, *lblNavigatorOrientation, *lblNavigatorPosition;
    TComboBox *cbNavigatorType, *cbNavigatorOrientation, *cbNavigatorPosition;
    TRadioButton *rbtnUseTextLinks, *rbtnUseGraphicLinks;
    TPageControl *pcShowNavigator; // its page follows the radio buttons
    TTabSheet *tsTextLinks, *tsGraphicLinks;
    TEdit *edFirst, *edPrevious, *edNext, *edLast;
    TButton *btnSetFont;
    TEdit *edUseGraphicLinksFirst, *edUseGraphicLinksPrevious, *edUseGraphicLinksNext,
        *edUseGraphicLinksLast;
    std::vector<TButton *> btnPictures; // the "..." of the four picture edits, in that order
    TFont PanelFont, LinkFont;          // written back on OK
    std::vector<int> NavigatorTypeValues, OrientationValues, PositionValues;

private:
    static void FitToText(TControl *control);
    void ShowLinkPage();
    void ShowLinkFont();
    void ChooseFile(TEdit *edit, int filterId, const char *extension);
    void ChoosePicture(TEdit *edit);
};

// The progress window the export host's factory makes.
std::unique_ptr<TZqProgressWindow> MakeProgressWindow();

// The dialog of a writer (null when it has none here), built and bound to the writer.
std::unique_ptr<TZqQelExportMainDlg> MakeExportDialog(TZqQelExportFilter &filter);

} // namespace qel
