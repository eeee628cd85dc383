// The page objects of the HTML writer: text runs, rectangles and straight lines as DIVs, and
// everything else as a picture file shown by an IMG element.
#include "export/ExportBitmaps.h"
#include "export/ExportUtils.h"
#include "export/HtmlExport.h"
#include "export/HtmlText.h"
#include "export/PicturePart.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/StringTable.h"
#include "report/format/QelUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qel
{

namespace
{

// String-table identifier; SaveBitmapFile loads its text with LoadStr and hands it to
// MakeImageFileName as the extension of every image file name.
constexpr int sZqImageExtBmp = 65212;

// Three characters of code 1 in front of a text: the rest goes out with its spaces as they are.
constexpr ByteView RawTextMarker("\x01\x01\x01", 3);

// Maps a pen style to the CSS border-style word that LineTo writes: psSolid and psDot get their
// own words, and every other style comes out as "dashed". LineTo never passes psClear, because it
// skips clear pens.
const char *PenStyleWord(TPenStyle style)
{
    switch (style) {
    case psSolid:
        return "solid";
    case psDot:
        return "dotted";
    default:
        return "dashed";
    }
}

// True for every brush style other than solid and clear. The shapes drawn with such a brush go
// through WriteHatchedFigure as pictures, and no DIV is written for them.
bool HatchedBrush(const TBrush &brush)
{
    return brush.Style() != bsSolid && brush.Style() != bsClear;
}

} // namespace

//----- text

void TZqQelExportHTML::EncodeText(ByteView text, AnsiString &result)
{
    // The helpers below append to result, so it is emptied first and the call replaces any earlier
    // contents.
    result.clear();
    // A text shorter than the marker yields a shorter substring and never matches. Marked text
    // loses its three bytes and keeps its spaces as plain spaces. All other text has each space
    // turned into "&nbsp;".
    if (text.substr(0, RawTextMarker.size()) == RawTextMarker)
        AppendHtmlEscaped(result, text.substr(RawTextMarker.size()));
    else
        AppendHtmlEscapedKeepSpaces(result, text);
}

void TZqQelExportHTML::FlushText()
{
    // A cancelled document returns here without clearing the runs.
    if (Cancelled())
        return;
    // Every run is a DIV at its own place, the lines of a justified paragraph too: positioned
    // text never wraps, so each line keeps the report's line and place whatever font a browser
    // draws it in.
    for (TZqTextDetails &run : TextRuns()) {
        // After a cancel part-way through, the loop stops and ClearTextRuns below drops the runs
        // that were not yet written.
        if (Cancelled())
            break;
        WriteTextDiv(run);
    }
    ClearTextRuns();
}

// A DIV's place on the page: "top: Tpx; left: Lpx; width: Wpx; height: Hpx" (no separator after).
void TZqQelExportHTML::AppendDivBox(double left, double top, double width, double height)
{
    // Only top is shifted by PageTopOffset(). Each number is rounded half-even to whole pixels by
    // AppendHtmlNumber, and the caller appends the "px" after the height.
    FRun.PageBuffer += "top: ";
    AppendHtmlNumber(FRun.PageBuffer, PageTopOffset() + top);
    FRun.PageBuffer += "px; left: ";
    AppendHtmlNumber(FRun.PageBuffer, left);
    FRun.PageBuffer += "px; width: ";
    AppendHtmlNumber(FRun.PageBuffer, width);
    FRun.PageBuffer += "px; height: ";
    AppendHtmlNumber(FRun.PageBuffer, height);
}

void TZqQelExportHTML::WriteTextDiv(TZqTextDetails &run)
{
    // Rotated text cannot be a positioned DIV, so it becomes a picture file. That needs side
    // files; without them the run is dropped and TellPicturesLeftOut reports it.
    if (run.Font.Angle != 0) {
        if (!FRun.SideFiles) {
            TellPicturesLeftOut();
            return;
        }
        // These are local copies, passed to RotatedTextBitmap and then used as the place of the
        // picture's DIV.
        double x = run.X, y = run.Y;
        std::unique_ptr<TBitmap> bitmap = RotatedTextBitmap(
            run.Text, run.Font.Angle, x, y, run.Width, run.Height, run.Flags, run.Font);
        AnsiString alt, file;
        // When the save fails, SaveImageFile has already reported the error and cancelled the
        // document, so nothing is written for the run.
        if (SaveImageFile(*bitmap, alt, bitmap->Width(), bitmap->Height(), file))
            WriteImageDiv(FRun.ImageURLFolder + HtmlUrlPath(ExtractFileName(file)), alt, x, y,
                          bitmap->Width(), bitmap->Height());
        return;
    }
    // With OptimizeForIE the default left alignment is not written, just as nowrap is not written
    // below.
    AnsiString align = OptimizeForIE ? "" : "; text-align: left";
    double width = run.Width;
    AnsiString text;
    if (run.Flags & tfJustify) {
        // The line breaks around a justified line tell where its paragraph ends and where
        // blank lines lie; its place says that already. A browser never spreads the last line
        // of a block, and each line is a block of its own: every line but its paragraph's last
        // is told to spread as a last line.
        const bool endsParagraph =
            run.Text.size() >= 2 && run.Text.compare(run.Text.size() - 2, 2, ZqLineBreak) == 0;
        StripLineBreaks(run.Text);
        AppendHtmlEscaped(text, run.Text);
        // A justified line spans the whole clip box instead of its own measured width, so that the
        // browser's justification stretches it from edge to edge.
        width = run.ClipRect.Right - run.ClipRect.Left;
        align = "; text-align: justify";
        // For example, the last line of a paragraph ends in ZqLineBreak, so it gets only
        // "text-align: justify" and stays ragged like the report's own last line.
        if (!endsParagraph)
            align += "; text-align-last: justify" + JustifiedWordSpacing(run, width);
    } else {
        if (run.Flags & tfCenter)
            align = "; text-align: center";
        else if (run.Flags & tfRight)
            align = "; text-align: right";
        // Non-justified text goes through EncodeText, where unmarked spaces become "&nbsp;".
        // Justified text above is escaped with its spaces left as plain spaces.
        EncodeText(run.Text, text);
    }
    // The DIV is written out inline rather than through AppendDivBox because a text DIV is given
    // no height.
    FRun.PageBuffer += "<DIV STYLE=\"";
    FRun.PageBuffer += FRun.PositionPrefix;
    FRun.PageBuffer += "top: ";
    AppendHtmlNumber(FRun.PageBuffer, PageTopOffset() + run.Y);
    FRun.PageBuffer += "px; left: ";
    AppendHtmlNumber(FRun.PageBuffer, run.X);
    FRun.PageBuffer += "px; width: ";
    AppendHtmlNumber(FRun.PageBuffer, width);
    FRun.PageBuffer += "px";
    FRun.PageBuffer += align;
    if (!OptimizeForIE) // with classes the DIV rule says it
        FRun.PageBuffer += "; white-space: nowrap";
    FRun.PageBuffer += FontStyleClass(run.Font);
    FRun.PageBuffer += "\">";
    FRun.PageBuffer += text;
    FRun.PageBuffer += "</DIV>";
    FRun.PageBuffer += ZqLineBreak;
}

// A browser draws a font of S points at S * 4 / 3 pixels, where the line was measured in the
// font's whole pixel height: a line that then runs wider than its box has its word spacing
// narrowed by the difference (with a pixel to spare), so that it stays inside the box and the
// browser's justification spreads it back to both edges. Empty when it fits.
AnsiString TZqQelExportHTML::JustifiedWordSpacing(const TZqTextDetails &run, double width)
{
    // With no inner blanks there is no word spacing to narrow. A zero font height or a
    // non-positive size would make the scale below divide by zero or mean nothing.
    const int blanks = CountInnerBlanks(run.Text);
    if (blanks <= 0 || run.Font.Height == 0 || run.Font.Size <= 0)
        return {};
    // A fresh font with the run's name, charset, height and style, so that the width is measured
    // at the font's whole pixel height.
    TFont font;
    font.SetName(run.Font.Name);
    font.SetCharset(run.Font.Charset);
    font.SetHeight(run.Font.Height);
    font.SetStyle(run.Font.Style);
    const double measured = GetTextSize(MeasureDevice(), font, run.Text).cx;
    // Worked example: a line measured at 200 px with height -12 and size 10 shows at 200 * 13.33 /
    // 12, about 222.2 px. In a box 220 px wide, over is 222.2 + 1 - 220 = 3.2.
    const double shown = measured * (run.Font.Size * 4.0 / 3.0) / std::abs(run.Font.Height);
    const double over = shown + 1 - width;
    if (over <= 0)
        return {};
    AnsiString spacing = "; word-spacing: -";
    // Continuing the example, with 2 blanks ceil(3.2 / 2) = 2 gives "; word-spacing: -2px".
    // Rounding up makes the narrowing at least enough to fit.
    AppendHtmlNumber(spacing, std::ceil(over / blanks));
    return spacing + "px";
}

//----- rectangles and lines

void TZqQelExportHTML::WriteRectDiv(double left, double top, double width, double height)
{
    // Tested before the signs are normalised, so a width or height of -1 does not count as thin.
    const bool thin = width == 1 || height == 1;
    // A negative extent is flipped so the box starts at the far corner. For example, left 100 with
    // width -30 becomes left 70 with width 30.
    if (width < 0) {
        width = -width;
        left -= width;
    }
    if (height < 0) {
        height = -height;
        top -= height;
    }
    FRun.PageBuffer += "<DIV STYLE=\"";
    FRun.PageBuffer += FRun.PositionPrefix;
    // The zero font size is meant to keep the empty DIV from growing beyond the given height.
    FRun.PageBuffer += "font: 0pt; ";
    AppendDivBox(left, top, width, height);
    // Closes the height that AppendDivBox leaves without a unit.
    FRun.PageBuffer += "px; ";
    const TBrush &brush = CurrentBrush();
    // A clear brush writes no background, so the rectangle is see-through.
    if (brush.Style() != bsClear) {
        FRun.PageBuffer += "background-color: #";
        FRun.PageBuffer += ColorToHtmlHex(brush.Color());
    }
    const TPen &pen = CurrentPen();
    if (pen.Style() != psClear)
        // A rectangle one pixel wide or high draws its outline one pixel thinner.
        FRun.PageBuffer += BorderStyleClass(thin ? pen.Width() - 1 : pen.Width(), pen.Color());
    FRun.PageBuffer += "\"></DIV>";
    FRun.PageBuffer += ZqLineBreak;
}

void TZqQelExportHTML::LineTo(int x, int y)
{
    // A cancelled document returns before the current point is moved.
    if (Cancelled())
        return;
    // Pending text is written first, so the page keeps the order in which text and lines were
    // drawn.
    if (PendingText)
        FlushText();
    const int x0 = CurrentX, y0 = CurrentY;
    const TPen &pen = CurrentPen();
    // A clear pen draws nothing, as on a device context; the current point moves all the same.
    if (IncludeLines && pen.Style() != psClear) {
        const int left = std::min(x, x0), top = std::min(y, y0);
        // Horizontal and vertical lines become a DIV whose single border is the line; diagonal
        // lines become a picture. A zero-length line takes the vertical branch: a box one pen wide
        // and zero high.
        if (x == x0 || y == y0) {
            int width = std::abs(x - x0), height = std::abs(y - y0);
            const char *border;
            // A horizontal line is pen-width high and draws its top border; a vertical line is
            // pen-width wide and draws its left border.
            if (width != 0) {
                height = pen.Width();
                border = "; border-top: ";
            } else {
                width = pen.Width();
                border = "; border-left: ";
            }
            FRun.PageBuffer += "<DIV STYLE=\"font: 0pt; ";
            FRun.PageBuffer += FRun.PositionPrefix;
            // The box is placed one pixel above the smaller y of the two end points.
            AppendDivBox(left, top - 1, width, height);
            FRun.PageBuffer += "px";
            FRun.PageBuffer += border;
            AppendHtmlNumber(FRun.PageBuffer, pen.Width());
            FRun.PageBuffer += "px ";
            FRun.PageBuffer += PenStyleWord(pen.Style());
            FRun.PageBuffer += " #";
            FRun.PageBuffer += ColorToHtmlHex(pen.Color());
            FRun.PageBuffer += "\"></DIV>";
            FRun.PageBuffer += ZqLineBreak;
        } else if (PictureAllowed(true)) {
            auto bitmap = LineBitmap(pen, x0, y0, x, y);
            WritePicture(*bitmap, left, top, bitmap->Width(), bitmap->Height());
        }
    }
    // The current point moves even when IncludeLines is off, the pen is clear or the picture was
    // refused.
    CurrentX = x;
    CurrentY = y;
}

void TZqQelExportHTML::Rectangle(int x1, int y1, int x2, int y2)
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    // Plain rectangles are DIVs and need no side files. Only the hatched case below depends on
    // PictureAllowed.
    if (!IncludeShapes)
        return;
    if (HatchedBrush(CurrentBrush())) {
        if (PictureAllowed(true))
            WriteHatchedFigure(CurrentFigure(fkRectangle, {Point(x1, y1), Point(x2, y2)}));
        return;
    }
    // Reversed corners give negative extents here, which WriteRectDiv normalises.
    WriteRectDiv(x1, y1, x2 - x1, y2 - y1);
}

//----- pictures

bool TZqQelExportHTML::PictureAllowed(bool option)
{
    if (Cancelled())
        return false;
    // Pending text is flushed before the option is tested, so it is written even when the picture
    // is skipped. Cancellation is checked again afterwards because writing that text can save
    // rotated-text pictures, and a failed save cancels.
    if (PendingText)
        FlushText();
    if (!option || Cancelled())
        return false;
    // Pictures need side files; without them every picture is reported through TellPicturesLeftOut
    // and refused.
    if (!FRun.SideFiles) {
        TellPicturesLeftOut();
        return false;
    }
    return true;
}

bool TZqQelExportHTML::SaveImageFile(TGraphic &graphic, AnsiString &altText, double width,
                                     double height, AnsiString &fileName)
{
    std::unique_ptr<TBitmap> bitmap;
    try {
        // With an ImageDPI of -1 the picture keeps its own pixel size and the width and height
        // arguments are not used. Sizes below 1 are raised to 1.
        if (ImageDPI == -1) {
            const int w = std::max(1, graphic.Width()), h = std::max(1, graphic.Height());
            bitmap = std::make_unique<TBitmap>();
            // When BitmapAsDrawn gives pixels, the new bitmap shares them; otherwise the graphic
            // is drawn onto a bitmap of its size.
            if (const TBitmap *pixels = BitmapAsDrawn(graphic, w, h)) {
                bitmap->SharePixelsOf(*pixels); // the picture is saved as it is
            } else {
                bitmap->SetSize(w, h);
                bitmap->Canvas().Draw(0, 0, graphic);
            }
        } else {
            // Worked example: ImageDPI 192 on a 96 ppi screen gives a scale of 2, so a 100 by 50
            // box is saved as 200 by 100 pixels.
            const double scale = double(ImageDPI) / ScreenPixelsPerInch();
            const int w = int(RoundHalfEven(width * scale));
            const int h = int(RoundHalfEven(height * scale));
            // A size that rounds below one pixel throws, and the handler below catches it like any
            // other failure.
            if (w < 1 || h < 1)
                throw EInvalidGraphic("The picture has no size at " + std::to_string(ImageDPI) +
                                      " dots per inch");
            bitmap = std::make_unique<TBitmap>(w, h);
            // Metafiles are drawn over a white fill, so the areas they leave undrawn come out
            // white.
            if (dynamic_cast<TMetafile *>(&graphic)) {
                TCanvas &canvas = bitmap->Canvas();
                canvas.Brush().SetColor(clWhite);
                canvas.Brush().SetStyle(bsSolid);
                canvas.FillRect(Rect(0, 0, w, h));
                canvas.StretchDraw(Rect(0, 0, w, h), graphic);
            } else {
                StretchGraphicToBitmap(graphic, *bitmap);
            }
        }
        bitmap->SetPixelFormat(ImagePixelFormat);
    } catch (const std::exception &e) {
        DoError(e.what());
        CancelDoc();
        return false;
    }
    // This call is outside the try block, so its exceptions reach the caller.
    SaveBitmapFile(*bitmap, altText, fileName);
    return true;
}

void TZqQelExportHTML::SaveBitmapFile(const TBitmap &bitmap, AnsiString &altText,
                                      AnsiString &fileName)
{
    // Files are numbered by the count already saved plus one, so the first image of a run is 1.
    // OnMakeImageFileName may then change the name and the alt text.
    fileName = FRun.ImageFileFolder + MakeImageFileName(OutputFileName, LoadStr(sZqImageExtBmp),
                                                        int(FRun.ImageFiles.size()) + 1);
    if (OnMakeImageFileName)
        OnMakeImageFileName(*this, fileName, altText, PagesExported());
    AnsiString saved;
    // The extension is stripped here, and the name actually saved comes back in saved.
    qel::SaveImageFile(bitmap, ExportImageFormat(), JPEGQuality, ChangeFileExt(fileName, ""),
                       saved, ExportFileCreator());
    // Recording the file raises the next number by one, and the caller gets the saved name.
    FRun.ImageFiles.push_back(saved);
    fileName = saved;
}

void TZqQelExportHTML::WriteImageDiv(const AnsiString &src, const AnsiString &altText, double left,
                                     double top, double width, double height)
{
    // src is written as given, so callers pass it already URL-escaped by HtmlUrlPath; only the alt
    // text is HTML-escaped here.
    FRun.PageBuffer += "<DIV STYLE=\"";
    FRun.PageBuffer += FRun.PositionPrefix;
    AppendDivBox(left, top, width, height);
    FRun.PageBuffer += "px;\"><IMG SRC=\"";
    FRun.PageBuffer += src;
    FRun.PageBuffer += "\" ALT=\"";
    AppendHtmlEscaped(FRun.PageBuffer, altText);
    FRun.PageBuffer += "\" Width=";
    // The Width and Height attributes are the rounded box size, so the browser scales the image
    // file to the box.
    AppendHtmlNumber(FRun.PageBuffer, width);
    FRun.PageBuffer += " Height=";
    AppendHtmlNumber(FRun.PageBuffer, height);
    FRun.PageBuffer += "></DIV>";
    FRun.PageBuffer += ZqLineBreak;
}

void TZqQelExportHTML::WritePicture(TGraphic &graphic, double left, double top, double width,
                                    double height)
{
    AnsiString alt, file;
    if (!SaveImageFile(graphic, alt, width, height, file))
        return;
    // Only the file's name, URL-escaped, follows the image URL folder.
    WriteImageDiv(FRun.ImageURLFolder + HtmlUrlPath(ExtractFileName(file)), alt, left, top, width,
                  height);
}

bool TZqQelExportHTML::WriteShownPart(TZqPictureGrid &grid, int left, int top, int width,
                                      int height)
{
    // The result tells the caller whether the graphic is handled: true when a part was written,
    // nothing is shown, or an error cancelled the document; false when the caller should fall back
    // to WritePicture.
    if (grid.Width() <= 0 || grid.Height() <= 0)
        return false;
    // Sizes that SaveImageFile would refuse return false, so that the fallback reports the error.
    if (ImageDPI != -1) {
        // The pixels of the box at ImageDPI, as SaveImageFile makes them (and refuses them).
        const double scale = double(ImageDPI) / ScreenPixelsPerInch();
        const int64_t w = RoundHalfEven(width * scale), h = RoundHalfEven(height * scale);
        if (w < 1 || h < 1 || w > INT32_MAX || h > INT32_MAX)
            return false;
        grid.StretchTo(int(w), int(h));
    }
    // Placed at whole page pixels, as the page's boxes are.
    TZqCutRule rule = ExportImageFormat() == ifBMP ? TZqCutRule{} : JpegCut;
    rule.WholePixels = true;
    const std::optional<TZqGridPart> part =
        ShownGridPart(grid.Width(), grid.Height(), left, top, width, height, PageArea(), rule);
    // When the whole picture is shown at no smaller size, the fallback saves it whole.
    if (part && part->Whole && !grid.SmallerThanSource())
        return false;
    // Nothing of the picture falls on the page area, so nothing is written and no fallback
    // follows.
    if (!part)
        return true;
    std::unique_ptr<TBitmap> bitmap;
    try {
        bitmap = grid.Pixels(part->Part);
        bitmap->SetPixelFormat(ImagePixelFormat);
    } catch (const std::exception &e) {
        DoError(e.what());
        CancelDoc();
        return true;
    }
    AnsiString alt, file;
    SaveBitmapFile(*bitmap, alt, file);
    // The DIV goes at the shown part's place and size, not at the requested box.
    WriteImageDiv(FRun.ImageURLFolder + HtmlUrlPath(ExtractFileName(file)), alt, part->Left,
                  part->Top, part->Width, part->Height);
    return true;
}

void TZqQelExportHTML::DrawGraphic(int x, int y, TGraphic &graphic)
{
    if (!PictureAllowed(IncludeImages))
        return;
    // Only the bitmaps that OpaqueBitmap returns try the cut path; all other graphics, and any
    // that WriteShownPart declines, are saved whole.
    if (const TBitmap *bitmap = OpaqueBitmap(graphic)) {
        TZqPictureGrid grid = TZqPictureGrid::OfBitmap(*bitmap);
        if (WriteShownPart(grid, x, y, graphic.Width(), graphic.Height()))
            return;
    }
    WritePicture(graphic, x, y, graphic.Width(), graphic.Height());
}

void TZqQelExportHTML::StretchDraw(const TRect &rect, TGraphic &graphic)
{
    if (!PictureAllowed(IncludeImages))
        return;
    // The box size is taken as absolute values, while the corner is rect.Left and rect.Top as
    // given.
    const int w = std::abs(rect.Right - rect.Left), h = std::abs(rect.Bottom - rect.Top);
    if (const TBitmap *bitmap = OpaqueBitmap(graphic)) {
        TZqPictureGrid grid = TZqPictureGrid::OfBitmap(*bitmap);
        if (WriteShownPart(grid, rect.Left, rect.Top, w, h))
            return;
    }
    WritePicture(graphic, rect.Left, rect.Top, w, h);
}

void TZqQelExportHTML::DrawBitmap(int x, int y, TStream &stream)
{
    if (!PictureAllowed(IncludeImages))
        return;
    // OfReportBitmap reads from the stream, so the position is kept and restored for the fallback
    // to read the bitmap again.
    const int64_t at = stream.Position();
    TZqPictureGrid grid = TZqPictureGrid::OfReportBitmap(stream);
    if (WriteShownPart(grid, x, y, grid.Width(), grid.Height()))
        return;
    stream.SetPosition(at);
    auto bitmap = BitmapFromStream(stream);
    WritePicture(*bitmap, x, y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::StretchDrawBitmap(const TRect &rect, TStream &stream)
{
    if (!PictureAllowed(IncludeImages))
        return;
    const int w = std::abs(rect.Right - rect.Left), h = std::abs(rect.Bottom - rect.Top);
    // The same read-and-rewind as in DrawBitmap.
    const int64_t at = stream.Position();
    TZqPictureGrid grid = TZqPictureGrid::OfReportBitmap(stream);
    if (WriteShownPart(grid, rect.Left, rect.Top, w, h))
        return;
    stream.SetPosition(at);
    auto bitmap = BitmapFromStream(stream);
    WritePicture(*bitmap, rect.Left, rect.Top, w, h);
}

void TZqQelExportHTML::DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth)
{
    if (!PictureAllowed(IncludeImages))
        return;
    auto bitmap = CheckMarkBitmap(rect, kind, color, penWidth);
    WritePicture(*bitmap, rect.Left, rect.Top, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                                   int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    if (!PictureAllowed(IncludeImages))
        return;
    TPoint at;
    // A null bitmap writes nothing; otherwise at gives the picture's place on the page.
    if (auto bitmap = BarCode3of9Bitmap(CurrentBrush(), x, y, barLength, barHeight, narrowWidth,
                                        wideWidth, thousandths, vertical, text, PageArea(), at))
        WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                                   int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    if (!PictureAllowed(IncludeImages))
        return;
    TPoint at;
    if (auto bitmap = BarCode2of5Bitmap(CurrentBrush(), x, y, barLength, barHeight, narrowWidth,
                                        wideWidth, thousandths, vertical, text, PageArea(), at))
        WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                                    uint8_t flag)
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    if (!IncludeRichText)
        return;
    // Plain-text encoding leaves the drawing to the base class.
    if (RichTextEncodingType == rtPlainText) {
        TZqQelExportDocument::DrawRichText(rect, stream, startPos, endPos, flag);
        return;
    }
    // The include option was already checked above, so only side files and cancellation are tested
    // here.
    if (!PictureAllowed(true))
        return;
    auto metafile = RichTextMetafile(rect, stream, startPos, endPos);
    WritePicture(*metafile, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

void TZqQelExportHTML::ShadeRect(const TRect &rect, uint8_t shade)
{
    if (!PictureAllowed(IncludeShapes))
        return;
    // Empty and reversed rectangles are skipped after the checks above have flushed the pending
    // text.
    if (rect.Right - rect.Left <= 0 || rect.Bottom - rect.Top <= 0)
        return;
    auto bitmap = ShadeBitmap(rect, shade);
    WritePicture(*bitmap, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

TZqFigure TZqQelExportHTML::CurrentFigure(TZqFigureKind kind, std::vector<TPoint> points) const
{
    TZqFigure figure{kind, std::move(points), {}, {}};
    // The pen and brush are copied into the figure with Assign, so it keeps the current drawing
    // settings.
    figure.Pen.Assign(CurrentPen());
    figure.Brush.Assign(CurrentBrush());
    return figure;
}

bool TZqQelExportHTML::TakeFigure(const TZqFigure &figure)
{
    // True for every outcome of Take other than ftLeftOut. The buffer size marks where on the page
    // the figure stands.
    return FRun.Figures.Take(figure, FRun.PageBuffer.size()) != TZqFigureRun::ftLeftOut;
}

void TZqQelExportHTML::WriteHatchedFigure(const TZqFigure &figure)
{
    TZqFigureRun &run = FRun.Figures;
    // When output was added after the pending run ended, the run's picture is written first.
    if (run.PicturePending() && run.RunEnd() != FRun.PageBuffer.size())
        WriteRunPicture();
    // The figure joins the run, but it is drawn only when Take answers ftWrite.
    if (run.Take(figure, FRun.PageBuffer.size()) != TZqFigureRun::ftWrite)
        return;
    const TRect box = FigureBox(figure, PageArea());
    if (std::unique_ptr<TBitmap> bitmap = FiguresBitmap(run.Figures(), box))
        WritePicture(*bitmap, box.Left, box.Top, box.Width(), box.Height());
    // The area is multiplied in 64 bits, and the run is told of the write whether or not a bitmap
    // came back.
    run.Wrote(uint64_t(box.Width()) * uint64_t(box.Height()), FRun.PageBuffer.size());
}

void TZqQelExportHTML::WriteRunPicture()
{
    // RunEnd is an offset into the page buffer. An offset beyond the buffer's current size, or no
    // picture, writes nothing.
    const size_t place = size_t(FRun.Figures.RunEnd());
    TPoint at;
    std::unique_ptr<TBitmap> bitmap = FRun.Figures.Picture(PageArea(), at);
    if (!bitmap || place > FRun.PageBuffer.size())
        return;
    // What the page wrote after the run goes after its picture.
    const AnsiString after = FRun.PageBuffer.substr(place);
    FRun.PageBuffer.resize(place);
    WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
    FRun.PageBuffer += after;
}

void TZqQelExportHTML::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (!PictureAllowed(IncludeShapes))
        return;
    TZqFigure figure = CurrentFigure(fkRoundRect, {Point(x1, y1), Point(x2, y2), Point(x3, y3)});
    // Hatched round rectangles follow the figure-run path; the others are still taken into the run
    // before their picture is written.
    if (HatchedBrush(figure.Brush))
        return WriteHatchedFigure(figure);
    if (!TakeFigure(figure))
        return;
    TPoint at;
    if (auto bitmap =
            RoundRectBitmap(CurrentPen(), CurrentBrush(), x1, y1, x2, y2, x3, y3, PageArea(), at)) {
        WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
        // The run is told of a write with an area of 0.
        FRun.Figures.Wrote(0, FRun.PageBuffer.size());
    }
}

void TZqQelExportHTML::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!PictureAllowed(IncludeShapes))
        return;
    TZqFigure figure = CurrentFigure(fkEllipse, {Point(x1, y1), Point(x2, y2)});
    // The same paths as RoundRect: hatched ellipses go to the run, the others are taken and then
    // drawn.
    if (HatchedBrush(figure.Brush))
        return WriteHatchedFigure(figure);
    if (!TakeFigure(figure))
        return;
    TPoint at;
    if (auto bitmap = EllipseBitmap(CurrentPen(), CurrentBrush(), x1, y1, x2, y2, PageArea(), at)) {
        WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
        FRun.Figures.Wrote(0, FRun.PageBuffer.size());
    }
}

void TZqQelExportHTML::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!PictureAllowed(IncludeShapes))
        return;
    TPoint at;
    // An arc has no fill, so it always goes straight to a picture and never joins a figure run.
    if (auto bitmap = ArcBitmap(CurrentPen(), x1, y1, x2, y2, x3, y3, x4, y4, PageArea(), at))
        WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!PictureAllowed(IncludeShapes))
        return;
    // Only hatched chords go through the run; the others are drawn directly, without TakeFigure.
    if (HatchedBrush(CurrentBrush()))
        return WriteHatchedFigure(
            CurrentFigure(fkChord, {Point(x1, y1), Point(x2, y2), Point(x3, y3), Point(x4, y4)}));
    TPoint at;
    if (auto bitmap = ChordBitmap(CurrentPen(), CurrentBrush(), x1, y1, x2, y2, x3, y3, x4, y4,
                                  PageArea(), at))
        WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!PictureAllowed(IncludeShapes))
        return;
    // As for Chord: only hatched pies go through the run.
    if (HatchedBrush(CurrentBrush()))
        return WriteHatchedFigure(
            CurrentFigure(fkPie, {Point(x1, y1), Point(x2, y2), Point(x3, y3), Point(x4, y4)}));
    TPoint at;
    if (auto bitmap =
            PieBitmap(CurrentPen(), CurrentBrush(), x1, y1, x2, y2, x3, y3, x4, y4, PageArea(), at))
        WritePicture(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::Polygon(std::span<const TPoint> points)
{
    // The empty check comes first, so an empty point list does not flush pending text.
    if (points.empty() || !PictureAllowed(IncludeShapes))
        return;
    if (HatchedBrush(CurrentBrush()))
        return WriteHatchedFigure(CurrentFigure(fkPolygon, {points.begin(), points.end()}));
    // These start at the first point, are passed to PolyBitmap, and are then used as the picture's
    // place.
    double minX = points[0].x, minY = points[0].y;
    auto bitmap = PolyBitmap(CurrentPen(), CurrentBrush(), minX, minY, points, true);
    WritePicture(*bitmap, minX, minY, bitmap->Width(), bitmap->Height());
}

void TZqQelExportHTML::Polyline(std::span<const TPoint> points)
{
    // Polylines depend on IncludeLines rather than IncludeShapes.
    if (points.empty() || !PictureAllowed(IncludeLines))
        return;
    double minX = points[0].x, minY = points[0].y;
    auto bitmap = PolyBitmap(CurrentPen(), CurrentBrush(), minX, minY, points, false);
    WritePicture(*bitmap, minX, minY, bitmap->Width(), bitmap->Height());
}

} // namespace qel
