// Bands, the attached band kinds, groups and reserved space of a report page.
//
// A band is a horizontal strip of a page's layout: it holds labels (VynCtrl.h), decides whether
// it prints (Visible, the repeat-only flag of the page, OnPrintWhen), draws its shading, colour
// and border and lets its labels draw, in one piece (PrintBand) or, stretching, in as many parts
// as page breaks need (BeginStretch, MeasureStretch / PrintStretch per part, EndStretch), or
// line by line into the RTF writer (PrintRtf). Attached bands (sub, overlay, sub-data, data head
// and foot bands) name the band they print with (Band); groups name their break variable and
// their header and footer bands. Where bands go and when pages break is the page's business
// (VynPage.h).
//
// Every band, group and label belongs to the form; the page and the band only list them. Bands
// and groups may only be placed on a page (attached bands and groups on a group page); anything
// else is refused silently. Handlers a band calls: OnPrintWhen (raising counts as false),
// OnBeforePrint and OnAfterPrint (raising goes to the exception reporter, printing goes on).
#pragma once

#include "platform/data/DataSet.h"
#include "platform/gdi/Graphics.h"
#include "report/engine/VynControl.h"
#include "report/engine/VynFont.h"

#include <functional>
#include <memory>
#include <vector>

namespace qel
{

class TVynBand;
class TVynLabel;
class TVynLevel;
class TVynPage;
class TVynRtfFile;
class TVynVar;

enum TVynBorderType : uint8_t { btNone, btSingle, btUnderLine };
enum TVynDataRange : uint8_t { drAllRecords, drSingleRecord };
extern const TEnumInfo VynBorderTypeInfo, VynDataRangeInfo, QelShadePercentInfo;

using TVynPrintWhenEvent = std::function<void(TVynBand *band, bool &result)>;
using TVynBandPrintEvent = std::function<void(TVynBand *band)>;

// Space a band keeps free below itself: Band's height x BandCount + Space, or Space alone.
// It belongs to its band, which hears of the end of the band named here.
class TVynReserveSpace : public TPersistent
{
    QEL_CLASS_INFO()
public:
    explicit TVynReserveSpace(TComponent &owner) : Band(owner) {}
    TVynRef<TVynBand> Band; // not owned; cleared when that band is freed
    int BandCount = 1;
    int Space = 0;
    int64_t Needed() const; // in 64 bits: a run refuses what a page cannot hold (CheckGeometry)
    TVynBand *GetBand() const { return Band; }
    void SetBand(TVynBand *band) { Band = band; }
};

class TVynBand : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynBand(TComponent *owner = nullptr);
    ~TVynBand() override;

    //----- published
    AnsiString BandName;
    bool Stretch = false;
    bool NewPage = false;
    bool NewPageRepeat = false;
    bool KeepTogether = false;
    TVynBorderType BorderType = btNone;
    int Shade = 0; // TQelShadePercent
    TColor Color = clBtnFace;
    bool ParentColor = true;
    bool ParentFont = true;
    TVynPrintWhenEvent OnPrintWhen;
    TVynBandPrintEvent OnBeforePrint, OnAfterPrint;
    TVynLevel *Updatelevel() const { return FUpdatelevel; }
    void SetUpdatelevel(TVynLevel *level);
    TVynReserveSpace &ReserveSpace() { return FReserveSpace; }
    TVynFontProperty &FontProperty() { return FFont; }
    const TFont &Font() const; // its own, else the page's
    // The colour the band fills with: its Color, or with ParentColor its page's (white without one).
    TColor EffectiveColor() const;

    //----- run state
    TVynPage *Page() const;
    const std::vector<TVynLabel *> &Labels() const { return FLabels; }
    bool Printing = false;
    // True while the page prints the bands a page break interrupted: the band may then print only
    // if NewPageRepeat is set. Asked of the page, so a page break costs nothing per band.
    bool RepeatOnly() const;
    bool Finished = false;
    bool FirstPart = false;
    int TreeIndex = -1;
    bool SavedNewPage = false;
    uint8_t SavedOutputMode = 0;

    bool CanPrint();
    int PrintHeight() { return CanPrint() ? Height : 0; }
    virtual void PrintBand(TVynPage &page);
    virtual void BeginStretch();
    virtual int MeasureStretch(TVynPage &page, int space);
    virtual int PrintStretch(TVynPage &page, int space);
    virtual void EndStretch() { Printing = false; }
    virtual void PrintRtf(TVynPage &page, TVynRtfFile &rtf);

    void AddLabel(TVynLabel *label);
    void RemoveLabel(TVynLabel *label);
    void Notification(TComponent *component, TOperation operation) override;

protected:
    bool CanSetParent(TVynControl *parent) override;
    void ParentChanged(TVynControl *oldParent) override;
    void DoBeforePrint();
    void DoAfterPrint();
    // Shading, colour and border of the band's area, height tall, at the page's origin.
    void DrawBackground(TVynPage &page, int height);

private:
    TVynLevel *FUpdatelevel = nullptr;
    TVynReserveSpace FReserveSpace;
    TVynFontProperty FFont;
    std::vector<TVynLabel *> FLabels;
};

// The band kinds that print with another band.
class TVynAttachedBand : public TVynBand
{
    QEL_CLASS_INFO()
public:
    using TVynBand::TVynBand;
    ~TVynAttachedBand() override;
    TVynBand *AttachedTo() const { return FBand; }
    // Refuses (EComponentError) a band that would close a ring of attached bands; while a
    // definition loads, Loaded checks the ring once every reference is resolved.
    void SetAttachedTo(TVynBand *band);
    int Order = 0;
    void Notification(TComponent *component, TOperation operation) override;
    void Loaded() override;

protected:
    bool CanSetParent(TVynControl *parent) override;

private:
    // Walks the chain from `band` taken as this band's target: answers the ring it closes
    // through this band ("A -> B -> A"), else empty text. `ends` tells that the chain ends
    // without any ring; `walked` then holds the attached bands passed on the way.
    AnsiString RingThrough(TVynBand *band, std::vector<TVynAttachedBand *> &walked, bool &ends);
    void MarkChainEnds(const std::vector<TVynAttachedBand *> &walked);
    TVynBand *FBand = nullptr;
    // The generation of attachments in which the chain from this band was seen to end without
    // a ring (0: not seen). Every band on such a chain carries the mark too, so a walk that
    // meets a marked band may stop there: each band is walked once, however long the chains.
    uint64_t FChainEnds = 0;
};

class TVynSubBand : public TVynAttachedBand
{
    QEL_CLASS_INFO()
public:
    using TVynAttachedBand::TVynAttachedBand;
    bool Above = false;
};

class TVynOverlayBand : public TVynAttachedBand
{
    QEL_CLASS_INFO()
public:
    using TVynAttachedBand::TVynAttachedBand;
    bool First = true;
    int TopOffset = 0;
    int LeftOffset = 0;
    bool UseMargins = true;
};

using TVynDataFilterEvent = std::function<void(TObject *sender, bool &result)>;
class TVynSubDataBand;
using TVynBandAfterSkipEvent = std::function<void(TVynSubDataBand *band)>;

class TVynSubDataBand : public TVynAttachedBand
{
    QEL_CLASS_INFO()
public:
    using TVynAttachedBand::TVynAttachedBand;
    ~TVynSubDataBand() override;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    TVynDataRange DataRange = drAllRecords;
    bool CloseDataSet = false;
    TNotifyEvent OnDataStart, OnDataSkip, OnDataFinish;
    TVynDataFilterEvent OnDataFilter;
    TVynBandAfterSkipEvent OnAfterDataSkip;

    bool DataEnd = false; // no further record; handlers set it when they run out of data
    void DataStart();
    void DataSkip();
    void DataFinish();
    bool AcceptRecord();
    void AfterDataSkip();
    void Notification(TComponent *component, TOperation operation) override;
    void DefineProperties(TFiler &filer) override;

private:
    TDataSource *FDataSource = nullptr;
};

class TVynDataHeadBand : public TVynAttachedBand
{
    QEL_CLASS_INFO()
public:
    using TVynAttachedBand::TVynAttachedBand;
};

class TVynDataFootBand : public TVynDataHeadBand
{
    QEL_CLASS_INFO()
public:
    using TVynDataHeadBand::TVynDataHeadBand;
};

class TVynGroup : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynGroup(TComponent *owner = nullptr);
    ~TVynGroup() override;

    TVynVar *Variable() const { return FVariable; }
    void SetVariable(TVynVar *v);
    TVynBand *Header() const { return FHeader; }
    void SetHeader(TVynBand *band);
    TVynBand *Footer() const { return FFooter; }
    void SetFooter(TVynBand *band);
    TNotifyEvent OnCheckBroken;
    int LevelNumber = 0;
    AnsiString Caption;
    bool Broken = false;

    virtual void SetLevelNumber(int n);
    bool CheckBroken();
    void SetName(const AnsiString &name) override;
    void Notification(TComponent *component, TOperation operation) override;
    void DefineProperties(TFiler &filer) override;

protected:
    bool CanSetParent(TVynControl *parent) override;
    void ParentChanged(TVynControl *oldParent) override;

private:
    void NameBands();
    TVynVar *FVariable = nullptr;
    TVynBand *FHeader = nullptr;
    TVynBand *FFooter = nullptr;
};

} // namespace qel
