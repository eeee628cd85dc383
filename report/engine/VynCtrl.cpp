/*
 * Implements the printable controls that sit on a band: a base label that draws one line of text,
 * text and variable labels that can wrap a memo over several page parts, bar code labels and
 * vertical dividers, together with their class info for stored definitions. A band prints a label
 * either whole through Print or in parts: PrepareStretch starts the print, MeasurePart reports how
 * far a part would reach, and PrintPart draws it. Printed marks a label that is done. Rich text
 * goes through WriteRtfTabStops and then WriteRtfText, one line at a time, keyed by Row. Text and
 * variable labels keep their wrapped memo across the parts of one print (FTextKept) until EndText
 * is called.
 */
#include "report/engine/VynCtrl.h"

#include "platform/classes/Filer.h"
#include "platform/classes/StringList.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MathUtil.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynPage.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynRtf.h"
#include "report/engine/VynVars.h"
#include "report/format/QelBarCode.h"
#include "report/format/QelCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qel
{

// The value names as stored definitions spell them, in the order of each enum.
const TEnumInfo VynClipTypesInfo{"TVynClipTypes", {"ctDefault", "ctClip", "ctNoClip"}};
const TEnumInfo VynVerticalAlignInfo{"TVynVerticalAlign", {"laTop", "laMiddle", "laBottom", "laCenterVert"}};
const TEnumInfo VynHorizontalAlignInfo{"TVynHorizontalAlign", {"laLeft", "laCenter", "laRight"}};
const TEnumInfo VynDirectionInfo{"TVynDirection", {"bdVertical", "bdHorizontal"}};
const TEnumInfo VynBarCodeTypeInfo{"TVynBarCodeType", {"bct3of9", "bct2of5"}};

namespace
{
// Builds a rect from position and size: right is left + width, bottom is top + height.
TRect Bounds(int left, int top, int width, int height)
{
    return TRect{left, top, left + width, top + height};
}

// The types whose data GetText does not format as text.
bool IsBlobType(TVynDataType t)
{
    return t == dtBlob || t == dtMemo || t == dtGraphic;
}

// Converts pixels to twips at 1440 per inch, using 96 when ppi is zero or less. For example, 96
// pixels give 1440 twips at 96 ppi and 720 twips at 192 ppi.
int Twips(int pixels, int ppi)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(pixels) / (ppi > 0 ? ppi : 96) * 1440.0));
}

// Copies the string's bytes into a memory stream and rewinds it, so the memo loads from the start
// of the text.
void LoadText(TQelMemo &memo, const AnsiString &text)
{
    TMemoryStream s;
    s.Write(text.data(), static_cast<int64_t>(text.size()));
    s.SetPosition(0);
    memo.LoadFromStream(s);
}
} // namespace

// With outline set, every border type other than single gets a dotted frame drawn in pmBlack.
// After that, single draws four black edges and underline draws only the bottom edge; other types
// draw nothing more.
void PaintBorder(TQelCanvas &canvas, const TRect &r, TVynBorderType type, bool outline)
{
    if (outline && type != btSingle) {
        TPen pen;
        pen.SetStyle(psDot);
        pen.SetMode(pmBlack);
        canvas.SetPen(pen);
        canvas.Brush().SetStyle(bsClear);
        canvas.MoveTo(r.Left, r.Top);
        canvas.LineTo(r.Right, r.Top);
        canvas.LineTo(r.Right, r.Bottom);
        canvas.LineTo(r.Left, r.Bottom);
        canvas.LineTo(r.Left, r.Top);
    }
    if (type != btSingle && type != btUnderLine)
        return;
    TBrush black;
    black.SetColor(clBlack);
    black.SetStyle(bsSolid);
    canvas.SetBrush(black);
    if (type == btSingle) {
        // Each edge is a rect one pixel thick. The top and bottom edges run to Right + 1 so they
        // reach the column of the right edge.
        canvas.FillRect(TRect{r.Left, r.Top, r.Right + 1, r.Top + 1});
        canvas.FillRect(TRect{r.Right, r.Top, r.Right + 1, r.Bottom});
        canvas.FillRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom});
    }
    canvas.FillRect(TRect{r.Left, r.Bottom, r.Right + 1, r.Bottom + 1});
    // Leaves the canvas brush clear for whatever draws next.
    canvas.Brush().SetStyle(bsClear);
}

//----- base label

const TClassInfo &TVynLabel::StaticClassInfo()
{
    using T = TVynLabel;
    // Row picks the rich text line the label writes on; RtfPrint is stored with true as its
    // default.
    static const TClassInfo info = TClassBuilder<T>("TVynLabel", &TVynControl::StaticClassInfo())
                                       .Event("LabelPrintWhen", &T::LabelPrintWhen)
                                       .Event("OnBeforePrint", &T::OnBeforePrint)
                                       .Event("OnAfterPrint", &T::OnAfterPrint)
                                       .Integer("Row", &T::Row, &T::Row, 0)
                                       .Boolean("RtfPrint", &T::RtfPrint, &T::RtfPrint, true)
                                       .Build();
    return info;
}

TVynLabel::TVynLabel(TComponent *owner) : TVynControl(owner)
{
    Width = 65;
    Height = 17;
}

// Leaves the band here, while the object is still a label, so the label's ParentChanged runs and
// takes it off the band's label list. The base destructor only unlinks FControls.
TVynLabel::~TVynLabel()
{
    SetParent(nullptr);
}

// Null when the label has no parent. CanSetParent lets only bands become parents.
TVynBand *TVynLabel::Band() const
{
    return dynamic_cast<TVynBand *>(Parent());
}

TVynPage *TVynLabel::Page() const
{
    TVynBand *band = Band();
    return band ? band->Page() : nullptr;
}

// Without a page, the screen's ppi applies.
int TVynLabel::PixelsPerInch() const
{
    if (TVynPage *page = Page())
        return page->PixelsPerInch();
    return ScreenPixelsPerInch();
}

// A parent that is not a band stops SetParent through Abort, so the parent link never changes to
// it. A band is always accepted.
bool TVynLabel::CanSetParent(TVynControl *parent)
{
    if (!dynamic_cast<TVynBand *>(parent))
        Abort();
    return true;
}

// Keeps the bands' own label lists in step with the parent: the label leaves the old band first,
// then joins the new one if there is one.
void TVynLabel::ParentChanged(TVynControl *oldParent)
{
    if (auto *old = dynamic_cast<TVynBand *>(oldParent))
        old->RemoveLabel(this);
    if (TVynBand *band = Band())
        band->AddLabel(this);
}

// With ParentColor, the band's effective color applies, and white when there is no band.
TColor TVynLabel::EffectiveColor() const
{
    if (!ParentColor)
        return Color;
    TVynBand *band = Band();
    return band ? band->EffectiveColor() : clWhite;
}

// A label outside a band gets one default font shared by all such labels. Being static, it keeps
// the returned reference valid.
const TFont &TVynLabel::LabelFont() const
{
    static const TFont font;
    if (TVynBand *band = Band())
        return band->Font();
    return font;
}

// Once Printed is set, the answer is false without asking the handler. Otherwise LabelPrintWhen
// decides through VynAsk, and with no handler the label prints.
bool TVynLabel::CanPrint()
{
    if (Printed)
        return false;
    if (LabelPrintWhen)
        return VynAsk([this](bool &result) { LabelPrintWhen(this, result); });
    return true;
}

void TVynLabel::DoBeforePrint()
{
    if (OnBeforePrint)
        VynCall([this] { OnBeforePrint(this); });
}

void TVynLabel::DoAfterPrint()
{
    if (OnAfterPrint)
        VynCall([this] { OnAfterPrint(this); });
}

AnsiString TVynLabel::GetText()
{
    return DesignCaption();
}

// The x the text is anchored at, to match the horizontal align flags. For left 10, width 65 and
// margin 2, left gives 12, center gives 42 and right gives 73.
int TVynLabel::TextAnchorX(int left) const
{
    switch (AlignHorizontal) {
    case laCenter:
        return left + Width / 2;
    case laRight:
        return left + Width - BorderMargin;
    default:
        return left + BorderMargin;
    }
}

// laCenterVert centers a box 4/3 times the font's pixel height. For example, height 17 with a
// 12-pixel font gives top + (17 - 16) / 2 = top. laBottom and any other value anchor at the bottom
// less the margin.
int TVynLabel::TextAnchorY(int top) const
{
    switch (AlignVertical) {
    case laTop:
        return top + BorderMargin;
    case laMiddle:
        return top + Height / 2;
    case laCenterVert: {
        const TFont &font = LabelFont();
        int pixels = std::abs(font.Height());
        // A font made for another ppi is rescaled to the label's ppi. A height of -16 at 96 ppi
        // becomes 32 pixels at 192 ppi.
        if (font.PixelsPerInch() > 0 && font.PixelsPerInch() != PixelsPerInch())
            pixels = static_cast<int>(std::lround(std::abs(static_cast<double>(font.Height()) * PixelsPerInch() / font.PixelsPerInch())));
        return top + (Height - (pixels * 4) / 3) / 2;
    }
    default:
        return top + Height - BorderMargin;
    }
}

// The vertical and horizontal choices are combined with |. laTop and laLeft add no bits.
uint16_t TVynLabel::TextAlignFlags() const
{
    uint16_t flags = 0;
    if (AlignVertical == laMiddle)
        flags = 24;
    else if (AlignVertical == laBottom)
        flags = 8;
    if (AlignHorizontal == laCenter)
        flags |= 6;
    else if (AlignHorizontal == laRight)
        flags |= 2;
    return flags;
}

// Rich text tab stops use the label's own Left, not a page rect. TabAlignment's 0, 1 or 2 matches
// left, center and right.
int TVynLabel::TabAnchor() const
{
    switch (AlignHorizontal) {
    case laCenter:
        return Left + Width / 2;
    case laRight:
        return Left + Width;
    default:
        return Left;
    }
}

int TVynLabel::TabAlignment() const
{
    return AlignHorizontal == laCenter ? 1 : AlignHorizontal == laRight ? 2 : 0;
}

// Like TabAnchor, but one pixel inside the left or right edge.
int TVynLabel::LineAnchor() const
{
    switch (AlignHorizontal) {
    case laCenter:
        return Left + Width / 2;
    case laRight:
        return Left + Width - 1;
    default:
        return Left + 1;
    }
}

// Shade exists only on text and variable labels, so other labels read it as 0. Transparent wins
// over shade: it only sets a clear brush and fills nothing. Otherwise a shaded label goes through
// ShadeRect, and an unshaded one is filled with its effective color.
void TVynLabel::PaintBackground(TQelCanvas &canvas, const TRect &rect)
{
    int shade = 0;
    if (auto *tv = dynamic_cast<TVynTVLabel *>(this))
        shade = tv->Shade;
    TBrush brush;
    if (Transparent) {
        brush.SetColor(clWhite);
        brush.SetStyle(bsClear);
        canvas.SetBrush(brush);
        return;
    }
    if (shade != 0) {
        brush.SetColor(clWhite);
        canvas.SetBrush(brush);
        canvas.ShadeRect(rect, shade);
    } else {
        brush.SetColor(EffectiveColor());
        canvas.SetBrush(brush);
        canvas.FillRect(rect);
    }
    canvas.Brush().SetStyle(bsClear);
}

// The anchors come from the rect passed in, not from Left and Top, so the caller decides where the
// label lands.
void TVynLabel::Draw(TQelCanvas &canvas, const TRect &rect, int)
{
    int x = TextAnchorX(rect.Left), y = TextAnchorY(rect.Top);
    PaintBackground(canvas, rect);
    canvas.SetFont(LabelFont());
    canvas.SetTextAlign(TextAlignFlags());
    canvas.SetFontAngle(RotateDegrees());
    AnsiString text = GetText();
    if (ClipText())
        canvas.TextRect(rect, x, y, text);
    else
        canvas.TextOut(x, y, text);
    PaintBorder(canvas, rect, BorderType, Painting);
}

// Printed is cleared first so that CanPrint asks again. It is set at the end whether the label
// printed or not. Without a canvas, the handlers still run.
void TVynLabel::Print(TVynPage &page, int height)
{
    Printed = false;
    if (CanPrint()) {
        DoBeforePrint();
        if (page.Canvas)
            Draw(*page.Canvas, Bounds(page.X + Left, page.Y + Top, Width, Height), height);
        DoAfterPrint();
    }
    Printed = true;
}

void TVynLabel::PrepareStretch()
{
    Printed = false; // a new print of the band: what the label printed before no longer counts
    // A label that may not print is marked printed at once.
    Printed = !CanPrint();
}

// Prints whole in the first part that reaches it and answers its bottom, Top + Height. After that
// Printed makes CanPrint fail, so later parts answer 0.
int TVynLabel::PrintPart(TVynPage &page, int space, int)
{
    int answer = 0;
    if (CanPrint()) {
        Print(page, space);
        answer = Top + Height;
    }
    Printed = true;
    return answer;
}

// Reports the bottom the label would reach without printing, and 0 when it will not print.
int TVynLabel::MeasurePart(TVynPage &, int)
{
    return CanPrint() ? Top + Height : 0;
}

void TVynLabel::WriteRtfTabStops(TVynPage &page, TVynRtfFile &rtf, int line)
{
    // Only the label's own Row gets a tab stop, placed at its anchor converted to twips.
    if (RtfPrint && line == Row && CanPrint())
        rtf.AddTabStop(Twips(TabAnchor(), page.PixelsPerInch()), TabAlignment());
}

void TVynLabel::WriteRtfText(TVynPage &, TVynRtfFile &rtf, int line)
{
    if (!CanPrint())
        return;
    // A label with RtfPrint off is marked printed at once. Rows other than Row are skipped without
    // marking.
    if (!RtfPrint) {
        Printed = true;
        return;
    }
    if (line != Row)
        return;
    DoBeforePrint();
    // The tab is written in the label's font without underline, so the gap before the text carries
    // none. The text then takes the full font.
    TFont plain;
    plain.Assign(LabelFont());
    plain.SetStyle(TFontStyles(plain.Style()) >> fsUnderline);
    rtf.SetFont(plain);
    rtf.WriteTab();
    rtf.SetFont(LabelFont());
    rtf.WriteText(GetText());
    DoAfterPrint();
    Printed = true;
}

//----- text and variable labels

const TClassInfo &TVynTVLabel::StaticClassInfo()
{
    using T = TVynTVLabel;
    // Shade and WrapText are stored through setters that also set Transparent and Stretch.
    static const TClassInfo info =
        TClassBuilder<T>("TVynTVLabel", &TVynLabel::StaticClassInfo())
            .Enum("Align", &T::Align, &T::Align, AlignInfo, 0)
            .Enum("AlignVertical", &T::AlignVertical, &T::AlignVertical, VynVerticalAlignInfo, laBottom)
            .Enum("AlignHorizontal", &T::AlignHorizontal, &T::AlignHorizontal, VynHorizontalAlignInfo, laLeft)
            .Integer("Color", &T::Color, &T::Color, clWindow, &ColorIdents())
            .Boolean("ParentColor", &T::ParentColor, &T::ParentColor, true)
            .Boolean("ParentFont", &T::ParentFont, &T::ParentFont, true)
            .Nested("Font", [](T &l) { return &l.FontProperty(); })
            .Boolean("Transparent", &T::Transparent, &T::Transparent, true)
            .Enum("ClipType", &T::ClipType, &T::ClipType, VynClipTypesInfo, ctDefault)
            .Enum("BorderType", &T::BorderType, &T::BorderType, VynBorderTypeInfo, btNone)
            .Integer("RotateFont", &T::RotateFont, &T::RotateFont, 0)
            .Enum("Shade", &T::GetShade, &T::SetShade, QelShadePercentInfo, 0)
            .Integer("BorderMargin", &T::BorderMargin, &T::BorderMargin, 2)
            .Boolean("WrapText", &T::GetWrapText, &T::SetWrapText, false)
            .Boolean("Stretch", &T::Stretch, &T::Stretch, false)
            .Integer("WrapHeightPercent", &T::WrapHeightPercent, &T::WrapHeightPercent, 100)
            .Boolean("JustifyMemo", &T::JustifyMemo, &T::JustifyMemo, false)
            .Nested("Lines", [](T &l) { return &l.Lines(); })
            .Boolean("SuppressBlankLines", &T::SuppressBlankLines, &T::SuppressBlankLines, false)
            .Boolean("SuppressWhiteSpace", &T::SuppressWhiteSpace, &T::SuppressWhiteSpace, false)
            .String("Caption", &T::Caption, &T::Caption)
            .Build();
    return info;
}

TVynTVLabel::TVynTVLabel(TComponent *owner)
    : TVynLabel(owner), FLines(std::make_unique<TStringList>()), FFormat(std::make_unique<TVynFormat>())
{
}

TVynTVLabel::~TVynTVLabel() = default;

void TVynTVLabel::DefineProperties(TFiler &filer)
{
    TVynLabel::DefineProperties(filer);
    // Read and dropped, so that a text label turned into a variable label still loads.
    filer.DefineProperty("AutoSize", [](TReader &r) { (void)r.Value(); }, [](TWriter &) {}, false);
}

// Asks for the variable's free notice, so Notification clears FVariable when the variable is
// freed.
void TVynTVLabel::SetVariable(TVynVar *v)
{
    FVariable = v;
    if (v)
        FreeNotification(v);
}

void TVynTVLabel::Notification(TComponent *component, TOperation operation)
{
    if (operation == opRemove && component == FVariable)
        FVariable = nullptr;
}

// Turning wrapping on also sets Stretch, except while loading, so a stored Stretch of false is
// kept.
void TVynTVLabel::SetWrapText(bool v)
{
    WrapText = v;
    if (v && !(ComponentState() & csLoading))
        Stretch = true;
}

// PaintBackground returns before shading when Transparent is set, so any nonzero shade turns it
// off. Shade 0 leaves Transparent as it is.
void TVynTVLabel::SetShade(int v)
{
    Shade = v;
    if (v != 0)
        Transparent = false;
}

// The label's own font applies when it does not follow the parent or when a font was stored;
// otherwise the band's font applies.
const TFont &TVynTVLabel::LabelFont() const
{
    if (!ParentFont || FFont.Stored)
        return FFont.Font;
    return TVynLabel::LabelFont();
}

// ctClip always clips and ctNoClip never does. ctDefault follows the page's ClipLabels, and
// without a page it does not clip.
bool TVynTVLabel::ClipText() const
{
    if (ClipType == ctClip)
        return true;
    TVynPage *page = Page();
    return ClipType == ctDefault && page && page->ClipLabels;
}

// Initializes the variable on first use. Answers null when there is no variable or it is not
// valid.
TVynVar *TVynTVLabel::ValidVariable()
{
    if (!FVariable)
        return nullptr;
    if (!FVariable->Initialized)
        FVariable->Initialize();
    return FVariable->IsValid() ? FVariable : nullptr;
}

AnsiString TVynTVLabel::TotalText(TVynTotalvar &total)
{
    // A total shows the figure of the level its band prints at (the detail level's when the band
    // has none).
    TVynLevel *level = Band() ? Band()->Updatelevel() : nullptr;
    if (!level && Page() && Page()->Detail)
        level = Page()->Detail->Updatelevel();
    if (!total.Initialized)
        total.Initialize();
    // When IntegerTotal answers that the level's sum is an integer, it is formatted as one.
    // Otherwise the float total is formatted, or 0.0 when no level was found.
    if (int64_t sum = 0; level && total.IntegerTotal(level->Index, sum)) {
        TVynInteger value; // an integer sum, formatted from its own 64 bits
        value.SetAsLargeInt(sum);
        return FFormat->FormatData(value);
    }
    TVynFloat value;
    value.SetAsFloat(level ? total.Total(level->Index) : 0.0);
    return FFormat->FormatData(value);
}

AnsiString TVynTVLabel::GetText()
{
    AnsiString text;
    // The order of choice is variable text, Caption, the first of Lines, then the design caption.
    // A variable initialized here shows its Data, except for blob types; one already initialized
    // shows DisplayData only while Running and valid.
    if (auto *total = dynamic_cast<TVynTotalvar *>(FVariable)) {
        text = TotalText(*total);
    } else if (FVariable) {
        if (!FVariable->Initialized) {
            FVariable->Initialize();
            if (FVariable->IsValid() && !IsBlobType(FVariable->DataType()))
                text = FFormat->FormatData(FVariable->Data());
        } else if (FVariable->Running && FVariable->IsValid()) {
            text = FFormat->FormatData(FVariable->DisplayData());
        }
    }
    if (!text.empty())
        return text;
    if (!Caption.empty())
        return Caption;
    if (FLines->Count() > 0)
        return (*FLines)[0];
    return DesignCaption();
}

// While painting, the label shows a prompt when nothing is assigned; when printing it shows an
// empty string.
AnsiString TVynTVLabel::DesignCaption()
{
    if (FVariable)
        return FVariable->Name();
    return Painting ? AnsiString("Fill in variable.") : AnsiString();
}

AnsiString TVynTextLabel::DesignCaption()
{
    if (!Caption.empty())
        return Caption;
    return Painting ? AnsiString("Fill in caption.") : AnsiString();
}

// Text labels ignore any variable: Caption, then the first line, then the design caption.
AnsiString TVynTextLabel::GetText()
{
    if (!Caption.empty())
        return Caption;
    if (Lines().Count() > 0)
        return Lines()[0];
    return DesignCaption();
}

// Memo and blob variables use the memo path even without WrapText; graphics do not.
bool TVynTVLabel::IsMultiLine()
{
    if (WrapText)
        return true;
    if (FVariable) {
        TVynDataType t = FVariable->DataType();
        return t == dtMemo || t == dtBlob;
    }
    return false;
}

// Rebuilds the memo from scratch, taking its layout settings from the label. The text sources
// follow GetText's order, except that a variable's memo or blob is streamed whole and all of Lines
// is loaded, not just the first. WrapLines then splits the text into lines.
void TVynTVLabel::BuildText()
{
    FMemo.Text().Clear();
    if (TVynPage *page = Page())
        FMemo.TextDriverCompatibility = page->PageSetup().TextDriverCompatibility;
    FMemo.PixelsPerInch = PixelsPerInch();
    FMemo.SetFont(LabelFont());
    // The text width leaves out the margin on both sides: 65 - 2 * 2 = 61.
    FMemo.Width = Width - 2 * BorderMargin;
    FMemo.WrapText = WrapText;
    FMemo.WrapHeightPercent = WrapHeightPercent;
    FMemo.SuppressBlankLines = SuppressBlankLines;
    FMemo.SuppressWhiteSpace = SuppressWhiteSpace;
    FMemo.Alignment = JustifyMemo ? maJustify : AlignHorizontal == laCenter ? maCenter
                                            : AlignHorizontal == laRight  ? maRight
                                                                          : maLeft;
    if (auto *total = dynamic_cast<TVynTotalvar *>(FVariable)) {
        LoadText(FMemo, TotalText(*total)); // its figure, as on one line
    } else if (TVynVar *v = ValidVariable()) {
        TVynDataType t = v->DataType();
        // Memo and blob content is streamed raw, and other types go through the format. Either
        // stream is rewound before loading.
        TStream &s = (t == dtMemo || t == dtBlob) ? static_cast<TStream &>(v->GetAsStream())
                                                  : static_cast<TStream &>(FFormat->FormatToStream(v->Data()));
        s.SetPosition(0);
        FMemo.LoadFromStream(s);
    } else if (!Caption.empty()) {
        LoadText(FMemo, Caption);
    } else if (FLines->Count() > 0) {
        LoadText(FMemo, FLines->Text());
    } else {
        LoadText(FMemo, DesignCaption());
    }
    FMemo.WrapLines();
}

void TVynTVLabel::KeptText()
{
    // Built once, so every part of a print reads the same lines. A change in between is seen only
    // after EndText.
    if (FTextKept)
        return;
    BuildText();
    FTextKept = true; // until the print ends (printed, or the next print starts)
}

// For Top 4, Height 17, margin 2, line height 13, 10 lines and space 60, a first part fits (60 - 4
// - 4) / 13 = 4 lines and answers 4 + 52 + 4 = 60. Top + Height, 21, is below that, so 60 stands.
int TVynTVLabel::MeasureRemaining(int space)
{
    KeptText();
    const int lines = FMemo.LineCount();
    // Past the first part, with SuppressWhiteSpace, empty lines at the head of what is left are
    // skipped by moving NextLine.
    if (SuppressWhiteSpace && !FirstPart)
        while (NextLine < lines && FMemo.Lines()[NextLine].empty())
            ++NextLine;
    // A label that does not stretch reaches Top + Height whatever is left.
    if (!Stretch)
        return Top + Height;
    const int h = std::max(1, FMemo.LineHeight());
    const int left = std::max(0, lines - NextLine);
    if (FirstPart) {
        // Room below Top that is shorter than the label answers its full Top + Height.
        if (space - Top < Height)
            return Top + Height;
        int n = std::min(std::max(0, (space - Top - 2 * BorderMargin) / h), left);
        int answer = Top + n * h + 2 * BorderMargin;
        if (Top + Height > answer && space >= Top + Height)
            answer = Top + Height;
        return answer;
    }
    // A later part has no Top offset. With space 40, margin 2 and line height 13, n = 2 and the
    // answer is 26 + 4 + 1 = 31.
    int n = std::min(std::max(0, (space - 2 * BorderMargin) / h), left);
    return n * h + 2 * BorderMargin + 1;
}

// Draws the next n lines from NextLine and answers the height used. With Stretch, n is as many
// lines as fit in the space less the margins: at least one on a first part or when a line is
// forced, and no more than remain. Printed is set once the last line is reached. Without Stretch,
// the fixed Height takes as many lines as fit, at least one, and the label is printed.
int TVynTVLabel::DrawChunk(TQelCanvas &canvas, const TRect &rect, int space, int forceLine)
{
    canvas.SetFontAngle(0);
    KeptText();
    const int h = std::max(1, FMemo.LineHeight()); // a zero line height must not divide
    const int lines = FMemo.LineCount();
    space = std::max(0, space);
    int n, height;
    if (Stretch) {
        n = std::max(0, (space - 2 * BorderMargin) / h);
        if (FirstPart || forceLine)
            n = std::max(n, 1); // a line taller than the room still prints: the run moves on
        n = std::min(n, std::max(0, lines - NextLine));
        height = n * h + 2 * BorderMargin;
        Printed = lines <= 0 || NextLine + n >= lines;
        // When no line fits but lines remain, the chunk answers the whole space.
        if (n == 0 && lines > 0)
            height = space;
        // A first part never answers less than the label's Height.
        if (FirstPart)
            height = std::max(height, Height);
    } else {
        height = Height;
        n = std::min(std::max(1, (Height - 2 * BorderMargin) / h), lines);
        Printed = true;
    }
    PaintBackground(canvas, Bounds(rect.Left, rect.Top, Width, height - 1));
    if (n > 0) {
        FMemo.FirstLine = NextLine;
        FMemo.LastLine = NextLine + n - 1;
        FMemo.DrawWrapped(canvas, rect.Left + BorderMargin, rect.Top + BorderMargin); // BuildText wrapped
    }
    // While painting, the border follows the rect passed in; when printing, it follows the height
    // this chunk used.
    PaintBorder(canvas, Painting ? rect : Bounds(rect.Left, rect.Top, Width, height), BorderType, Painting);
    NextLine += n;
    if (Printed)
        EndText();
    return height;
}

// With UseDisplayText, a database variable shows its DisplayText instead of formatted data.
AnsiString TVynTVLabel::LineText()
{
    if (auto *db = dynamic_cast<TVynDBVar *>(FVariable); db && UseDisplayText)
        return db->DisplayText();
    return GetText();
}

void TVynTVLabel::Draw(TQelCanvas &canvas, const TRect &rect, int height)
{
    // Multi-line labels draw through DrawChunk, with height as the room left.
    if (IsMultiLine()) {
        DrawChunk(canvas, rect, height, false);
        return;
    }
    int x = TextAnchorX(rect.Left), y = TextAnchorY(rect.Top);
    AnsiString text;
    if (TVynVar *v = ValidVariable(); v && !dynamic_cast<TVynTotalvar *>(v)) {
        // With SuppressRepeats, a value whose text matches the previous one draws nothing at all:
        // no background, no text, no border.
        if (SuppressRepeats && v->Previous() && v->Data().GetAsString() == v->Previous()->GetAsString())
            return;
        text = LineText();
    } else {
        text = GetText();
    }
    PaintBackground(canvas, rect);
    canvas.SetFont(LabelFont());
    canvas.SetTextAlign(TextAlignFlags());
    canvas.SetFontAngle(RotateFont);
    if (ClipText())
        canvas.TextRect(rect, x, y, text);
    else
        canvas.TextOut(x, y, text);
    PaintBorder(canvas, rect, BorderType, Painting);
}

void TVynTVLabel::Print(TVynPage &page, int height)
{
    Printed = false;
    EndText(); // a print of its own: the text as it is now
    if (CanPrint()) {
        DoBeforePrint();
        // A whole print starts the memo again at its first line, as a first part.
        NextLine = 0;
        FirstPart = true;
        // For multi-line labels, height becomes the room below the label's Top.
        if (IsMultiLine())
            height -= Top;
        if (page.Canvas)
            Draw(*page.Canvas, Bounds(page.X + Left, page.Y + Top, Width, Height), height);
        DoAfterPrint();
    }
    Printed = true;
}

void TVynTVLabel::PrepareStretch()
{
    Printed = false;
    EndText();
    Printed = !CanPrint();
    TVynPage *page = Page();
    // Rich text output with RtfPrint off marks the label printed at once.
    if (!RtfPrint && page && page->OutputType == otRichText)
        Printed = true;
    if (Printed)
        return;
    NextLine = 0;
    FirstPart = true;
    KeptText(); // every part of this print draws from these lines
}

int TVynTVLabel::MeasurePart(TVynPage &, int space)
{
    if (!CanPrint())
        return 0;
    if (!IsMultiLine())
        return Top + Height;
    return MeasureRemaining(space);
}

int TVynTVLabel::PrintPart(TVynPage &page, int space, int)
{
    if (!CanPrint()) {
        Printed = true;
        return 0;
    }
    if (!IsMultiLine()) {
        TVynLabel::Print(page, space);
        Printed = true;
        return Top + Height;
    }
    // A first part runs the before-print handler, starts at Top and takes Top off the space; its
    // answer adds Top back. Later parts start one pixel below page.Y.
    const bool first = FirstPart;
    TRect rect;
    if (first) {
        if (OnBeforePrint)
            EndText(); // the handler may change what the label shows
        DoBeforePrint();
        rect = Bounds(page.X + Left, page.Y + Top, Width, Height);
        space -= Top;
    } else {
        rect = Bounds(page.X + Left, page.Y + 1, Width, Height);
    }
    // A part that starts at the page's TopY forces at least one line.
    const bool forceLine = page.Y == page.TopY;
    int height;
    if (page.Canvas) {
        height = DrawChunk(*page.Canvas, rect, space, forceLine);
    } else {
        // Without a page canvas, a scratch canvas still runs DrawChunk, so NextLine and Printed
        // advance as though the lines were drawn.
        TQelCanvas scratch;
        scratch.SetOutputMode(3);
        height = DrawChunk(scratch, rect, space, forceLine);
    }
    if (first)
        height += Top;
    // OnAfterPrint fires once, on the part that finishes the text.
    if (Printed)
        DoAfterPrint();
    FirstPart = false;
    return height;
}

// In rich text each memo line goes on its own rtf line from Row onward: line - Row picks the memo
// line, and each tab piece gets its own stop.
void TVynTVLabel::WriteRtfTabStops(TVynPage &, TVynRtfFile &rtf, int line)
{
    if (!RtfPrint || line < Row || !CanPrint())
        return;
    const int ppi = PixelsPerInch();
    if (!IsMultiLine()) {
        if (line == Row)
            rtf.AddTabStop(Twips(TabAnchor(), ppi), TabAlignment());
        return;
    }
    KeptText();
    const int i = line - Row;
    if (i >= FMemo.LineCount())
        return;
    FMemo.SplitTabs(FMemo.Lines()[i]);
    const auto &pieces = FMemo.TabPieces();
    for (size_t k = 0; k < pieces.size(); ++k) {
        const TQelTabStringPos &p = pieces[k];
        int x;
        // Center puts a single piece at the label's center and several at each piece's center.
        // Right ends the last piece at the right anchor and places earlier ones back from the
        // right edge. Left starts each piece at its position past the anchor and margin: for Left
        // 10, margin 2 and position 30, x = 11 + 2 + 30 = 43.
        if (AlignHorizontal == laCenter)
            x = pieces.size() == 1 ? Left + Width / 2 : Left + BorderMargin + p.Position + p.Width / 2;
        else if (AlignHorizontal == laRight)
            x = k + 1 == pieces.size() ? LineAnchor() - BorderMargin
                                       : LineAnchor() - BorderMargin - Width + p.Position + p.Width;
        else
            x = LineAnchor() + BorderMargin + p.Position;
        rtf.AddTabStop(Twips(x, ppi), TabAlignment());
    }
}

void TVynTVLabel::WriteRtfText(TVynPage &, TVynRtfFile &rtf, int line)
{
    if (!RtfPrint || !CanPrint())
        return;
    TFont plain;
    plain.Assign(LabelFont());
    plain.SetStyle(TFontStyles(plain.Style()) >> fsUnderline);
    if (!IsMultiLine()) {
        if (line != Row)
            return;
        DoBeforePrint();
        rtf.SetFont(plain);
        rtf.WriteTab();
        rtf.SetFont(LabelFont());
        rtf.WriteText(LineText());
        DoAfterPrint();
        Printed = true;
        return;
    }
    KeptText();
    // An empty memo is printed and done at once.
    if (FMemo.LineCount() <= 0) {
        Printed = true;
        EndText();
        return;
    }
    const int i = line - Row;
    if (i < 0 || i >= FMemo.LineCount())
        return;
    DoBeforePrint();
    rtf.SetFont(plain);
    FMemo.SplitTabs(FMemo.Lines()[i]);
    for (const TQelTabStringPos &p : FMemo.TabPieces()) {
        rtf.WriteTab();
        rtf.SetFont(LabelFont());
        rtf.WriteText(p.Text);
    }
    DoAfterPrint();
    // The last memo line marks the label printed and ends its kept text.
    if (i + 1 >= FMemo.LineCount()) {
        Printed = true;
        EndText();
    }
}

const TClassInfo &TVynTextLabel::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TVynTextLabel>("TVynTextLabel", &TVynTVLabel::StaticClassInfo()).Creatable().Build();
    return info;
}

const TClassInfo &TVynvarlabel::StaticClassInfo()
{
    using T = TVynvarlabel;
    // Only the variable label stores Variable, DataFormat, SuppressRepeats and UseDisplayText.
    static const TClassInfo info = TClassBuilder<T>("TVynvarlabel", &TVynTVLabel::StaticClassInfo())
                                       .Creatable()
                                       .Component("Variable", &T::Variable, &T::SetVariable)
                                       .Nested("DataFormat", [](T &l) { return &l.DataFormat(); })
                                       .Boolean("SuppressRepeats", &T::SuppressRepeats, &T::SuppressRepeats, false)
                                       .Boolean("UseDisplayText", &T::UseDisplayText, &T::UseDisplayText, false)
                                       .Build();
    return info;
}

//----- bar code labels

const TClassInfo &TVynBarCodeLabel::StaticClassInfo()
{
    using T = TVynBarCodeLabel;
    static const TClassInfo info =
        TClassBuilder<T>("TVynBarCodeLabel", &TVynLabel::StaticClassInfo())
            .Creatable()
            .Enum("Align", &T::Align, &T::Align, AlignInfo, 0)
            .Enum("AlignVertical", &T::AlignVertical, &T::AlignVertical, VynVerticalAlignInfo, laBottom)
            .Enum("AlignHorizontal", &T::AlignHorizontal, &T::AlignHorizontal, VynHorizontalAlignInfo, laLeft)
            .Integer("Color", &T::Color, &T::Color, clWindow, &ColorIdents())
            .Boolean("ParentColor", &T::ParentColor, &T::ParentColor, true)
            .Boolean("Transparent", &T::Transparent, &T::Transparent, true)
            .Enum("BorderType", &T::BorderType, &T::BorderType, VynBorderTypeInfo, btNone)
            .Integer("BorderMargin", &T::BorderMargin, &T::BorderMargin, 2)
            .Component("Variable", &T::Variable, &T::SetVariable)
            .Enum("Direction", &T::Direction, &T::Direction, VynDirectionInfo, bdHorizontal)
            .Integer("NarrowWidth", &T::NarrowWidth, &T::NarrowWidth, 1)
            .Integer("WideWidth", &T::WideWidth, &T::WideWidth, 3)
            .Nested("BarCodeBrush", [](T &l) { return &l.BarCodeBrush; })
            .Enum("BarCodeType", &T::BarCodeType, &T::BarCodeType, VynBarCodeTypeInfo, bct3of9)
            .Boolean("WidthInInches_1000", &T::WidthInInches_1000, &T::WidthInInches_1000, false)
            .Build();
    return info;
}

TVynBarCodeLabel::TVynBarCodeLabel(TComponent *owner) : TVynLabel(owner) {}

TVynBarCodeLabel::~TVynBarCodeLabel() = default;

void TVynBarCodeLabel::SetVariable(TVynVar *v)
{
    FVariable = v;
    if (v)
        FreeNotification(v);
}

void TVynBarCodeLabel::Notification(TComponent *component, TOperation operation)
{
    if (operation == opRemove && component == FVariable)
        FVariable = nullptr;
}

AnsiString TVynBarCodeLabel::DesignCaption()
{
    return FVariable ? FVariable->Name() : AnsiString("Fill in variable.");
}

void TVynBarCodeLabel::Draw(TQelCanvas &canvas, const TRect &rect, int height)
{
    PaintBackground(canvas, rect);
    TVynVar *v = FVariable;
    if (v && !v->Initialized)
        v->Initialize();
    // Without a valid variable, the base Draw prints the variable's name, or the prompt when there
    // is none.
    if (!v || !v->IsValid()) {
        TVynLabel::Draw(canvas, rect, height);
        return;
    }
    std::unique_ptr<TQelBarCode> painter;
    if (BarCodeType == bct2of5)
        painter = std::make_unique<TQel2of5BarCode>();
    else
        painter = std::make_unique<TQel3of9BarCode>();
    painter->NarrowWidth = NarrowWidth;
    painter->WideWidth = WideWidth;
    painter->Vertical = Direction == bdVertical;
    painter->InThousandths = WidthInInches_1000;
    AnsiString text = v->GetAsString();
    // Lower-case ASCII letters are upper-cased before measuring and drawing; other characters pass
    // as they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    std::unique_ptr<TDeviceContext> screen = CreateScreenDC();
    // The painter object only measures the code's width, against a screen device context. The
    // canvas draws the bars with the same settings.
    const int w = painter->CodeWidth(*screen, text);
    int dx, dy, length = 0, barHeight = 0;
    // Horizontal codes are aligned across by w, and their bars span the height less both margins
    // while length stays 0. Vertical codes are aligned down by w, and length spans the width less
    // the margins while barHeight stays 0. With width 100, w 60 and center alignment, dx = 20.
    if (!painter->Vertical) {
        dx = AlignHorizontal == laCenter ? (Width - w) / 2
             : AlignHorizontal == laRight ? Width - w - BorderMargin
                                          : BorderMargin;
        dy = BorderMargin;
        barHeight = Height - 2 * BorderMargin;
    } else {
        dy = AlignVertical == laTop                                         ? BorderMargin
             : AlignVertical == laMiddle || AlignVertical == laCenterVert ? (Height - w) / 2
                                                                            : Height - w - BorderMargin;
        dx = BorderMargin;
        length = Width - 2 * BorderMargin;
    }
    canvas.SetBrush(BarCodeBrush.Brush);
    if (BarCodeType == bct2of5)
        canvas.BarCode2of5(rect.Left + dx, rect.Top + dy, length, barHeight, NarrowWidth, WideWidth,
                           WidthInInches_1000, painter->Vertical, text);
    else
        canvas.BarCode3of9(rect.Left + dx, rect.Top + dy, length, barHeight, NarrowWidth, WideWidth,
                           WidthInInches_1000, painter->Vertical, text);
    PaintBorder(canvas, rect, BorderType, Painting);
}

//----- vertical dividers

const TClassInfo &TVynVerticalDivider::StaticClassInfo()
{
    using T = TVynVerticalDivider;
    static const TClassInfo info = TClassBuilder<T>("TVynVerticalDivider", &TVynLabel::StaticClassInfo())
                                       .Creatable()
                                       .Integer("Color", &T::Color, &T::Color, clWindow, &ColorIdents())
                                       .Boolean("ParentColor", &T::ParentColor, &T::ParentColor, true)
                                       .Integer("DividerWidth", &T::DividerWidth, &T::SetDividerWidth, 1)
                                       .Integer("DividerColor", &T::DividerColor, &T::DividerColor, clBlack,
                                                &ColorIdents())
                                       .Build();
    return info;
}

TVynVerticalDivider::TVynVerticalDivider(TComponent *owner) : TVynLabel(owner)
{
    // Off a band the divider takes 2 by 1000.
    FitToBand();
}

void TVynVerticalDivider::SetDividerWidth(int v)
{
    // Negative widths clamp to 0, and the control is resized to fit.
    FDividerWidth = std::max(0, v);
    FitToBand();
}

// Top is 1 and Width is the divider plus one, added with saturation. On a band, Height is the
// band's height less 1. Off a band the divider is 2 wide and 1000 high, whatever DividerWidth is.
void TVynVerticalDivider::FitToBand()
{
    Top = 1;
    Width = SatAdd(FDividerWidth, 1);
    if (TVynBand *band = Band())
        Height = SatSub(band->Height, 1);
    else {
        Width = 2;
        Height = 1000;
    }
}

void TVynVerticalDivider::ParentChanged(TVynControl *oldParent)
{
    // Refits after the parent changes, because the band whose height it follows may be a different
    // one.
    TVynLabel::ParentChanged(oldParent);
    FitToBand();
}

void TVynVerticalDivider::Loaded()
{
    TVynLabel::Loaded();
    // Refits after loading, once the stored width and parent are in place.
    FitToBand();
}

// A width of 0 draws a thin pen line; otherwise a bar DividerWidth wide is filled in DividerColor.
// Both start at rect.Top - 1, which cancels Top = 1, and run down height pixels.
void TVynVerticalDivider::Draw(TQelCanvas &canvas, const TRect &rect, int height)
{
    if (FDividerWidth == 0) {
        TPen pen = canvas.Pen();
        pen.SetStyle(psSolid);
        pen.SetWidth(0);
        canvas.SetPen(pen);
        canvas.MoveTo(rect.Left, rect.Top - 1);
        canvas.LineTo(rect.Left, rect.Top + height);
        return;
    }
    TBrush brush;
    brush.SetColor(DividerColor);
    brush.SetStyle(bsSolid);
    canvas.SetBrush(brush);
    canvas.FillRect(Bounds(rect.Left, rect.Top - 1, FDividerWidth, height));
}

// Draws down the height passed as the third argument, not its own Height, and answers 0 as its
// bottom.
int TVynVerticalDivider::PrintPart(TVynPage &page, int, int height)
{
    if (CanPrint()) {
        DoBeforePrint();
        if (page.Canvas)
            Draw(*page.Canvas, Bounds(page.X + Left, page.Y + Top, Width, Height), height);
        DoAfterPrint();
    }
    Printed = true;
    return 0;
}

// Measures as its full Height.
int TVynVerticalDivider::MeasurePart(TVynPage &, int)
{
    return Height;
}

} // namespace qel
