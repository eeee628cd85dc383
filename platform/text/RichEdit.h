// The rich-text engine that stands in for the rich edit control: load, measure, select, stream
// out, lay out and draw.
//
// A TRichEdit owns one document. Load it (RTF, or plain text when the bytes are not RTF), set
// the default character format if wanted (it applies to every attribute the text does not set
// itself), then ask for text, stream a range out as RTF, or format a range into a rectangle.
// Character positions count as TRichDocument.h says (a paragraph end is one character).
//
// FormatRange is the format-range service: it lays the range out in the rectangle Rc, given in
// twips, measuring on TargetDC and drawing on DC (when asked to render). Twips become logical
// units of each device context through its own pixels per inch (0 counts as 96), so a caller
// that sets a scaling map mode on DC gets text drawn at that scale inside the same rectangle.
// Only whole lines that fit above Rc's bottom are drawn; the result is the first character not
// drawn. Text is clipped to Rc. The device contexts' state is left as it was.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/text/RichDocument.h"
#include "platform/text/RichLayout.h"

#include <vector>

namespace qel
{

struct TFormatRange {
    TDeviceContext *DC = nullptr;       // drawn on
    TDeviceContext *TargetDC = nullptr; // measured on; null: DC
    TRect Rc;                           // twips, right and bottom exclusive: the layout box
    TRect RcPage;                       // twips: the page (kept for callers; layout uses Rc)
    TCharRange Chrg;                    // the characters; Max -1 = to the end
};

class TRichEdit
{
public:
    TRichEdit() = default;

    //----- content
    void Clear();
    // Replaces the content with the whole stream from its start: RTF when it starts with
    // "{\rtf", else plain text in the active ANSI code page.
    void LoadFromStream(TStream &stream);
    void LoadFromBytes(ByteView bytes);
    void LoadRtfText(ByteView rtf);
    void LoadPlainText(ByteView text, int codePage = 0);
    const TRichDocument &Document() const { return FDoc; }
    int32_t TextLength() const { return FDoc.TextLength(); }
    std::u16string GetTextRange(TCharRange range) const { return FDoc.TextRange(range); }
    AnsiString GetTextRangeAnsi(TCharRange range, int codePage = 0) const
    {
        return FDoc.TextRangeAnsi(range, codePage);
    }

    //----- default character format
    const TCharFormat &DefAttributes() const { return FDoc.DefaultCharFormat(); }
    void SetDefAttributes(const TCharFormat &format) { FDoc.SetDefaultCharFormat(format); }

    //----- selection and stream-out
    TCharRange Selection() const { return FSelection; }
    void SetSelection(TCharRange range) { FSelection = FDoc.Normalize(range); }
    // The selection (or the whole text) as a complete RTF document (RtfWriter.h).
    AnsiString StreamOutRtf(bool selectionOnly) const;
    void StreamOut(TStream &stream, bool selectionOnly) const; // writes at the position

    //----- layout
    // Formats fr's range (see above); with render false only measures. A null range ends a
    // formatting sequence (nothing is cached between calls, so it only answers 0).
    int32_t FormatRange(const TFormatRange *fr, bool render);
    // The lines the whole text breaks into at a width in logical units of dc (as a control of
    // that width shows them), without their line and paragraph ends, in a code page.
    std::vector<AnsiString> Lines(TDeviceContext &dc, int width, int codePage = 0) const;
    // The same as layout lines (positions and sizes in dc's logical units).
    TLayoutResult LayoutLines(TDeviceContext &dc, int width) const;

private:
    TRichDocument FDoc;
    TCharRange FSelection{0, 0};
};

} // namespace qel
