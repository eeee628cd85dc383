// Report labels: the printable items of a band.
//
// A label sits on a band at a design position and size in recording pixels and prints, when the
// band prints, at that position relative to the page's origin: one line of text or of a
// variable's formatted value (TVynTextLabel, TVynvarlabel), word-wrapped memo text that may go
// on over several pages (WrapText / Stretch), a bar code of a variable (TVynBarCodeLabel) or a
// vertical rule over the band's height (TVynVerticalDivider). Everything is drawn through the
// page's recording canvas, or written into the RTF writer when the page writes RTF.
//
// The band drives a label: Print (one piece), or PrepareStretch then MeasurePart / PrintPart
// per page part until Printed; RTF output calls WriteRtfTabStops then WriteRtfText per line.
// A label belongs to the form; it may only be placed on a band (elsewhere EAbort) and joins
// the band's label list there. Handlers: LabelPrintWhen (raising counts as false),
// OnBeforePrint and OnAfterPrint (raising goes to the exception reporter).
#pragma once

#include "report/engine/VynBand.h"
#include "report/engine/VynData.h"
#include "report/format/QelMemo.h"

namespace qel
{

class TQelCanvas;
class TStringList;
class TVynTotalvar;

enum TVynClipTypes : uint8_t { ctDefault, ctClip, ctNoClip };
enum TVynVerticalAlign : uint8_t { laTop, laMiddle, laBottom, laCenterVert };
enum TVynHorizontalAlign : uint8_t { laLeft, laCenter, laRight };
enum TVynDirection : uint8_t { bdVertical, bdHorizontal };
enum TVynBarCodeType : uint8_t { bct3of9, bct2of5 };
extern const TEnumInfo VynClipTypesInfo, VynVerticalAlignInfo, VynHorizontalAlignInfo, VynDirectionInfo,
    VynBarCodeTypeInfo;

class TVynLabel;
using TVynLabelPrintWhenEvent = std::function<void(TVynLabel *label, bool &result)>;
using TVynLabelPrintEvent = std::function<void(TVynLabel *label)>;

// The one-pixel border of labels, bands and the page (right and bottom are the last pixel).
void PaintBorder(TQelCanvas &canvas, const TRect &rect, TVynBorderType type, bool outline);

class TVynLabel : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynLabel(TComponent *owner = nullptr);
    ~TVynLabel() override;

    //----- published (the subclasses publish what they use)
    TVynLabelPrintWhenEvent LabelPrintWhen;
    TVynLabelPrintEvent OnBeforePrint, OnAfterPrint;
    int Row = 0;
    bool RtfPrint = true;
    TColor Color = clWindow;
    bool ParentColor = true;
    bool Transparent = true;
    TVynVerticalAlign AlignVertical = laBottom;
    TVynHorizontalAlign AlignHorizontal = laLeft;
    TVynBorderType BorderType = btNone;
    int BorderMargin = 2;
    AnsiString Caption;
    uint8_t Align = 0; // TAlign ordinal (AlignInfo): kept for designers, the bounds are stored too
    // The colour the label fills with: its Color, or with ParentColor its band's.
    TColor EffectiveColor() const;

    //----- run state
    bool Printed = false;
    bool FirstPart = false;
    bool Painting = false;
    TVynBand *Band() const;
    TVynPage *Page() const;
    int PixelsPerInch() const;

    virtual AnsiString GetText();
    virtual AnsiString DesignCaption() { return Caption; }
    virtual void Print(TVynPage &page, int height);
    virtual void PrepareStretch();
    virtual int PrintPart(TVynPage &page, int space, int height);
    virtual int MeasurePart(TVynPage &page, int space);
    virtual void WriteRtfText(TVynPage &page, TVynRtfFile &rtf, int line);
    virtual void WriteRtfTabStops(TVynPage &page, TVynRtfFile &rtf, int line);
    virtual void Draw(TQelCanvas &canvas, const TRect &rect, int height);

    bool CanPrint();
    void DoBeforePrint();
    void DoAfterPrint();
    int TextAnchorX(int left) const;
    int TextAnchorY(int top) const;
    uint16_t TextAlignFlags() const;
    virtual bool ClipText() const { return false; }
    int TabAnchor() const;
    int TabAlignment() const;
    int LineAnchor() const;
    void PaintBackground(TQelCanvas &canvas, const TRect &rect);
    virtual const TFont &LabelFont() const;
    virtual int RotateDegrees() const { return 0; }

protected:
    bool CanSetParent(TVynControl *parent) override;
    void ParentChanged(TVynControl *oldParent) override;
};

// Text and variable labels: word-wrapping memo and value format.
class TVynTVLabel : public TVynLabel
{
    QEL_CLASS_INFO()
public:
    explicit TVynTVLabel(TComponent *owner = nullptr);
    ~TVynTVLabel() override;

    TVynClipTypes ClipType = ctDefault;
    int RotateFont = 0;
    int Shade = 0;
    bool WrapText = false;
    bool Stretch = false;
    int WrapHeightPercent = 100;
    bool JustifyMemo = false;
    bool SuppressBlankLines = false;
    bool SuppressWhiteSpace = false;
    bool ParentFont = true;
    TStringList &Lines() { return *FLines; }
    TVynFontProperty &FontProperty() { return FFont; }
    TVynFormat &DataFormat() { return *FFormat; }
    TVynVar *Variable() const { return FVariable; }
    void SetVariable(TVynVar *v);
    void SetWrapText(bool v);
    void SetShade(int v);
    bool GetWrapText() const { return WrapText; }
    int GetShade() const { return Shade; }

    bool SuppressRepeats = false;
    bool UseDisplayText = false;
    int NextLine = 0;
    TQelMemo &Memo() { return FMemo; }

    virtual bool IsMultiLine();
    // Loads and wraps the text into the memo. A stretching or RTF print wraps once, when it
    // starts (PrepareStretch), and every later part draws from the lines kept until the label
    // is printed; a label print event handler may change the text, so its first part wraps
    // again after the handler ran.
    virtual void BuildText();
    int MeasureRemaining(int space);
    int DrawChunk(TQelCanvas &canvas, const TRect &rect, int space, int height);

    AnsiString GetText() override;
    AnsiString DesignCaption() override;
    void Print(TVynPage &page, int height) override;
    void PrepareStretch() override;
    int PrintPart(TVynPage &page, int space, int height) override;
    int MeasurePart(TVynPage &page, int space) override;
    void WriteRtfText(TVynPage &page, TVynRtfFile &rtf, int line) override;
    void WriteRtfTabStops(TVynPage &page, TVynRtfFile &rtf, int line) override;
    void Draw(TQelCanvas &canvas, const TRect &rect, int height) override;
    bool ClipText() const override;
    const TFont &LabelFont() const override;
    int RotateDegrees() const override { return RotateFont; }
    void DefineProperties(TFiler &filer) override;
    void Notification(TComponent *component, TOperation operation) override;

protected:
    bool HasVariable() const { return FVariable != nullptr; }
    // The variable when it is there and valid (initialized first when needed).
    TVynVar *ValidVariable();
    AnsiString LineText(); // the text a one-line label draws
    AnsiString TotalText(TVynTotalvar &total); // a total's figure, formatted
    TVynVar *FVariable = nullptr;

private:
    void KeptText(); // BuildText unless the memo holds the wrapped lines of the print under way
    void EndText() { FTextKept = false; }

    std::unique_ptr<TStringList> FLines;
    std::unique_ptr<TVynFormat> FFormat;
    TVynFontProperty FFont;
    TQelMemo FMemo;
    bool FTextKept = false; // the memo holds the lines of the print under way
};

class TVynTextLabel : public TVynTVLabel
{
    QEL_CLASS_INFO()
public:
    using TVynTVLabel::TVynTVLabel;
    bool AutoSize = false;
    AnsiString DesignCaption() override;
    bool IsMultiLine() override { return WrapText; }
    AnsiString GetText() override;
};

class TVynvarlabel : public TVynTVLabel
{
    QEL_CLASS_INFO()
public:
    using TVynTVLabel::TVynTVLabel;
};

class TVynBarCodeLabel : public TVynLabel
{
    QEL_CLASS_INFO()
public:
    explicit TVynBarCodeLabel(TComponent *owner = nullptr);
    ~TVynBarCodeLabel() override;
    TVynDirection Direction = bdHorizontal;
    int NarrowWidth = 1;
    int WideWidth = 3;
    TVynBrushProperty BarCodeBrush{clBlack, bsSolid};
    TVynBarCodeType BarCodeType = bct3of9;
    bool WidthInInches_1000 = false;
    TVynVar *Variable() const { return FVariable; }
    void SetVariable(TVynVar *v);

    AnsiString DesignCaption() override;
    void WriteRtfText(TVynPage &, TVynRtfFile &, int) override { Printed = true; }
    void WriteRtfTabStops(TVynPage &, TVynRtfFile &, int) override {}
    void Draw(TQelCanvas &canvas, const TRect &rect, int height) override;
    void Notification(TComponent *component, TOperation operation) override;

private:
    TVynVar *FVariable = nullptr;
};

class TVynVerticalDivider : public TVynLabel
{
    QEL_CLASS_INFO()
public:
    explicit TVynVerticalDivider(TComponent *owner = nullptr);
    int DividerWidth() const { return FDividerWidth; }
    void SetDividerWidth(int v);
    TColor DividerColor = clBlack;
    // Bounds forced from the band: top 1, width DividerWidth + 1, height the band's less 1.
    void FitToBand();

    int PrintPart(TVynPage &page, int space, int height) override;
    int MeasurePart(TVynPage &page, int space) override;
    void WriteRtfText(TVynPage &, TVynRtfFile &, int) override { Printed = true; }
    void WriteRtfTabStops(TVynPage &, TVynRtfFile &, int) override {}
    void Draw(TQelCanvas &canvas, const TRect &rect, int height) override;
    void Loaded() override;

protected:
    void ParentChanged(TVynControl *oldParent) override;

private:
    int FDividerWidth = 1;
};

} // namespace qel
