// The RTF writer: document frame, tables, text in both layouts, body buffer and spill file.
// Drawing objects, pictures and rich text are in ExportRtfDrawing.cpp.
#include "export/ExportRtf.h"

#include "export/ExportBitmaps.h"
#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>

namespace qel
{

namespace
{

constexpr uint8_t DefaultCharset = 1;
constexpr uint8_t AnsiCharset = 0;

bool HasDoubleByteCharacters(ByteView text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (IsLeadByte(uint8_t(text[i])) && i + 1 < text.size())
            return true;
    return false;
}

const char *const StyleOn[] = {" \\b", " \\i", " \\strike", " \\ul"};
const char *const StyleOff[] = {" \\b0", " \\i0", " \\strike0", " \\ul0"};
const TFontStyle StyleOrder[] = {fsBold, fsItalic, fsStrikeOut, fsUnderline};

AnsiString StyleWords(TFontStyles style, bool on)
{
    AnsiString out;
    for (int i = 0; i < 4; ++i)
        if (style.Contains(StyleOrder[i]))
            out += on ? StyleOn[i] : StyleOff[i];
    return out;
}

// Text for an information group or the font table: escaped as run text is, without line breaks.
AnsiString EscapeRtf(ByteView s)
{
    AnsiString out;
    out.reserve(s.size() + 8);
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t c = uint8_t(s[i]);
        const size_t n = CharLength(s, i);
        if (n == 2) {
            for (size_t k = 0; k < 2; ++k) {
                const uint8_t b = uint8_t(s[i + k]);
                out += "\\'";
                out += hex[b >> 4];
                out += hex[b & 15];
            }
            ++i;
            continue;
        }
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x80) {
            out += "\\'";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

} // namespace

AnsiString BytesToHex(std::span<const uint8_t> bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    AnsiString out;
    out.resize(bytes.size() * 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = hex[bytes[i] >> 4];
        out[2 * i + 1] = hex[bytes[i] & 15];
    }
    return out;
}

AnsiString ReverseHexBytes(uint32_t value, int bytes)
{
    AnsiString out;
    for (int i = 0; i < bytes; ++i) {
        const uint8_t b = uint8_t(value >> (8 * i));
        out += BytesToHex(std::span<const uint8_t>(&b, 1));
    }
    return out;
}

TZqQelExportRTF::TZqQelExportRTF(TComponent *owner) : TZqQelExportDocument(owner)
{
    DisplayName = LoadStr(sZqRtfDisplayName);
    FileExtension = "*." + LoadStr(sZqRtfExtension);
}

TZqQelExportRTF::~TZqQelExportRTF()
{
    ReleaseRun();
}

void TZqQelExportRTF::SetExportImageFormat(TZqExportImageFormat format)
{
    if (format != ifJPG && format != ifBMP) {
        DoError(LoadStr(sZqRtfImageFormatRefused));
        return;
    }
    FExportImageFormat = format;
}

int TZqQelExportRTF::ExecuteSetupDialog()
{
    ProcessExportMessages();
    return RunSetupDialog(*this);
}

int TZqQelExportRTF::Twips(double pixels)
{
    const double v = pixels / ScreenPixelsPerInch() * 1440.0;
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp<int64_t>(RoundHalfEven(v), INT32_MIN, INT32_MAX));
}

//----- tables

int TZqQelExportRTF::FontIndex(const AnsiString &key)
{
    for (size_t i = 0; i < FFontList.size(); ++i)
        if (SameText(FFontList[i], key))
            return int(i);
    FFontList.push_back(key);
    return int(FFontList.size() - 1);
}

int TZqQelExportRTF::ColorIndex(TColor color)
{
    const AnsiString hex = ColorToHtmlHex(color);
    for (size_t i = 0; i < FColorList.size(); ++i)
        if (FColorList[i] == hex)
            return int(i) + 1;
    FColorList.push_back(hex);
    return int(FColorList.size());
}

AnsiString TZqQelExportRTF::FontKey(const TZqFontAttrib &font, ByteView text) const
{
    int charset = font.Charset;
    // The default charset means the ANSI code page's; so does an ANSI font showing double-byte
    // text. Readers decode the \'hh bytes of a font by its charset.
    if (charset == DefaultCharset || (charset == AnsiCharset && HasDoubleByteCharacters(text)))
        charset = CodePageToCharset(AnsiCodePage());
    return IntToStr(charset) + " " + font.Name;
}

//----- body and spill

void TZqQelExportRTF::WriteBody(ByteView s)
{
    if (FFigureRun.PicturePending())
        WriteRunPicture(); // the run's picture goes before what follows it
    ++FBodyWrites;
    if (FBody.size() + s.size() > SpillThreshold) {
        SpillBody(s);
        return;
    }
    try {
        FBody.append(s.data(), s.size());
    } catch (const std::bad_alloc &) {
        SpillBody(s);
    } catch (const std::length_error &) {
        SpillBody(s);
    }
}

// Room in the body for the pages to come, at the pages so far: the body then grows without
// being copied again and again (memory not yet written costs nothing). Within the spill bound;
// a reservation refused leaves the body as it is.
void TZqQelExportRTF::ReserveBody()
{
    const int64_t done = PagesExported(), total = PagesToExport();
    if (FSpilled || done <= 0 || total <= done || FBody.empty())
        return;
    const double expected = double(FBody.size()) / double(done) * double(total) * 1.125;
    if (expected <= double(FBody.capacity()) || expected > double(SpillThreshold) ||
        expected > double(FBody.max_size()))
        return;
    try {
        FBody.reserve(size_t(expected));
    } catch (const std::exception &) {
    }
}

void TZqQelExportRTF::SpillBody(ByteView s)
{
    if (!FSpilled) {
        FSpillFile = TFileStream::CreateUnnamed("ZqQel"); // goes with the stream or the process
        FSpilled = true;
    }
    FSpillFile->SetPosition(FSpillFile->Size());
    FSpillFile->WriteBuffer(FBody.data(), int64_t(FBody.size()));
    FBody.clear();
    FBody.shrink_to_fit();
    if (s.size() > SpillThreshold)
        FSpillFile->WriteBuffer(s.data(), int64_t(s.size()));
    else
        FBody.assign(s.data(), s.size());
}

void TZqQelExportRTF::ReleaseRun()
{
    FBody.clear();
    FBody.shrink_to_fit();
    FFontList.clear();
    FColorList.clear();
    FMergedFontTable.clear();
    FPageLines.clear();
    FLine.clear();
    FSpillFile.reset();
    FSpilled = false;
    FFigureRun.Reset();
}

//----- text encoding

void TZqQelExportRTF::EncodeText(ByteView text, AnsiString &result)
{
    ByteView t = text;
    if (t.size() >= 2 && t.substr(t.size() - 2) == "\r\n")
        t = t.substr(0, t.size() - 2);
    AnsiString escaped = EscapeRtf(t);
    // CR LF pairs stay as they are and start a new paragraph.
    result.clear();
    result.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        result += escaped[i];
        if (escaped[i] == '\r' && i + 1 < escaped.size() && escaped[i + 1] == '\n') {
            result += "\n\\par ";
            ++i;
        }
    }
}

//----- document and pages

void TZqQelExportRTF::BeginDoc()
{
    TZqQelExportDocument::BeginDoc();
}

void TZqQelExportRTF::ResetExportState()
{
    ReleaseRun();
    FLineY = FPrevLineEnd = FLineHeight = 0;
}

void TZqQelExportRTF::BeginPage()
{
    if (Cancelled())
        return;
    TZqQelExportDocument::BeginPage();
    WriteBody("{");
}

bool TZqQelExportRTF::Flush()
{
    if (Cancelled())
        return false;
    if (PendingText)
        FlushText();
    return !Cancelled();
}

namespace
{

// Lines of one justified paragraph share their clip rectangle; other runs have none.
bool SameParagraph(const TZqTextDetails &a, const TZqTextDetails &b)
{
    const TRect &r = a.ClipRect;
    return r.Right > r.Left && r == b.ClipRect && a.Font.Angle == 0 && b.Font.Angle == 0;
}

} // namespace

void TZqQelExportRTF::FlushText()
{
    if (Cancelled())
        return;
    TZqTextRuns &runs = TextRuns();
    if (runs.empty()) {
        PendingText = false;
        return;
    }
    if (OptimizationMode == omEaseOfEditing) {
        for (const TZqTextDetails &run : runs) {
            if (run.Font.Angle != 0) {
                WriteRotatedRun(run);
                continue;
            }
            TZqTextDetails copy = run;
            copy.ClipRect = TRect{};
            copy.Font.Angle = 0;
            copy.Font.Height = std::abs(copy.Font.Height);
            FPageLines.push_back(std::move(copy));
        }
        ClearTextRuns();
        return;
    }
    // One frame per run; the lines of one justified paragraph are joined into one frame as
    // wide as their clip, so the paragraph flows as one. Runs at unrelated places keep their
    // own positions.
    for (size_t i = 0; i < runs.size();) {
        size_t end = i + 1;
        while (end < runs.size() && SameParagraph(runs[i], runs[end]))
            ++end;
        if (runs[i].Font.Angle != 0)
            WriteRotatedRun(runs[i]);
        else if (end - i == 1)
            WriteTextFrame(runs[i], false);
        else
            WriteJoinedFrame(std::span<const TZqTextDetails>(runs.data() + i, end - i));
        i = end;
    }
    ClearTextRuns();
}

void TZqQelExportRTF::WriteJoinedFrame(std::span<const TZqTextDetails> lines)
{
    size_t maxLength = 0;
    double maxClip = 0;
    TZqTextDetails collector = lines.front();
    // The lines keep the report's breaks: each but a paragraph's last ends with a line break,
    // which readers justify to both edges as they do the lines before a paragraph's end, instead
    // of wrapping the joined text again with their own fonts.
    AnsiString text;
    int count = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TZqTextDetails &run = lines[i];
        maxLength = std::max(maxLength, run.Text.size());
        collector.Text += run.Text;
        const double w = double(run.ClipRect.Right) - run.ClipRect.Left;
        if (w > maxClip) {
            collector.X += collector.Width / 2 - w / 2;
            maxClip = w;
        }
        AnsiString line;
        EncodeText(run.Text, line);
        text += JustifiedLine(run, line);
        count += LineCount(run.Text);
        const bool endsParagraph =
            run.Text.size() >= 2 && run.Text.compare(run.Text.size() - 2, 2, "\r\n") == 0;
        if (i + 1 < lines.size())
            text += endsParagraph ? "\r\n\\par " : " ";
    }
    collector.Width =
        maxClip != 0 ? maxClip : double(MeasureText(AnsiString(maxLength, ' ')).cx);
    WriteTextShape(std::move(collector), true, text, count);
}

// The lines a run's text takes: one, and one more for each line break but a last one.
int TZqQelExportRTF::LineCount(ByteView text)
{
    int lines = 1;
    for (size_t at = text.find("\r\n"); at != ByteView::npos && at + 2 < text.size();
         at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// A justified line that a reader would draw wider than its clip (it draws a font of S points
// at S points, where the report measured it at the font's whole pixel height) has its
// characters drawn closer by the difference, so that it stays one line within the clip and
// the reader spreads it back to both edges.
AnsiString TZqQelExportRTF::FittedLine(const TZqTextDetails &run, const AnsiString &encoded)
{
    const double width = double(run.ClipRect.Right) - run.ClipRect.Left;
    AnsiString text = run.Text;
    StripLineBreaks(text);
    int characters = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i))
        ++characters;
    if (characters < 2 || run.Font.Height == 0 || run.Font.Size <= 0 || width <= 0)
        return encoded;
    TFont font;
    font.SetName(run.Font.Name);
    font.SetCharset(run.Font.Charset);
    font.SetHeight(run.Font.Height);
    font.SetStyle(run.Font.Style);
    const double measured = GetTextSize(MeasureDevice(), font, text).cx;
    const double shown =
        measured * (run.Font.Size * ScreenPixelsPerInch() / 72.0) / std::abs(run.Font.Height);
    const double over = shown + 1 - width;
    if (over <= 0)
        return encoded;
    const int64_t closer = int64_t(std::ceil(over / characters * 1440 / ScreenPixelsPerInch()));
    return "{\\expndtw-" + IntToStr(closer) + " " + encoded + "}";
}

void TZqQelExportRTF::WriteRotatedRun(const TZqTextDetails &run)
{
    double x = double(RoundHalfEven(run.X)), y = double(RoundHalfEven(run.Y));
    std::unique_ptr<TBitmap> bitmap = RotatedTextBitmap(run.Text, run.Font.Angle, x, y, run.Width,
                                                        run.Height, run.Flags, run.Font);
    if (!bitmap)
        return;
    const int w = bitmap->Width(), h = bitmap->Height();
    WritePicture(*bitmap, false, int(RoundHalfEven(x)), int(RoundHalfEven(y)), w, h);
}

AnsiString TZqQelExportRTF::FontWords(const TZqTextDetails &run, bool plainGrid)
{
    AnsiString out = "\\f" + IntToStr(FontIndex(FontKey(run.Font, run.Text))) + "\\cf" +
                     IntToStr(ColorIndex(run.Font.Color));
    if (plainGrid)
        out += "\\cgrid0";
    out += "\\fs" + IntToStr(int64_t(run.Font.Size) * 2) + StyleWords(run.Font.Style, true);
    return out;
}

void TZqQelExportRTF::WriteTextFrame(TZqTextDetails run, bool withWidth)
{
    AnsiString text;
    EncodeText(run.Text, text);
    if (run.Flags & tfJustify)
        text = JustifiedLine(run, text);
    const int lines = LineCount(run.Text);
    WriteTextShape(std::move(run), withWidth, text, lines);
}

// A line of a justified paragraph that is not its last ends with a line break, which readers
// spread to both edges as the report does (the last line of a paragraph keeps its spacing).
AnsiString TZqQelExportRTF::JustifiedLine(const TZqTextDetails &run, const AnsiString &encoded)
{
    const bool endsParagraph =
        run.Text.size() >= 2 && run.Text.compare(run.Text.size() - 2, 2, "\r\n") == 0;
    return FittedLine(run, encoded) + (endsParagraph ? "" : "\\line");
}

void TZqQelExportRTF::WriteTextShape(TZqTextDetails run, bool withWidth, const AnsiString &text,
                                     int lines)
{
    AnsiString align;
    if (run.Flags & tfLeft)
        align = "\\ql";
    if (run.Flags & tfRight)
        align = "\\qr";
    if (run.Flags & tfCenter)
        align = "\\qc";
    if (run.Flags & tfJustify) {
        run.X = run.ClipRect.Left;
        run.Width = double(run.ClipRect.Right) - run.ClipRect.Left;
        align = "\\qj";
    }
    const AnsiString font = FontWords(run, false) + align;
    double boxWidth = run.Width, boxHeight = run.Height;
    AnsiString width;
    if (withWidth) {
        if (run.Width > 0) {
            width = "\\absw" + IntToStr(int64_t(Twips(run.Width)) + 1);
        } else {
            boxWidth = MeasureText(AnsiString("\xA1\x40", 2)).cx;
            width = "\\absw" + IntToStr(Twips(boxWidth));
        }
        // the lines of a paragraph: as high as its clip, or a line each
        boxHeight = std::max({boxHeight, double(run.ClipRect.Bottom) - run.ClipRect.Top,
                              double(lines) * run.Height});
    }
    if (run.Text.empty())
        return;
    // The text goes into a text box shape without fill, line or inner margin, so that what lies
    // under it shows (readers fill a positioned paragraph frame white) and figures drawn after
    // it are not anchored in it. Its top is the text's top. A reader clips what does not fit the
    // box: it has room for a wider font on the side the text grows to, and room below for as
    // many lines again. Readers that skip shapes (converters, indexers, simple editors) read
    // the shape's result instead: the text as a paragraph framed at its page position.
    // A justified line's box is its paragraph's clip.
    double left = run.X, right = run.X + boxWidth;
    if (!withWidth && !(run.Flags & tfJustify)) {
        const double room = run.Width / 2 + std::abs(run.Font.Height);
        if (align == "\\qr") {
            left -= room;
        } else if (align == "\\qc") {
            left -= room / 2;
            right += room / 2;
        } else {
            right += room;
        }
    }
    double bottom = run.Y + 2 * boxHeight;
    // A reader moves a box that leaves the page back onto it: the room stays on the page.
    if (const TZqDocumentInfo *info = DocumentInfo()) {
        left = std::max(left, std::min(0.0, run.X));
        right = std::min(right, std::max(double(info->PageWidth), run.X + boxWidth));
        bottom = std::min(bottom, std::max(double(info->PageHeight), run.Y + boxHeight));
    }
    const int boxLeft = Twips(left), boxTop = Twips(run.Y);
    WriteBody(TextBoxShape(boxLeft, boxTop, std::max(Twips(right) + 1, boxLeft + 1),
                           std::max(Twips(bottom), boxTop + 1)) +
              "{\\shptxt\\pard\\plain" + font + " " + text +
              "\\par}}{\\shprslt\\pard\\pvpg\\phpg\\posy" + IntToStr(Twips(run.Y + 2)) + "\\posx" +
              IntToStr(Twips(run.X)) + width + font + " " + text + "\\par}}");
}

// The head of a text box shape without fill or line whose text lies in the box left, top -
// right, bottom (page twips), up to its text group. The shape keeps the readers' default inner
// margins (a tenth of an inch beside the text, half that above and below) around the text's box,
// which costs no words; where that would take it off the page, its margins are none instead.
AnsiString TZqQelExportRTF::TextBoxShape(int left, int top, int right, int bottom) const
{
    constexpr int MarginX = 144, MarginY = 72;
    const TZqDocumentInfo *info = DocumentInfo();
    AnsiString margins;
    if (info && left >= MarginX && top >= MarginY &&
        int64_t(right) + MarginX <= Twips(info->PageWidth) &&
        int64_t(bottom) + MarginY <= Twips(info->PageHeight)) {
        left -= MarginX;
        top -= MarginY;
        right += MarginX;
        bottom += MarginY;
    } else {
        margins = "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
                  "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}";
    }
    return "{\\shp{\\*\\shpinst\\shpleft" + IntToStr(left) + "\\shptop" + IntToStr(top) +
           "\\shpright" + IntToStr(right) + "\\shpbottom" + IntToStr(bottom) +
           "\\shpbxpage\\shpbypage\\shpwr3"
           "{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn fFilled}{\\sv 0}}"
           "{\\sp{\\sn fLine}{\\sv 0}}" +
           margins;
}

void TZqQelExportRTF::EndPage()
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    if (Cancelled())
        return;
    if (OptimizationMode == omEaseOfEditing)
        WritePageLines();
    // \pard first: the paragraph that ends the page must not take the position of the page's
    // last text frame, or readers move that frame (and the page break) onto the next page.
    if (PagesExported() == PagesToExport())
        WriteBody("\\par\\pard}");
    else
        WriteBody("\\par\\pard\\page}\r\n");
    ReserveBody();
    TZqQelExportDocument::EndPage();
}

//----- lines of a page (omEaseOfEditing)

void TZqQelExportRTF::AddLineSegment(AnsiString segment, AnsiString tabStop, int key)
{
    // Before the first segment further right, found by halving (the line is in key order):
    // runs come in reading order, so this is mostly the end, and a crowded line is not walked
    // once per segment.
    auto at = std::upper_bound(FLine.begin(), FLine.end(), key,
                               [](int k, const TLineSegment &s) { return k < s.Key; });
    FLine.insert(at, TLineSegment{std::move(segment), std::move(tabStop), key});
}

void TZqQelExportRTF::WritePageLines()
{
    FLineY = FPrevLineEnd = FLineHeight = 0;
    FLine.clear();
    const TZqDocumentInfo *info = DocumentInfo();
    const double leftMargin = info ? info->LeftMargin : 0;
    SortRuns(FPageLines); // reading order, once a page
    for (const TZqTextDetails &run : FPageLines) {
        FLineHeight = std::max(FLineHeight, double(run.Font.Height));
        if (std::abs(FLineY - run.Y) > FLineHeight) {
            WriteTextLine(true);
            FLineY = run.Y;
        }
        AnsiString text;
        EncodeText(Trim(run.Text), text);
        AnsiString segment = "{\\cgrid0\\plain \\tab}{" + FontWords(run, true) + " " + text +
                             "}{\\cgrid0" + StyleWords(run.Font.Style, false) + " " + "}";
        const double xRel = run.X - leftMargin;
        // A text left of the left margin is reached by a tab at the margin: readers take a
        // negative tab stop for none.
        auto tabAt = [](double pixels) { return IntToStr(std::max(0, Twips(pixels))); };
        AnsiString tab;
        if (run.Flags & tfRight)
            tab = "\\tqr\\tx" + tabAt(xRel + run.Width);
        else if (run.Flags & tfCenter)
            tab = "\\tqc\\tx" + tabAt(xRel + run.Width / 2);
        else
            tab = "\\tx" + tabAt(xRel);
        AddLineSegment(std::move(segment), std::move(tab), int(RoundHalfEven(xRel)));
    }
    WriteTextLine(false);
    FPageLines.clear();
    ProcessExportMessages();
}

void TZqQelExportRTF::WriteTextLine(bool moreToCome)
{
    if (FLine.empty())
        return;
    const TZqDocumentInfo *info = DocumentInfo();
    AnsiString line;
    // The spacer paragraph is the gap as an exact line height; a line above the top margin
    // starts at the margin (a negative height would be no spacing but text to readers).
    const int gap = FPrevLineEnd == 0 ? Twips(FLineY - (info ? info->TopMargin : 0))
                                      : Twips(std::abs(FLineY - FPrevLineEnd));
    if (gap > 0)
        line = "\\pard\\sl-" + IntToStr(gap) + "\\par ";
    FPrevLineEnd = FLineY + FLineHeight;
    line += "\\pard\\sl-" + IntToStr(Twips(FLineHeight));
    for (const TLineSegment &s : FLine)
        line += s.TabStop + " ";
    for (const TLineSegment &s : FLine)
        line += s.Segment;
    if (FLineHeight > 0 && moreToCome)
        line += "\\par ";
    WriteBody(line);
    FLine.clear();
    FLineHeight = 0;
}

//----- end of the document

AnsiString TZqQelExportRTF::HeaderText()
{
    const TZqDocumentInfo *info = DocumentInfo();
    TZqDocumentInfo none;
    const TZqDocumentInfo &d = info ? *info : none;
    AnsiString h = "{\\rtf1\\ansi\\ansicpg" + IntToStr(AnsiCodePage()) + "\\deff0\\deftab720";
    h += "{\\fonttbl";
    for (size_t i = 0; i < FFontList.size(); ++i) {
        const AnsiString &key = FFontList[i];
        if (key == "RTFDummyFont")
            continue;
        // The key's charset digits follow \fcharset, its face name follows the blank.
        const size_t blank = key.find(' ');
        const AnsiString charset = key.substr(0, blank);
        const AnsiString face = blank == AnsiString::npos ? AnsiString() : key.substr(blank + 1);
        h += "{\\f" + IntToStr(int64_t(i)) + "\\fcharset" + charset + " " + EscapeRtf(face) + ";}";
    }
    h += FMergedFontTable + "}";
    h += "{\\colortbl;";
    for (const AnsiString &entry : FColorList) {
        if (entry.find("\\red") != AnsiString::npos) {
            h += entry;
            continue;
        }
        auto pair = [&](size_t at) {
            if (entry.size() < at + 2)
                return 0;
            try {
                size_t used = 0;
                int v = std::stoi(entry.substr(at, 2), &used, 16);
                return used == 2 ? v : 0;
            } catch (const std::exception &) {
                return 0;
            }
        };
        h += "\\red" + IntToStr(pair(0)) + "\\green" + IntToStr(pair(2)) + "\\blue" +
             IntToStr(pair(4)) + ";";
    }
    h += "}";
    h += "{\\info";
    if (!Title.empty())
        h += "{\\title " + EscapeRtf(Title) + "}";
    if (!Subject.empty())
        h += "{\\subject " + EscapeRtf(Subject) + "}";
    h += "{\\author " + EscapeRtf(Author) + "}";
    h += "{\\keywords " + EscapeRtf(Keywords) + "}";
    h += "{\\doccomm Produced by: Torvanik QelReporter Export Filters V1.0 for Qel Reporter}";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    h += "{\\creatim\\yr" + IntToStr(local.tm_year + 1900) + "\\mo" + IntToStr(local.tm_mon + 1) +
         "\\dy" + IntToStr(local.tm_mday) + "\\hr" + IntToStr(local.tm_hour) + "\\min" +
         IntToStr(local.tm_min) + "}}";
    h += "\\viewkind1\\paperw" + IntToStr(Twips(d.PageWidth)) + "\\paperh" +
         IntToStr(Twips(d.PageHeight)) + "\\margl" + IntToStr(Twips(d.LeftMargin)) + "\\margr" +
         IntToStr(Twips(d.RightMargin)) + "\\margt" + IntToStr(Twips(d.TopMargin)) + "\\margb" +
         IntToStr(Twips(d.BottomMargin));
    if (d.Orientation == 2)
        h += "\\landscape";
    h += "\\headery0\\footery0\r\n";
    return h;
}

void TZqQelExportRTF::EndDoc()
{
    if (!Cancelled()) {
        const AnsiString header = HeaderText();
        WriteBackground(); // after the last page group
        WriteString(header);
        if (FSpilled) {
            FSpillFile->SetPosition(0);
            AnsiString chunk(1 << 20, '\0');
            for (;;) {
                const int64_t n = FSpillFile->Read(chunk.data(), int64_t(chunk.size()));
                if (n <= 0)
                    break;
                WriteString(ByteView(chunk.data(), size_t(n)));
            }
        }
        WriteString(FBody);
        WriteString("}");
    }
    ReleaseRun();
    TZqQelExportDocument::EndDoc();
}

void TZqQelExportRTF::CancelDoc()
{
    TZqQelExportDocument::CancelDoc();
    ReleaseRun(); // the spill file goes too
}

} // namespace qel
