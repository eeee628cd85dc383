// TZqQelExportHTML: the HTML writer.
//
// Every object of a page becomes an absolutely positioned DIV at the page's screen-pixel
// coordinates: text runs hold their text in a CSS font, rectangles and straight lines are empty
// DIVs with a background colour and borders, and everything else (pictures, bar codes, check
// marks, rich text, rotated text, ellipses, arcs, polygons, diagonal lines, hatched and shaded
// areas) is rasterised, saved as a picture file beside the page and shown by an IMG element.
// Hatched figures are drawn as the page's image draws them, and cost what the page shows when
// many are drawn one after another (FigureRun.h): the rest of a run past a budget of pixels is
// one picture, in the run's place.
// Styles go inline into each DIV or into numbered classes ("S0", "S1", ...) kept in a style
// sheet file or an inline STYLE block. Output is one file per page (report.htm,
// report0002.htm, ...) linked by a page navigator (HtmlNavigator.h), or one file with the pages
// stacked downwards; stream output (a caller's stream) is always one document.
//
// Everything a report or a setting puts into the page (texts, title, subject, keywords, author,
// font names, file names in links) is escaped, so a report cannot add markup or script. The
// head declares the ANSI code page's encoding where browsers read it.
//
// Order: as the driver's (ExportToFile/ExportToStream -> BeginDoc -> pages -> EndDoc). The
// writer owns its page buffer, style list, navigator and default font; the output file belongs
// to the driver, the page files to the writer. Side files of stream output (pictures, style
// sheet, script) go into SideFileFolder; without one the styles and script are written inline
// and pictures are left out, which DoError reports once per export.
#pragma once

#include "export/ExportDocument.h"
#include "export/FigureRun.h"
#include "export/HtmlNavigator.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qel
{

class TQelStream;

using TMakeImageFileNameEvent = std::function<void(TQelExportFilter &filter, AnsiString &fileName,
                                                   AnsiString &altText, int pageNo)>;

class TZqPictureGrid;

class TZqQelExportHTML : public TZqQelExportDocument
{
public:
    explicit TZqQelExportHTML(TComponent *owner = nullptr);
    ~TZqQelExportHTML() override;

    //----- published properties (besides the document's and the driver's)
    AnsiString CSSFileName;        // empty: the output name with ".css"
    AnsiString ImageFolder;        // relative to the output folder, or absolute; empty: it
    AnsiString JavaScriptFileName; // empty: the output name with ".js"
    bool OptimizeForIE = true;     // style classes instead of inline styles
    bool OutputScriptsToJavaScriptFile = true;
    bool OutputStylesToCSSFile = true;
    bool PageEndLines = true;
    bool SeparateFilePerPage = true;
    bool ShowNavigator = true;
    // Where stream output puts its pictures, style sheet and script ("Dummy.htm" names there);
    // empty: none are written.
    AnsiString SideFileFolder;
    TMakeImageFileNameEvent OnMakeImageFileName;

    const TFont &DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(const TFont &font);
    const TZqFontAttrib &DefaultFontAttrib() const { return FDefaultFontAttrib; }
    const TZqHTMLNavigator &Navigator() const { return FNavigator; }
    TZqHTMLNavigator &Navigator() { return FNavigator; }
    void SetNavigator(const TZqHTMLNavigator *navigator);

    //----- operations the writer replaces
    void BeginDoc() override;
    void EndDoc() override;
    void BeginPage() override;
    void EndPage() override;
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void DrawGraphic(int x, int y, TGraphic &graphic) override;
    void StretchDraw(const TRect &rect, TGraphic &graphic) override;
    void DrawBitmap(int x, int y, TStream &stream) override;
    void StretchDrawBitmap(const TRect &rect, TStream &stream) override;
    void ShadeRect(const TRect &rect, uint8_t shade) override;
    void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                      uint8_t flag) override;
    void DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth) override;
    void BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;
    void BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;
    int ExecuteSetupDialog() override;
    void PrepareEMail() override;
    void CancelDoc() override;
    void EncodeText(ByteView text, AnsiString &result) override;
    void ResetExportState() override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void FlushText() override;
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Polygon(std::span<const TPoint> points) override;
    void Polyline(std::span<const TPoint> points) override;

    //----- the export's files (for hosts and tests)
    const std::vector<AnsiString> &ImageFiles() const { return FRun.ImageFiles; }
    const AnsiString &CSSHref() const { return FRun.CSSHref; }
    const AnsiString &CSSPath() const { return FRun.CSSPath; }
    const AnsiString &ScriptSrc() const { return FRun.ScriptSrc; }
    const AnsiString &ScriptPath() const { return FRun.ScriptPath; }
    const AnsiString &ImageURLFolder() const { return FRun.ImageURLFolder; }
    const AnsiString &ImageFileFolder() const { return FRun.ImageFileFolder; }
    double NavigatorWidth() const { return FRun.NavigatorWidth; }
    double NavigatorHeight() const { return FRun.NavigatorHeight; }
    const std::vector<AnsiString> &StyleList() const { return FRun.StyleList; }

    //----- pieces of the page (public for the tests)
    AnsiString BuildFontStyle(const TZqFontAttrib &font);
    AnsiString FontStyleClass(const TZqFontAttrib &font);
    // The border of a pen of this width and colour, inline or as a class reference.
    AnsiString BorderStyleClass(int width, TColor color);
    AnsiString BuildStyleClasses() const;
    AnsiString BuildBodyBackgroundStyle();
    double PageTopOffset() const;

private:
    //----- files
    bool PerPageFiles() const { return SeparateFilePerPage && !CallerOwnsStream(); }
    bool UsesCssFile() const { return OptimizeForIE && OutputStylesToCSSFile && FRun.SideFiles; }
    bool UsesNavigator() const { return PerPageFiles() && ShowNavigator; }
    bool FloatingNavigator() const;
    bool UsesScriptFile() const
    {
        return FloatingNavigator() && OutputScriptsToJavaScriptFile && FRun.SideFiles;
    }
    bool HeadAfterLastPage() const;
    void ResolveCSSFileName();
    void ResolveJavaScriptFileName();
    void ResolveImageFolder();
    void ResolveFileNames();
    void ChooseStreamName();
    void MakePageFileNames();
    void MeasureNavigator();
    // Writes a style sheet or script; one that can't be written fails the export (errorId
    // heads the message).
    void WriteSideFile(const AnsiString &path, const AnsiString &text, int errorId);
    // Makes the export's pictures through the driver, under temporary names.
    TZqFileCreator ExportFileCreator();

    //----- pages
    AnsiString HTMLHeader();
    AnsiString PageEnd();
    void WriteToPage(ByteView text) { FRun.PageBuffer += text; }
    void WritePageFile(const AnsiString &head);
    void WriteSpooled(const AnsiString &text);
    void FinishSpool();

    //----- page objects
    void WriteTextDiv(TZqTextDetails &run);
    // "; word-spacing: -Npx" for a justified line a browser would draw wider than width.
    AnsiString JustifiedWordSpacing(const TZqTextDetails &run, double width);
    void WriteRectDiv(double left, double top, double width, double height);
    void AppendDivBox(double left, double top, double width, double height);
    bool SaveImageFile(TGraphic &graphic, AnsiString &altText, double width, double height,
                       AnsiString &fileName);
    // Saves bitmap (in ImagePixelFormat) as the next picture file, named in fileName.
    void SaveBitmapFile(const TBitmap &bitmap, AnsiString &altText, AnsiString &fileName);
    // Writes what the page shows of a bitmap picture shown width by height pixels at left, top,
    // as WritePicture writes its pixels there; false when all of it shows at no fewer pixels
    // than its own (or it is refused), for WritePicture to write it as it stands.
    bool WriteShownPart(TZqPictureGrid &grid, int left, int top, int width, int height);
    void WriteImageDiv(const AnsiString &src, const AnsiString &altText, double left, double top,
                       double width, double height);
    // Flushes text, then saves the picture and writes its DIV, when the option allows it.
    void WritePicture(TGraphic &graphic, double left, double top, double width, double height);
    bool PictureAllowed(bool option);
    // The figure of the current pen and brush.
    TZqFigure CurrentFigure(TZqFigureKind kind, std::vector<TPoint> points) const;
    // Whether a figure drawn as a picture is to be written: not where the same figure (kind,
    // points, pen and brush) was just written, nothing on the page since, as its picture would lie
    // on its copy (a frame drawn a thousand times at one place is written once). The writer tells
    // FRun.Figures what it wrote.
    bool TakeFigure(const TZqFigure &figure);
    // A hatched figure as its run takes it (FigureRun.h): a picture of what the page shows of it
    // (and of the run's figures before it there), or kept for the run's picture.
    void WriteHatchedFigure(const TZqFigure &figure);
    // The run's picture, when one waits, in the run's place on the page.
    void WriteRunPicture();
    void TellPicturesLeftOut();
    int StyleIndex(const AnsiString &style);

    TFont FDefaultFont;
    TZqFontAttrib FDefaultFontAttrib;
    TZqHTMLNavigator FNavigator;
    std::unordered_map<std::string, AnsiString> FCssFontNames; // font name -> its CSS text

    // What one export keeps: made afresh as every export starts (ResetExportState), whatever
    // became of the export before, and filled in by BeginDoc; kept after the export ends, so
    // that its files can be listed, until the next one starts.
    struct TRun {
        std::vector<AnsiString> ImageFiles; // pictures written, in order
        std::vector<AnsiString> StyleList;
        std::unordered_map<std::string, int> StyleIndex;
        AnsiString PageBuffer;
        AnsiString PositionPrefix;
        AnsiString CSSHref, CSSPath, ImageURLFolder, ImageFileFolder, ScriptSrc, ScriptPath;
        double NavigatorWidth = 0, NavigatorHeight = 0;
        bool SideFiles = true; // side files may be written (not so for stream output without
                               // SideFileFolder)
        bool PicturesLeftOutTold = false;
        // The first entry of GeneratedFiles named for a page file that is not made yet: a
        // cancel must not delete a file of that name (or a later one) that was there before.
        size_t FirstUnmadePage = size_t(-1);
        std::unique_ptr<TQelStream> Spool;         // bodies of one-file output, head last
        std::unique_ptr<AnsiString> BackgroundUrl; // "url(...) " once made in an export
        // The font of the run before and its class text: runs mostly come in one font after
        // another.
        TZqFontAttrib LastFont;
        AnsiString LastFontClass;
        bool LastFontValid = false;
        // The page's figures one after another, the page's length their mark; a budget of
        // picture pixels (about a page) for a run of hatched figures.
        TZqFigureRun Figures{uint64_t(1) << 20};
    };
    TRun FRun;
};

} // namespace qel
