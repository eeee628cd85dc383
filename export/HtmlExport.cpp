/*
 * Writes a report as HTML. BeginDoc fixes the position prefix, whether side files are allowed, the
 * paths of the style sheet, script and pictures, and the page file names, then measures the
 * navigator. Each page gathers its output in PageBuffer, and EndPage sends it to the page's own
 * file, to a spool whose head is written after the last page, or straight to the output file. With
 * OptimizeForIE, font and border styles become numbered classes S0, S1 and so on, which the inline
 * head or the style sheet written in EndDoc lists. All per-export state lives in FRun, which
 * ResetExportState clears.
 */
#include "export/HtmlExport.h"

#include "export/ExportBitmaps.h"
#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "export/HtmlText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StringTable.h"
#include "report/format/QelStream.h"

#include <algorithm>
#include <cstdlib>

namespace qel
{

namespace
{

constexpr int sZqHtmlDisplayName = 65229;
constexpr int sZqHtmlExtension = 65230;
constexpr int sZqHtmlExtension2 = 65231;
constexpr int sZqImageExtBmp = 65212;
constexpr int sZqImageExtJpg = 65209;

constexpr const char *SpanRule = "SPAN {position: absolute; visibility: hidden}";
constexpr const char *StreamBaseName = "Dummy";
// This is the upper bound on Dummy, Dummy1, and so on, that ChooseStreamName tries before it gives
// up.
constexpr int MaxStreamNames = 100000;

// Refusal of pictures in stream output that has no folder for its side files.
constexpr const char *sZqPicturesLeftOut =
    "Pictures are left out of this HTML: stream output was given no folder for its side files.";

// A path from a setting, where "\\" separates folders as "/" does: only a "\\" that is a
// character of its own, not the trail byte of a double-byte character.
AnsiString SettingPath(const AnsiString &s)
{
    // The setting is trimmed first, then each backslash becomes '/': " img\sub " becomes
    // "img/sub".
    return ReplaceText(Trim(s), "\\", "/");
}

// Where the BODY rule puts the background picture.
const char *BackgroundPosition(TZqBackgroundDisplayType type)
{
    // dtTile, dtCenter and any unlisted value centre the picture; tiling comes from the repeat
    // part of the BODY rule, not from this position.
    switch (type) {
    case dtTopLeft:
        return "top left";
    case dtTopCenter:
        return "top center";
    case dtTopRight:
        return "top right";
    case dtCenterLeft:
        return "center left";
    case dtCenterRight:
        return "center right";
    case dtBottomLeft:
        return "bottom left";
    case dtBottomCenter:
        return "bottom center";
    case dtBottomRight:
        return "bottom right";
    case dtTile:
    case dtCenter:
    default:
        return "center";
    }
}

} // namespace

TZqQelExportHTML::TZqQelExportHTML(TComponent *owner) : TZqQelExportDocument(owner)
{
    DisplayName = LoadStr(sZqHtmlDisplayName);
    // Both extensions come from the string table and form a filter pattern "*.a;*.b".
    FileExtension = "*." + LoadStr(sZqHtmlExtension) + ";*." + LoadStr(sZqHtmlExtension2);
    Author = "Dunvex";
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    // The default font goes through SetDefaultFont, so FDefaultFontAttrib matches it.
    SetDefaultFont(font);
}

TZqQelExportHTML::~TZqQelExportHTML() = default;

void TZqQelExportHTML::SetDefaultFont(const TFont &font)
{
    FDefaultFont.Assign(font);
    TZqFontAttrib &a = FDefaultFontAttrib;
    a.Charset = font.Charset();
    a.Name = font.Name();
    a.Pitch = font.Pitch();
    // Size is stored without sign and Angle as 0, so class comparisons in FontStyleClass match
    // fonts of either size sign.
    a.Size = std::abs(font.Size());
    a.Height = font.Height();
    a.Color = font.Color();
    a.Style = font.Style();
    a.Angle = 0;
}

void TZqQelExportHTML::SetNavigator(const TZqHTMLNavigator *navigator)
{
    // A null navigator leaves the current settings.
    if (navigator)
        FNavigator.Assign(*navigator);
}

int TZqQelExportHTML::ExecuteSetupDialog()
{
    // Pending messages are processed before the setup dialog runs.
    ProcessExportMessages();
    return RunSetupDialog(*this);
}

//----- file names

bool TZqQelExportHTML::FloatingNavigator() const
{
    // A floating navigator needs the fixed-to-screen type, the navigator in use, and a page count
    // other than 1.
    return FNavigator.NavigatorType == ntFixedToScreen && UsesNavigator() && PagesToExport() != 1;
}

bool TZqQelExportHTML::HeadAfterLastPage() const
{
    // One document with an inline STYLE block: the block must hold the classes of every page.
    return !PerPageFiles() && OptimizeForIE && !UsesCssFile();
}

void TZqQelExportHTML::ResolveCSSFileName()
{
    // Both names are cleared first, so an export without a style sheet keeps none from a previous
    // one.
    FRun.CSSHref.clear();
    FRun.CSSPath.clear();
    if (!OptimizeForIE || !OutputStylesToCSSFile)
        return;
    AnsiString name = SettingPath(CSSFileName);
    // With an empty setting, the output file's name part is used: "/out/report.htm" gives
    // "report.css".
    if (name.empty())
        name = ExtractFileName(OutputFileName);
    FRun.CSSHref = ChangeFileExt(name, ".css");
    // The href stays relative to the page, while the path is resolved against the output folder,
    // whose subfolder is created: "css/site" with "/out/r.htm" gives href "css/site.css" and path
    // "/out/css/site.css".
    FRun.CSSPath = ResolveFolder(FRun.CSSHref, ExtractFilePath(OutputFileName)) +
                   ExtractFileName(FRun.CSSHref);
}

void TZqQelExportHTML::ResolveJavaScriptFileName()
{
    FRun.ScriptSrc.clear();
    FRun.ScriptPath.clear();
    if (!OutputScriptsToJavaScriptFile)
        return;
    AnsiString name = SettingPath(JavaScriptFileName);
    if (name.empty())
        name = ExtractFileName(OutputFileName);
    FRun.ScriptSrc = ChangeFileExt(name, ".js");
    FRun.ScriptPath = ResolveFolder(FRun.ScriptSrc, ExtractFilePath(OutputFileName)) +
                      ExtractFileName(FRun.ScriptSrc);
}

void TZqQelExportHTML::ResolveImageFolder()
{
    AnsiString folder = SettingPath(ImageFolder);
    // The trailing '/' makes ResolveFolder take the whole setting as the folder rather than its
    // parent; an empty setting gives the output folder itself.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    FRun.ImageFileFolder = ResolveFolder(folder, ExtractFilePath(OutputFileName));
    FRun.ImageURLFolder = HtmlUrlPath(folder);
}

void TZqQelExportHTML::ResolveFileNames()
{
    ResolveCSSFileName();
    ResolveJavaScriptFileName();
    ResolveImageFolder();
}

void TZqQelExportHTML::ChooseStreamName()
{
    // The side files of stream output take their names from "Dummy.htm" in the caller's
    // folder; a name whose side files are there already gives way to Dummy1.htm, Dummy2.htm...
    const AnsiString folder = IncludeTrailingPathDelimiter(SettingPath(SideFileFolder));
    const AnsiString ext =
        LoadStr(ExportImageFormat() == ifBMP ? sZqImageExtBmp : sZqImageExtJpg); // as saved
    // A style sheet or script that the settings name is the same file for every output name:
    // it is written again, and no reason to take another name.
    const bool ownCss = Trim(CSSFileName).empty(), ownScript = Trim(JavaScriptFileName).empty();
    // Each turn sets OutputFileName and resolves all side paths from it. A name is taken when its
    // first picture, or its own style sheet or script, already exists. n = 0 gives "Dummy.htm" and
    // n = 3 gives "Dummy3.htm".
    for (int n = 0; n < MaxStreamNames; ++n) {
        OutputFileName =
            folder + StreamBaseName + (n == 0 ? AnsiString() : std::to_string(n)) + ".htm";
        ResolveFileNames();
        const bool taken =
            FileExists(FRun.ImageFileFolder + MakeImageFileName(OutputFileName, ext, 1)) ||
            (ownCss && UsesCssFile() && FileExists(FRun.CSSPath)) ||
            (ownScript && UsesScriptFile() && FileExists(FRun.ScriptPath));
        if (!taken)
            return;
    }
    // All MaxStreamNames names are taken, so the export fails.
    throw EFCreateError("No free name for the side files in " + folder);
}

void TZqQelExportHTML::MakePageFileNames()
{
    // A single file, or a single page, needs no page names.
    if (!PerPageFiles() || PagesToExport() == 1)
        return;
    // Entries from this index on name page files not yet written; WritePageFile moves the index
    // past each page it makes, and CancelDoc forgets the rest.
    FRun.FirstUnmadePage = GeneratedFiles().size();
    // The output name's extension when the writer lists it, else the writer's first one.
    const AnsiString ext = ListedExtension(OutputFileName);
    // Page 1 keeps the output name; pages from 2 on sit in the same folder with their number: with
    // ext "htm", page 2 of "/out/report.htm" is "/out/report0002.htm".
    for (int k = 2; k <= PagesToExport(); ++k)
        MakeReportFileName(
            ExtractFilePath(OutputFileName) + MakePageFileName(OutputFileName, ext, k), k);
}

void TZqQelExportHTML::MeasureNavigator()
{
    double w = 0, h = 0;
    if (FNavigator.UseTextLinks) {
        std::unique_ptr<TDeviceContext> screen;
        // Text links are measured on the writer's DC, or on a screen DC made for this call and
        // freed when it returns.
        TDeviceContext *dc = DC;
        if (!dc) {
            screen = CreateScreenDC();
            dc = screen.get();
        }
        TSize size = GetTextSize(*dc, FNavigator.LinkFont(), FNavigator.LinkTextFirst + " ");
        w = size.cx;
        h = size.cy;
    } else {
        TPicture picture;
        picture.LoadFromFile(FNavigator.LinkImgSRCFirst);
        // Image links are sized at one and a half times the first link picture.
        w = 1.5 * picture.Width();
        h = 1.5 * picture.Height();
    }
    // The navigator allows room for four links side by side or stacked: a 20 by 12 link gives 80
    // by 12 horizontally and 20 by 48 vertically.
    if (FNavigator.NavigatorOrientation == noHorizontal) {
        FRun.NavigatorWidth = 4 * w;
        FRun.NavigatorHeight = h;
    } else {
        FRun.NavigatorWidth = w;
        FRun.NavigatorHeight = 4 * h;
    }
}

//----- the export

void TZqQelExportHTML::ResetExportState()
{
    // All per-export state goes back to its defaults, including the style classes, the spool, the
    // figure run and the background URL.
    FRun = TRun{};
}

void TZqQelExportHTML::BeginDoc()
{
    TZqQelExportDocument::BeginDoc();
    // Nothing is set up when the base class has cancelled the export.
    if (Cancelled())
        return;
    // With OptimizeForIE, the head's DIV rule carries position:absolute; otherwise each element's
    // own STYLE starts with it.
    FRun.PositionPrefix = OptimizeForIE ? AnsiString() : AnsiString("position:absolute; ");
    // Side files need a folder: a file the writer creates always has one, while stream output has
    // one only when SideFileFolder is set.
    FRun.SideFiles = !CallerOwnsStream() || !Trim(SideFileFolder).empty();
    if (CallerOwnsStream()) {
        // Stream output without a folder resolves no side paths, and its pictures are refused
        // through TellPicturesLeftOut.
        if (FRun.SideFiles)
            ChooseStreamName();
    } else {
        ResolveFileNames();
    }
    // Page names and the navigator size use the names resolved above.
    MakePageFileNames();
    MeasureNavigator();
}

void TZqQelExportHTML::BeginPage()
{
    if (Cancelled())
        return;
    TZqQelExportDocument::BeginPage();
    FRun.PageBuffer.clear();
    // Each page starts with an empty buffer and a fresh figure run.
    FRun.Figures.Reset();
}

double TZqQelExportHTML::PageTopOffset() const
{
    const TZqDocumentInfo *info = DocumentInfo();
    // Pages of one document stack downwards: page k starts Round(PageHeight + 2) * (k - 1) pixels
    // down, so with a height of 1123, page 3 starts at 2250; per-page files start at 0.
    if (PerPageFiles() || !info || PagesExported() < 1)
        return 0;
    return double(RoundHalfEven(info->PageHeight + 2)) * (PagesExported() - 1);
}

AnsiString TZqQelExportHTML::PageEnd()
{
    const TZqDocumentInfo *info = DocumentInfo();
    const double pageWidth = info ? info->PageWidth : 0;
    const double pageHeight = info ? info->PageHeight : 0;
    const int k = PagesExported(), n = PagesToExport();
    AnsiString s;
    // In a single document, a rule 10 pixels narrower than the page marks each page's bottom.
    if (!PerPageFiles() && PageEndLines)
        s += "<DIV STYLE=\"" + FRun.PositionPrefix +
             "top: " + HtmlNumber(PageTopOffset() + pageHeight) +
             "px\"><HR SIZE= 2 WIDTH= " + HtmlNumber(pageWidth - 10) + " NOSHADE></DIV>" +
             ZqLineBreak;
    // The navigator is shown only when there is more than one page.
    if (UsesNavigator() && n > 1)
        s += BuildNavigatorElement(
            FNavigator, BuildNavigatorLinks(FNavigator, GeneratedFiles(), k, n),
            FRun.PositionPrefix, pageWidth, pageHeight, FRun.NavigatorWidth, FRun.NavigatorHeight);
    // BODY and HTML close at the end of every per-page file, and after the last page of a single
    // document.
    if (PerPageFiles() || k >= n)
        s += AnsiString("</BODY>") + ZqLineBreak + "</HTML>" + ZqLineBreak;
    return s;
}

void TZqQelExportHTML::WritePageFile(const AnsiString &head)
{
    const int k = PagesExported();
    AnsiString page;
    page.reserve(head.size() + FRun.PageBuffer.size() + 512);
    page += head;
    page += FRun.PageBuffer;
    page += PageEnd();
    // The first page goes to the writer's own output, which is then closed; later pages go into
    // the files named for them by MakePageFileNames.
    if (k <= 1) {
        WriteString(page);
        CloseOutputFile();
        return;
    }
    const std::vector<AnsiString> &files = GeneratedFiles();
    // No name was made for page k, so the export fails.
    if (size_t(k) > files.size())
        throw EFCreateError("No file name for page " + std::to_string(k));
    std::unique_ptr<TStream> file;
    try {
        // A page file that can't be created cancels the export and reports the error; the page is
        // dropped.
        file = CreateExportFile(files[size_t(k - 1)]);
    } catch (const EStreamError &e) {
        CancelDoc();
        DoError(CannotCreateMessage(sZqCannotCreateFile, e));
        return;
    }
    // Index k - 1 now names a file that exists, so CancelDoc no longer forgets it.
    FRun.FirstUnmadePage = size_t(k);
    file->WriteBuffer(page.data(), int64_t(page.size()));
}

void TZqQelExportHTML::WriteSpooled(const AnsiString &text)
{
    // The spool is created with the first page that is written to it.
    if (!FRun.Spool)
        FRun.Spool = std::make_unique<TQelStream>();
    FRun.Spool->WriteBuffer(text.data(), int64_t(text.size()));
}

void TZqQelExportHTML::FinishSpool()
{
    // The head is built only now, after every page has added its classes, and it comes before the
    // spooled pages, which are copied in 64 KiB chunks.
    WriteString(HTMLHeader());
    if (!FRun.Spool)
        return;
    FRun.Spool->SetPosition(0);
    AnsiString chunk(size_t(1) << 16, '\0');
    for (;;) {
        const int64_t got = FRun.Spool->Read(chunk.data(), int64_t(chunk.size()));
        if (got <= 0)
            break;
        WriteString(ByteView(chunk.data(), size_t(got)));
    }
    FRun.Spool.reset();
}

void TZqQelExportHTML::EndPage()
{
    if (Cancelled())
        return;
    // Pending text, then a pending figure picture, are written before the page is closed;
    // Cancelled is checked after each, so a cancel during one stops the rest.
    if (PendingText)
        FlushText();
    if (!Cancelled() && FRun.Figures.PicturePending())
        WriteRunPicture();
    if (Cancelled())
        return;
    const int k = PagesExported();
    // The page is the last when PagesExported reaches PagesToExport.
    const bool last = k >= PagesToExport();
    if (PerPageFiles()) {
        WritePageFile(HTMLHeader());
        if (Cancelled())
            return;
    } else if (HeadAfterLastPage()) {
        FRun.PageBuffer += PageEnd();
        WriteSpooled(FRun.PageBuffer);
        if (last)
            FinishSpool();
    } else {
        // The head is written once, before page 1.
        if (k == 1)
            WriteString(HTMLHeader());
        FRun.PageBuffer += PageEnd();
        WriteString(FRun.PageBuffer);
    }
    FRun.PageBuffer.clear();
    TZqQelExportDocument::EndPage();
    // Per-page output is closed in WritePageFile; a single document is closed after its last page.
    if (last && !PerPageFiles())
        CloseOutputFile();
}

//----- the head and the styles

AnsiString TZqQelExportHTML::HTMLHeader()
{
    const int codePage = AnsiCodePage();
    const bool floating = FloatingNavigator();
    AnsiString s;
    s += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 transitional//EN\">";
    s += ZqLineBreak;
    s += "<HTML> <HEAD>";
    s += ZqLineBreak;
    // First in the head, so that browsers find it in their first look at the bytes.
    const AnsiString encoding = HtmlEncodingForCodePage(codePage);
    // A code page with no HTML encoding name leaves this META out.
    if (!encoding.empty())
        s += "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" + encoding + "\">" +
             ZqLineBreak;
    s += "<TITLE>" + HtmlEscape(Title) + "</TITLE>" + ZqLineBreak;
    s += "<META HTTP-EQUIV=\"Content-Style-Type\" CONTENT=\"text/css\" CHARSET=\"" +
         CharsetNameForCodePage(codePage) + "\">" + ZqLineBreak;
    s += "<META NAME=\"Subject\" CONTENT=\"" + HtmlEscape(Subject) + "\">" + ZqLineBreak;
    s += "<META NAME=\"Keywords\" CONTENT=\"" + HtmlEscape(Keywords) + "\">" + ZqLineBreak;
    s += "<META NAME=\"Author\" CONTENT=\"" + HtmlEscape(Author) + "\">" + ZqLineBreak;
    s += "<META NAME=\"Creator\" CONTENT=\"" + HtmlEscape(Creator) + "\">" + ZqLineBreak;
    s += "<META NAME=\"Producer\" CONTENT=\"Torvanik QelReporter Export Filters V1.0 for Qel "
         "Reporter\">";
    s += ZqLineBreak;
    if (UsesCssFile()) {
        s += "<LINK rel=\"stylesheet\" href=\"" + HtmlUrlPath(FRun.CSSHref) +
             "\" type=\"text/css\">" + ZqLineBreak;
    } else {
        s += "<STYLE>";
        s += ZqLineBreak;
        s += "<!--";
        s += ZqLineBreak;
        if (UsesNavigator())
            s += BuildNavigatorLinkStyles(FNavigator) + ZqLineBreak;
        s += BuildBodyBackgroundStyle();
        // Class rules exist only with OptimizeForIE, and BuildStyleClasses lists just the classes
        // seen so far, which is why a single inline head waits for the last page.
        if (OptimizeForIE)
            s += ZqLineBreak +
                 ("DIV {position:absolute; font:" + BuildFontStyle(FDefaultFontAttrib) +
                  "; white-space: nowrap}") +
                 BuildStyleClasses();
        s += SpanRule;
        s += ZqLineBreak;
        s += "-->";
        s += ZqLineBreak;
        s += "</STYLE>";
        s += ZqLineBreak;
    }
    if (floating) {
        s += "<SCRIPT LANGUAGE=\"JavaScript\"";
        if (UsesScriptFile())
            s += " src=\"" + HtmlUrlPath(FRun.ScriptSrc) + "\">";
        else
            s += AnsiString(">") + ZqLineBreak + "<!--" + ZqLineBreak +
                 BuildNavigatorScript(FNavigator, FRun.NavigatorWidth, FRun.NavigatorHeight) +
                 ZqLineBreak + "-->";
        s += ZqLineBreak;
        s += "</SCRIPT>";
        s += ZqLineBreak;
    }
    s += "</HEAD>";
    s += ZqLineBreak;
    s += "<BODY BGCOLOR = \"#FFFFFF\"";
    // A floating navigator is started when the body loads.
    if (floating)
        s += " onLoad=\"initNavigator()\"";
    s += ">";
    s += ZqLineBreak;
    return s;
}

AnsiString TZqQelExportHTML::BuildFontStyle(const TZqFontAttrib &font)
{
    AnsiString s;
    // Italic comes before bold, and then one blank: bold italic Arial 10 gives "italic bold 10pt "
    // followed by the family.
    if (font.Style.Contains(fsItalic))
        s += " italic";
    if (font.Style.Contains(fsBold))
        s += " bold";
    if (!s.empty())
        s += ' ';
    // The family name is computed once per font name and kept in FCssFontNames, which
    // ResetExportState does not clear.
    auto cached = FCssFontNames.find(font.Name);
    if (cached == FCssFontNames.end())
        cached = FCssFontNames.emplace(font.Name, CssFontFamily(font.Name)).first;
    s += HtmlNumber(std::abs(font.Size)) + "pt " + cached->second;
    const bool underline = font.Style.Contains(fsUnderline);
    const bool strikeOut = font.Style.Contains(fsStrikeOut);
    if (underline || strikeOut) {
        s += "; text-decoration:";
        if (underline)
            s += " underline";
        if (strikeOut)
            s += " line-through";
    }
    // Trim drops the leading blank that " italic" or " bold" leaves.
    return Trim(s) + "; color: #" + ColorToHtmlHex(font.Color);
}

int TZqQelExportHTML::StyleIndex(const AnsiString &style)
{
    // Equal style text gets the same index; new styles are numbered in the order first seen, so
    // the first is S0.
    auto found = FRun.StyleIndex.find(style);
    if (found != FRun.StyleIndex.end())
        return found->second;
    const int index = int(FRun.StyleList.size());
    FRun.StyleList.push_back(style);
    FRun.StyleIndex.emplace(style, index);
    return index;
}

AnsiString TZqQelExportHTML::FontStyleClass(const TZqFontAttrib &font)
{
    // Without OptimizeForIE, the font goes into the element's STYLE attribute directly.
    if (!OptimizeForIE)
        return "; font: " + BuildFontStyle(font);
    // Only size, name, style and colour are compared; charset, pitch and height do not count.
    auto same = [](const TZqFontAttrib &a, const TZqFontAttrib &b) {
        return a.Size == b.Size && a.Name == b.Name && a.Style == b.Style && a.Color == b.Color;
    };
    // The default font needs no class, since the DIV rule already gives it.
    if (same(font, FDefaultFontAttrib))
        return AnsiString();
    // The last font's class is reused without building its style text again, which suits
    // consecutive runs in one font.
    if (!FRun.LastFontValid || !same(font, FRun.LastFont)) {
        // The returned text closes the STYLE attribute's quote and opens CLASS, which the caller's
        // closing quote ends: "\" CLASS=\"S3".
        FRun.LastFontClass =
            "\" CLASS=\"S" + HtmlNumber(StyleIndex("font: " + BuildFontStyle(font)));
        FRun.LastFont = font;
        FRun.LastFontValid = true;
    }
    return FRun.LastFontClass;
}

AnsiString TZqQelExportHTML::BorderStyleClass(int width, TColor color)
{
    const AnsiString style = "border: " + HtmlNumber(width) + "px solid #" + ColorToHtmlHex(color);
    if (!OptimizeForIE)
        return "; " + style;
    return "\" CLASS=\"S" + HtmlNumber(StyleIndex(style));
}

AnsiString TZqQelExportHTML::BuildStyleClasses() const
{
    AnsiString s;
    for (size_t n = 0; n < FRun.StyleList.size(); ++n)
        s += ZqLineBreak + (".S" + HtmlNumber(double(n)) + " {" + FRun.StyleList[n] + "}");
    return s;
}

AnsiString TZqQelExportHTML::BuildBodyBackgroundStyle()
{
    // The pointer doubles as a done flag; the URL stays empty when there is no picture or side
    // files are not allowed.
    if (!FRun.BackgroundUrl) {
        // The background picture is saved once per export, whatever number of heads name it.
        FRun.BackgroundUrl = std::make_unique<AnsiString>();
        TGraphic *graphic = BackgroundImage().Graphic();
        if (graphic && !graphic->Empty()) {
            if (!FRun.SideFiles) {
                TellPicturesLeftOut();
            } else {
                // The bitmap is at least 1 by 1 and transparent, and the graphic is drawn at its
                // corner.
                TBitmap bitmap(std::max(1, graphic->Width()), std::max(1, graphic->Height()));
                bitmap.SetTransparent(true);
                bitmap.Canvas().Draw(0, 0, *graphic);
                AnsiString saved;
                // saved receives the name actually written; the base name is the output name
                // without extension plus "BgImage", in the image folder.
                qel::SaveImageFile(bitmap, ExportImageFormat(), JPEGQuality,
                                   FRun.ImageFileFolder +
                                       ChangeFileExt(ExtractFileName(OutputFileName), "") +
                                       "BgImage",
                                   saved, ExportFileCreator());
                *FRun.BackgroundUrl =
                    "url(" + FRun.ImageURLFolder + HtmlUrlPath(ExtractFileName(saved)) + ") ";
            }
        }
    }
    // Only dtTile repeats the picture.
    const char *repeat = BackgroundImageDisplayType == dtTile ? "repeat" : "no-repeat";
    return "BODY {background: " + *FRun.BackgroundUrl + "#" + ColorToHtmlHex(BackgroundColor) +
           " " + repeat + " " + BackgroundPosition(BackgroundImageDisplayType) + " fixed}";
}

void TZqQelExportHTML::TellPicturesLeftOut()
{
    // The message is given once per export.
    if (FRun.PicturesLeftOutTold)
        return;
    FRun.PicturesLeftOutTold = true;
    DoError(sZqPicturesLeftOut);
}

//----- the end of the export

TZqFileCreator TZqQelExportHTML::ExportFileCreator()
{
    // The creator holds this writer, so it is valid only while the writer lives.
    return [this](const AnsiString &fileName) { return CreateExportFile(fileName); };
}

void TZqQelExportHTML::WriteSideFile(const AnsiString &path, const AnsiString &text, int errorId)
{
    // A failure becomes EWriteError and propagates, unlike a page file, which cancels the export
    // instead.
    try {
        std::unique_ptr<TStream> file = CreateExportFile(path);
        file->WriteBuffer(text.data(), int64_t(text.size()));
    } catch (const EStreamError &e) {
        // Pages without their style sheet or script show next to nothing: the export fails.
        throw EWriteError(CannotCreateMessage(errorId, e));
    }
}

void TZqQelExportHTML::EndDoc()
{
    if (!Cancelled()) {
        // The style sheet is written at the end, once every class is known, with the same rules as
        // the inline head plus text-align: left.
        if (UsesCssFile()) {
            AnsiString css;
            if (UsesNavigator())
                css += BuildNavigatorLinkStyles(FNavigator);
            css += ZqLineBreak + BuildBodyBackgroundStyle();
            css += ZqLineBreak +
                   ("DIV {position:absolute; font: " + BuildFontStyle(FDefaultFontAttrib) +
                    "; text-align: left; white-space: nowrap}");
            css += BuildStyleClasses();
            css += ZqLineBreak;
            css += SpanRule;
            WriteSideFile(FRun.CSSPath, css, sZqCannotCreateCss);
        }
        if (UsesScriptFile())
            WriteSideFile(
                FRun.ScriptPath,
                BuildNavigatorScript(FNavigator, FRun.NavigatorWidth, FRun.NavigatorHeight),
                sZqCannotCreateScript);
    }
    // The spool is freed whether or not the export was cancelled.
    FRun.Spool.reset();
    TZqQelExportDocument::EndDoc();
}

void TZqQelExportHTML::PrepareEMail()
{
    TZqQelExportDocument::PrepareEMail();
    TZqEMailInfo *info = EMailInfoForUpdate();
    // Without e-mail info, nothing is attached.
    if (!info)
        return;
    // Attachments are the saved pictures, then the style sheet and the script when they are used.
    for (const AnsiString &name : FRun.ImageFiles)
        info->Attachments.push_back(name);
    if (UsesCssFile())
        info->Attachments.push_back(FRun.CSSPath);
    if (UsesScriptFile())
        info->Attachments.push_back(FRun.ScriptPath);
}

void TZqQelExportHTML::CancelDoc()
{
    // A finished export is left as it is.
    if (Finished())
        return;
    // Page files named at the start but not made yet were never ours to delete.
    for (size_t i = FRun.FirstUnmadePage; i < GeneratedFiles().size(); ++i)
        ForgetGeneratedFile(i);
    TZqQelExportDocument::CancelDoc(); // removes the pictures, style sheet and script written
    FRun.Spool.reset();
}

} // namespace qel
