/*
 * Defines the printing side of report bands, attached bands, sub-data bands, groups and reserved
 * space, and registers their published properties through class builders for streaming. A band
 * prints in one of three ways. PrintBand prints it in one piece. BeginStretch starts a stretch
 * that MeasureStretch and PrintStretch then print part by part across page breaks, until Finished
 * is set. PrintRtf writes it as RTF, line by line. Attached bands refuse attachments that would
 * form a ring, and a shared generation counter lets a chain already walked be skipped. Sub-data
 * bands walk their records through DataStart, DataSkip and DataFinish, and groups detect breaks by
 * comparing their variable's value with its previous value.
 */
#include "report/engine/VynBand.h"

#include "platform/classes/Filer.h"
#include "platform/classes/Persistent.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynCtrl.h"
#include "report/engine/VynPage.h"
#include "report/engine/VynRtf.h"
#include "report/engine/VynUtil.h"
#include "report/engine/VynVars.h"
#include "report/format/QelCanvas.h"
#include "report/format/QelOutput.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

namespace qel
{

// Each name list follows its enum's declaration order, so a name's position in the list is the
// stored value; Shade is an index into the last list.
const TEnumInfo VynBorderTypeInfo{"TVynBorderType", {"btNone", "btSingle", "btUnderLine"}};
const TEnumInfo VynDataRangeInfo{"TVynDataRange", {"drAllRecords", "drSingleRecord"}};
const TEnumInfo QelShadePercentInfo{"TQelShadePercent",
                                    {"spNone", "spVeryDark", "spDark", "spMedDark", "spMedium", "spMedLight", "spLight"}};

//----- reserved space

const TClassInfo &TVynReserveSpace::StaticClassInfo()
{
    using T = TVynReserveSpace;
    // The defaults given here, BandCount 1 and Space 0, match the field initializers in the
    // header.
    static const TClassInfo info = TClassBuilder<T>("TVynReserveSpace", &TPersistent::StaticClassInfo())
                                       .Component("Band", &T::GetBand, &T::SetBand)
                                       .Integer("BandCount", &T::BandCount, &T::BandCount, 1)
                                       .Integer("Space", &T::Space, &T::Space, 0)
                                       .Build();
    return info;
}

int64_t TVynReserveSpace::Needed() const
{
    // With a band, the result is its height times BandCount plus Space. Height 20, BandCount 3 and
    // Space 5 give 65. Without a band, only Space counts. The product is taken in 64 bits, so a
    // large BandCount cannot overflow int.
    return Band ? int64_t(Band->Height) * BandCount + Space : int64_t(Space);
}

//----- bands

const TClassInfo &TVynBand::StaticClassInfo()
{
    using T = TVynBand;
    // ReserveSpace and Font are nested objects reached through lambdas, so they stream as
    // sub-properties. The defaults for Color and Shade (0, spNone) match the header's
    // initializers.
    static const TClassInfo info =
        TClassBuilder<T>("TVynBand", &TVynControl::StaticClassInfo())
            .Creatable()
            .String("BandName", &T::BandName, &T::BandName)
            .Component("Updatelevel", &T::Updatelevel, &T::SetUpdatelevel)
            .Boolean("Stretch", &T::Stretch, &T::Stretch, false)
            .Boolean("NewPage", &T::NewPage, &T::NewPage, false)
            .Boolean("NewPageRepeat", &T::NewPageRepeat, &T::NewPageRepeat, false)
            .Boolean("KeepTogether", &T::KeepTogether, &T::KeepTogether, false)
            .Nested("ReserveSpace", [](T &b) { return &b.ReserveSpace(); })
            .Enum("BorderType", &T::BorderType, &T::BorderType, VynBorderTypeInfo, btNone)
            .Enum("Shade", &T::Shade, &T::Shade, QelShadePercentInfo, 0)
            .Integer("Color", &T::Color, &T::Color, clBtnFace, &ColorIdents())
            .Boolean("ParentColor", &T::ParentColor, &T::ParentColor, true)
            .Boolean("ParentFont", &T::ParentFont, &T::ParentFont, true)
            .Nested("Font", [](T &b) { return &b.FontProperty(); })
            .Event("OnPrintWhen", &T::OnPrintWhen)
            .Event("OnBeforePrint", &T::OnBeforePrint)
            .Event("OnAfterPrint", &T::OnAfterPrint)
            .Build();
    return info;
}

// FReserveSpace gets this band as its owner, so its Band reference is tied to this band's lifetime
// notifications.
TVynBand::TVynBand(TComponent *owner) : TVynControl(owner), FReserveSpace(*this)
{
    BandName = " ";
}

// A copy of the list is walked because detaching a label may reach RemoveLabel and erase from
// FLabels while the loop runs. The band then leaves its page, so ParentChanged drops it from the
// page's lists.
TVynBand::~TVynBand()
{
    for (TVynLabel *l : std::vector<TVynLabel *>(FLabels))
        l->SetParent(nullptr);
    SetParent(nullptr);
}

void TVynBand::SetUpdatelevel(TVynLevel *level)
{
    // FreeNotification makes Notification run when the level is freed, and Notification clears the
    // pointer then.
    FUpdatelevel = level;
    if (level)
        FreeNotification(level);
}

TVynPage *TVynBand::Page() const
{
    // Null both when there is no parent and when the parent is not a page.
    return dynamic_cast<TVynPage *>(Parent());
}

const TFont &TVynBand::Font() const
{
    // A font that is stored, or ParentFont set to false, makes the band use its own font.
    // Otherwise it uses the page's font, and with no page it falls back to its own.
    if (!ParentFont || FFont.Stored)
        return FFont.Font;
    if (TVynPage *page = Page())
        return page->Font();
    return FFont.Font;
}

TColor TVynBand::EffectiveColor() const
{
    if (!ParentColor)
        return Color;
    TVynPage *page = Page();
    // White is also the colour at which DrawBackground skips the fill.
    return page ? page->Color : clWhite;
}

bool TVynBand::CanSetParent(TVynControl *parent)
{
    // Only a page is accepted; attached bands override this to accept group pages.
    return dynamic_cast<TVynPage *>(parent) != nullptr;
}

void TVynBand::ParentChanged(TVynControl *oldParent)
{
    // The old page forgets the band before the new one lists it, so the band never stays listed on
    // two pages.
    if (auto *old = dynamic_cast<TVynPage *>(oldParent))
        old->RemoveBand(this);
    if (TVynPage *page = Page())
        page->AddBand(this);
}

void TVynBand::Notification(TComponent *component, TOperation operation)
{
    // Only removals matter. The update level is cleared on a match, and the reserve space's Band
    // reference is told of every removal.
    if (operation != opRemove)
        return;
    if (component == FUpdatelevel)
        FUpdatelevel = nullptr;
    FReserveSpace.Band.Forget(component);
}

void TVynBand::AddLabel(TVynLabel *label)
{
    // A label is listed once in the band, but the page is told on every call, even for a label
    // already listed.
    if (std::find(FLabels.begin(), FLabels.end(), label) == FLabels.end())
        FLabels.push_back(label);
    if (TVynPage *page = Page())
        page->AddLabel(label);
}

void TVynBand::RemoveLabel(TVynLabel *label)
{
    // The erase-remove idiom drops every occurrence; a label not listed leaves the band's list
    // unchanged.
    FLabels.erase(std::remove(FLabels.begin(), FLabels.end(), label), FLabels.end());
    if (TVynPage *page = Page())
        page->RemoveLabel(label);
}

bool TVynBand::RepeatOnly() const
{
    // A band's parent is a page or none (CanSetParent): asked at every print, without a cast.
    const auto *page = static_cast<const TVynPage *>(Parent());
    return page && page->InRepeat;
}

bool TVynBand::CanPrint()
{
    // The checks run in order, cheapest first. A hidden band, or a repeat pass on a band without
    // NewPageRepeat, returns false without calling OnPrintWhen.
    if (!Visible)
        return false;
    if (!NewPageRepeat && RepeatOnly())
        return false;
    if (OnPrintWhen)
        return VynAsk([this](bool &result) { OnPrintWhen(this, result); });
    return true;
}

void TVynBand::DoBeforePrint()
{
    if (OnBeforePrint)
        VynCall([this] { OnBeforePrint(this); });
}

void TVynBand::DoAfterPrint()
{
    if (OnAfterPrint)
        VynCall([this] { OnAfterPrint(this); });
}

void TVynBand::DrawBackground(TVynPage &page, int height)
{
    TQelCanvas *canvas = page.Canvas;
    if (!canvas)
        return;
    // The rectangle spans from the page's current X,Y to the right edge of the printable area,
    // height tall. For example, LeftMargin 50 and PrintableWidth 700 give Right 749.
    TRect rect{page.X, page.Y, page.LeftMargin() + page.PrintableWidth() - 1, page.Y + height};
    // The shading is drawn with a white solid brush, inset one unit on each side so it stays
    // inside the border. The brush is then set to clear so later drawing does not fill over the
    // shading.
    if (Shade != 0) {
        TBrush white;
        white.SetColor(clWhite);
        white.SetStyle(bsSolid);
        canvas->SetBrush(white);
        canvas->ShadeRect(TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1}, Shade);
        canvas->Brush().SetStyle(bsClear);
    }
    TColor color = EffectiveColor();
    TPen pen;
    pen.SetColor(clBlack);
    pen.SetWidth(1);
    TBrush brush;
    brush.SetColor(color);
    canvas->SetPen(pen);
    canvas->SetBrush(brush);
    // The fill takes band-relative coordinates; a white colour is never filled, which leaves the
    // page as it is.
    if (color != clWhite)
        page.FillBandRect(TRect{0, 1, page.PrintableWidth() - 1, height});
    // The border is drawn last, over both the shading and the fill.
    PaintBorder(*canvas, rect, BorderType, false);
}

void TVynBand::PrintBand(TVynPage &page)
{
    // OnBeforePrint and OnAfterPrint run even when the page is out of range; only the drawing of
    // the background and labels depends on InRange.
    if (!CanPrint())
        return;
    DoBeforePrint();
    Printing = true;
    if (page.InRange()) {
        DrawBackground(page, Height);
        // Labels print over a copy of the list, with the band's design height as the space they
        // may use.
        for (TVynLabel *label : std::vector<TVynLabel *>(FLabels))
            label->Print(page, Height);
    }
    Printing = false;
    DoAfterPrint();
}

void TVynBand::BeginStretch()
{
    // A band that cannot print is marked Finished at once, so the stretch loop takes no part from
    // it and OnBeforePrint and OnAfterPrint never run.
    if (!CanPrint()) {
        Finished = true;
        return;
    }
    DoBeforePrint();
    Printing = true;
    // OnBeforePrint runs once per stretch; the matching OnAfterPrint comes from PrintStretch on
    // the part that finishes the band.
    for (TVynLabel *label : FLabels)
        label->PrepareStretch();
    Finished = false;
    FirstPart = true;
}

int TVynBand::MeasureStretch(TVynPage &page, int space)
{
    if (!CanPrint())
        return 0;
    // A band that does not stretch is all or nothing: Height 40 with space 30 gives 0, and with
    // space 50 it gives 40.
    if (!Stretch)
        return space >= Height ? Height : 0;
    // A stretching band is measured when its design height fits, when space is -1, or when the
    // page is at its top. Without the top-of-page case, a band taller than a whole page would
    // never be placed. For example, Height 40, space 30, mid-page gives 0; the same band at the
    // top is measured.
    if (space >= Height || space == -1 || page.Y == page.TopY) {
        int needed = 0;
        for (TVynLabel *label : FLabels)
            if (!label->Printed)
                needed = std::max(needed, label->MeasurePart(page, space));
        return needed;
    }
    return 0;
}

int TVynBand::PrintStretch(TVynPage &page, int space)
{
    if (!CanPrint()) {
        Finished = true;
        return 0;
    }
    if (page.Y != page.TopY && space < Height) {
        // The rest of the page counts as used: the band starts afresh on the next page (and its
        // first part there still takes its design height).
        return space;
    }
    // The part's height is the tallest next part among the labels not yet printed. Labels 25 and
    // 60 tall give 60.
    int height = 0;
    for (TVynLabel *label : FLabels)
        if (!label->Printed)
            height = std::max(height, label->MeasurePart(page, space));
    bool inRange = page.InRange();
    if (height > 0 && inRange) {
        // The first part takes at least the design height, so Height 40 with parts of 25 give a
        // 40-tall background.
        if (FirstPart)
            height = std::max(height, Height);
        DrawBackground(page, height);
    }
    TQelOutput *output = page.Output;
    // Out of range, output is switched off so the labels still advance through their parts without
    // drawing. The saved mode is restored on both the normal and the exception path.
    SavedOutputMode = output ? output->OutputMode() : 0;
    if (output && !inRange)
        output->SetOutputMode(omNone);
    int used = 0;
    try {
        for (TVynLabel *label : std::vector<TVynLabel *>(FLabels))
            used = std::max(used, label->PrintPart(page, space, height));
    } catch (...) {
        if (output)
            output->SetOutputMode(SavedOutputMode);
        throw;
    }
    if (output)
        output->SetOutputMode(SavedOutputMode);
    // With no labels, all_of is true, so an empty band finishes on its first part.
    Finished = std::all_of(FLabels.begin(), FLabels.end(), [](TVynLabel *l) { return l->Printed; });
    // The first part reports at least the design height used, even when its labels used less.
    if (FirstPart)
        used = std::max(used, Height);
    FirstPart = false;
    if (Finished)
        DoAfterPrint();
    return used;
}

void TVynBand::PrintRtf(TVynPage &page, TVynRtfFile &rtf)
{
    if (CanPrint()) {
        // The labels are copied and sorted by tab anchor. The stable sort keeps the band's order
        // for labels with equal anchors, and the band's own list is left untouched.
        std::vector<TVynLabel *> labels = FLabels;
        for (TVynLabel *label : labels)
            label->PrepareStretch();
        std::stable_sort(labels.begin(), labels.end(),
                         [](TVynLabel *a, TVynLabel *b) { return a->TabAnchor() < b->TabAnchor(); });
        DoBeforePrint();
        Printing = true;
        rtf.UnderlineOnly = BorderType == btUnderLine;
        if (BorderType != btNone)
            rtf.BeginBorder();
        // Each pass writes one RTF paragraph: all tab stops for the line first, then each label's
        // text. The loop ends once every label reports Printed.
        for (int line = 0;; ++line) {
            // The page break applies only to the band's first line, and only when the page is not
            // already at its top.
            rtf.PageBreak = NewPage && !page.AtTop && line == 0;
            rtf.NewParagraph();
            for (TVynLabel *label : labels)
                label->WriteRtfTabStops(page, rtf, line);
            for (TVynLabel *label : labels)
                label->WriteRtfText(page, rtf, line);
            // A zero-height band opens paragraphs but never ends them.
            if (Height > 0)
                rtf.EndParagraph();
            if (std::all_of(labels.begin(), labels.end(), [](TVynLabel *l) { return l->Printed; }))
                break;
            if (line > 100000) // a label that never finishes must not stall the run
                break;
        }
        if (BorderType != btNone)
            rtf.EndBorder();
        Printing = false;
        DoAfterPrint();
    }
    // Finished is set even when the band could not print, so callers never wait on it.
    Finished = true;
}

//----- attached bands

const TClassInfo &TVynAttachedBand::StaticClassInfo()
{
    using T = TVynAttachedBand;
    // The streamed name "Band" routes through SetAttachedTo, so loading and the designer both pass
    // the ring check.
    static const TClassInfo info = TClassBuilder<T>("TVynAttachedBand", &TVynBand::StaticClassInfo())
                                       .Component("Band", &T::AttachedTo, &T::SetAttachedTo)
                                       .Build();
    return info;
}

TVynAttachedBand::~TVynAttachedBand()
{
    // Leaving the parent here runs ParentChanged while the object is still an attached band.
    SetParent(nullptr);
}

namespace
{
// Raised whenever a band on a marked chain is attached elsewhere: every mark is then stale.
std::atomic<uint64_t> ChainGeneration{1};
} // namespace

AnsiString TVynAttachedBand::RingThrough(TVynBand *band, std::vector<TVynAttachedBand *> &walked, bool &ends)
{
    // A marked band's chain ends, and it holds this band only when this band is marked too
    // (every band on a marked chain is): then the walk goes on to the chain's end.
    const uint64_t generation = ChainGeneration;
    // When this band is unmarked, any marked band met on the walk ends it, because that chain is
    // known to end and cannot hold this band.
    const bool marked = FChainEnds == generation;
    ends = false;
    const size_t first = walked.size();
    // The bands met, to stop at a ring that does not pass through this band (it is found from its
    // own bands); kept only past the first steps, where most walks have ended at a marked band.
    constexpr size_t unkeptSteps = 16;
    std::unordered_set<const TVynBand *> seen;
    // The walk follows AttachedTo from band. Attaching A to B, where B is attached to A, walks [B]
    // and returns "A -> B -> A".
    for (TVynBand *b = band; b;) {
        if (b == this) {
            AnsiString ring = ComponentName(*this);
            for (size_t i = first; i < walked.size(); ++i)
                ring += " -> " + ComponentName(*walked[i]);
            return ring + " -> " + ComponentName(*this);
        }
        // A band met twice closes a ring that misses this band. The walk returns empty text with
        // ends left false, so nothing is marked.
        if (walked.size() - first >= unkeptSteps && !seen.insert(b).second)
            return AnsiString();
        auto *a = dynamic_cast<TVynAttachedBand *>(b);
        // A plain band, or a null target, ends the chain with no ring.
        if (!a || (!marked && a->FChainEnds == generation))
            break;
        walked.push_back(a);
        b = a->AttachedTo();
    }
    ends = true;
    return AnsiString();
}

void TVynAttachedBand::MarkChainEnds(const std::vector<TVynAttachedBand *> &walked)
{
    // This band and every band walked get the current generation, so later walks can stop at any
    // of them.
    FChainEnds = ChainGeneration;
    for (TVynAttachedBand *a : walked)
        a->FChainEnds = ChainGeneration;
}

void TVynAttachedBand::SetAttachedTo(TVynBand *band)
{
    std::vector<TVynAttachedBand *> walked;
    bool ends = false;
    // While loading, the check is left to Loaded, since the chain's targets may not be resolved
    // yet. ends then stays false, and nothing is marked.
    if (!(ComponentState() & csLoading)) {
        AnsiString ring = RingThrough(band, walked, ends);
        // The throw comes before FBand is assigned, so a refused attachment leaves the band
        // attached as it was.
        if (!ring.empty())
            throw EComponentError("Attached bands in a ring: " + ring);
    }
    if (FChainEnds == ChainGeneration)
        ++ChainGeneration; // marked chains may pass through this band: none is known to end now
    FBand = band;
    if (band)
        FreeNotification(band);
    if (ends)
        MarkChainEnds(walked); // the whole chain was walked when the generation moved on
}

void TVynAttachedBand::Loaded()
{
    TVynBand::Loaded();
    // Bands attached to each other in a ring would print each other without end.
    if (FChainEnds == ChainGeneration)
        return;
    std::vector<TVynAttachedBand *> walked;
    bool ends = false;
    AnsiString ring = RingThrough(FBand, walked, ends);
    if (!ring.empty())
        throw EComponentError("Attached bands in a ring: " + ring);
    if (ends)
        MarkChainEnds(walked);
}

void TVynAttachedBand::Notification(TComponent *component, TOperation operation)
{
    // The base class handles the update level and the reserve space; here the attachment target is
    // cleared.
    TVynBand::Notification(component, operation);
    if (operation == opRemove && component == FBand)
        FBand = nullptr;
}

bool TVynAttachedBand::CanSetParent(TVynControl *parent)
{
    // Attached bands accept only a group page as their parent.
    return dynamic_cast<TVynGrouppage *>(parent) != nullptr;
}

const TClassInfo &TVynSubBand::StaticClassInfo()
{
    using T = TVynSubBand;
    // Order is registered separately on each kind that streams it, even though the field belongs
    // to TVynAttachedBand.
    static const TClassInfo info = TClassBuilder<T>("TVynSubBand", &TVynAttachedBand::StaticClassInfo())
                                       .Creatable()
                                       .Integer("Order", &T::Order, &T::Order, 0)
                                       .Boolean("Above", &T::Above, &T::Above, false)
                                       .Build();
    return info;
}

const TClassInfo &TVynOverlayBand::StaticClassInfo()
{
    using T = TVynOverlayBand;
    // The defaults for First and UseMargins are true, matching the header's initializers.
    static const TClassInfo info = TClassBuilder<T>("TVynOverlayBand", &TVynAttachedBand::StaticClassInfo())
                                       .Creatable()
                                       .Boolean("First", &T::First, &T::First, true)
                                       .Integer("Order", &T::Order, &T::Order, 0)
                                       .Integer("TopOffset", &T::TopOffset, &T::TopOffset, 0)
                                       .Integer("LeftOffset", &T::LeftOffset, &T::LeftOffset, 0)
                                       .Boolean("UseMargins", &T::UseMargins, &T::UseMargins, true)
                                       .Build();
    return info;
}

const TClassInfo &TVynDataHeadBand::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TVynDataHeadBand>("TVynDataHeadBand", &TVynAttachedBand::StaticClassInfo()).Creatable().Build();
    return info;
}

const TClassInfo &TVynDataFootBand::StaticClassInfo()
{
    // Built on the data head band's class info, so a foot band inherits that registration.
    static const TClassInfo info =
        TClassBuilder<TVynDataFootBand>("TVynDataFootBand", &TVynDataHeadBand::StaticClassInfo()).Creatable().Build();
    return info;
}

//----- sub-data bands

const TClassInfo &TVynSubDataBand::StaticClassInfo()
{
    using T = TVynSubDataBand;
    static const TClassInfo info = TClassBuilder<T>("TVynSubDataBand", &TVynAttachedBand::StaticClassInfo())
                                       .Creatable()
                                       .Integer("Order", &T::Order, &T::Order, 0)
                                       .Component("DataSource", &T::DataSource, &T::SetDataSource)
                                       .Enum("DataRange", &T::DataRange, &T::DataRange, VynDataRangeInfo, drAllRecords)
                                       .Boolean("CloseDataSet", &T::CloseDataSet, &T::CloseDataSet, false)
                                       .Event("OnDataStart", &T::OnDataStart)
                                       .Event("OnDataSkip", &T::OnDataSkip)
                                       .Event("OnDataFinish", &T::OnDataFinish)
                                       .Event("OnDataFilter", &T::OnDataFilter)
                                       .Event("OnAfterDataSkip", &T::OnAfterDataSkip)
                                       .Build();
    return info;
}

TVynSubDataBand::~TVynSubDataBand()
{
    // Leaving the parent here runs ParentChanged while the object is still a sub-data band.
    SetParent(nullptr);
}

void TVynSubDataBand::SetDataSource(TDataSource *source)
{
    FDataSource = source;
    // FreeNotification lets Notification clear FDataSource when the source is freed.
    if (source)
        FreeNotification(source);
}

void TVynSubDataBand::Notification(TComponent *component, TOperation operation)
{
    TVynAttachedBand::Notification(component, operation);
    // The source is dropped when either the source or its data set is removed.
    if (operation == opRemove && FDataSource &&
        (component == FDataSource || component == FDataSource->DataSet()))
        FDataSource = nullptr;
}

void TVynSubDataBand::DefineProperties(TFiler &filer)
{
    TVynAttachedBand::DefineProperties(filer);
    // A stored "DataSet" value is read and discarded, and nothing is written for it.
    filer.DefineProperty("DataSet", [](TReader &r) { (void)r.Value(); }, [](TWriter &) {}, false);
}

bool TVynSubDataBand::AcceptRecord()
{
    if (!OnDataFilter)
        return true;
    // The result starts false, so a filter handler that never sets it rejects the record.
    bool result = false;
    OnDataFilter(this, result);
    return result;
}

void TVynSubDataBand::AfterDataSkip()
{
    if (OnAfterDataSkip)
        VynCall([this] { OnAfterDataSkip(this); });
}

void TVynSubDataBand::DataStart()
{
    // What fails here (the data set's open or first record, the start handler, the filter of the
    // first record) fails the run: the band would print without its data, as if it had none.
    DataEnd = false;
    // With OnDataStart, the handler supplies the data and sets DataEnd itself. Its first record is
    // filtered here, and a rejected record moves on through DataSkip.
    if (OnDataStart) {
        OnDataStart(this);
        if (!DataEnd) {
            if (!OnDataFilter || AcceptRecord())
                AfterDataSkip();
            else
                DataSkip();
        }
        return;
    }
    TDataSet *set = DataSet();
    if (!set) {
        DataEnd = true;
        return;
    }
    // The data source is opened through the page, and any failure to open it is raised, so the run
    // stops rather than printing without data.
    if (TVynPage *page = Page()) {
        page->OpenDataSource(FDataSource);
        page->DataSourceManager().RaiseOpenFailure(FDataSource);
    }
    // A single-record band uses the data set's current record without moving it, and ends when
    // that record is rejected.
    if (DataRange == drSingleRecord) {
        if (set->Eof())
            DataEnd = true;
        else if (OnDataFilter)
            DataEnd = !AcceptRecord();
        if (!DataEnd)
            AfterDataSkip();
        return;
    }
    set->First();
    if (set->Eof())
        DataEnd = true;
    else if (!OnDataFilter || AcceptRecord())
        AfterDataSkip();
    else
        DataSkip();
}

void TVynSubDataBand::DataSkip()
{
    // A move that fails (the skip handler or the data set raising) fails the run: going on would
    // print the same record again, ending would drop the rest unsaid. A filter that raises is
    // reported, and the walk goes on with the record reached.
    bool filterFailed = false;
    // Any filter failure is recorded in filterFailed, and AfterDataSkip is then withheld for the
    // record reached.
    auto accepted = [&] { return VynFilter([this] { return AcceptRecord(); }, filterFailed); };
    if (OnDataSkip) {
        OnDataSkip(this);
        // Records are skipped until one is accepted or the handler sets DataEnd.
        if (OnDataFilter)
            while (!DataEnd && !accepted())
                OnDataSkip(this);
        if (!DataEnd && !filterFailed)
            AfterDataSkip();
    } else if (TDataSet *set = DataSet()) {
        // A single-record band has exactly one record, so any skip ends it.
        if (DataRange == drSingleRecord) {
            DataEnd = true;
        } else {
            set->Next();
            if (OnDataFilter)
                while (!set->Eof() && !accepted())
                    set->Next();
            if (set->Eof())
                DataEnd = true;
            else if (!filterFailed)
                AfterDataSkip();
        }
    } else {
        DataEnd = true;
    }
    // Pending messages are processed after every skip, whichever path was taken.
    VynProcessMessages();
}

void TVynSubDataBand::DataFinish()
{
    // A handler replaces the close, so CloseDataSet acts only without OnDataFinish. A
    // std::exception is passed to the reporter instead of failing the run.
    try {
        if (OnDataFinish)
            OnDataFinish(this);
        else if (CloseDataSet && DataSet())
            DataSet()->Close();
    } catch (const std::exception &e) {
        VynHandleException(e);
    }
}

//----- groups

const TClassInfo &TVynGroup::StaticClassInfo()
{
    using T = TVynGroup;
    // Variable, Header and Footer are component references; their setters register free
    // notifications and rename the bands.
    static const TClassInfo info = TClassBuilder<T>("TVynGroup", &TVynControl::StaticClassInfo())
                                       .Creatable()
                                       .Component("Variable", &T::Variable, &T::SetVariable)
                                       .Component("Header", &T::Header, &T::SetHeader)
                                       .Component("Footer", &T::Footer, &T::SetFooter)
                                       .Event("OnCheckBroken", &T::OnCheckBroken)
                                       .Build();
    return info;
}

TVynGroup::TVynGroup(TComponent *owner) : TVynControl(owner) {}

TVynGroup::~TVynGroup()
{
    SetParent(nullptr);
}

void TVynGroup::DefineProperties(TFiler &filer)
{
    TVynControl::DefineProperties(filer);
    // Level is read straight into LevelNumber rather than through SetLevelNumber, so Caption is
    // not rebuilt while a definition loads.
    filer.DefineProperty(
        "Level", [this](TReader &r) { LevelNumber = static_cast<int>(r.ReadInteger()); },
        [this](TWriter &w) { w.WriteInteger(LevelNumber); }, true);
}

void TVynGroup::SetLevelNumber(int n)
{
    LevelNumber = n;
    // Level 3 gives the caption "Group: 3".
    Caption = "Group: " + AnsiString(std::to_string(n));
}

void TVynGroup::SetVariable(TVynVar *v)
{
    FVariable = v;
    if (v)
        FreeNotification(v);
}

void TVynGroup::SetHeader(TVynBand *band)
{
    FHeader = band;
    if (band)
        FreeNotification(band);
    // The new header is renamed at once; a band the group no longer references keeps the name it
    // was given.
    NameBands();
}

void TVynGroup::SetFooter(TVynBand *band)
{
    FFooter = band;
    if (band)
        FreeNotification(band);
    NameBands();
}

void TVynGroup::SetName(const AnsiString &name)
{
    TVynControl::SetName(name);
    NameBands();
}

void TVynGroup::NameBands()
{
    // Renaming waits until the group has a name and is not loading. A group named Grp1 names its
    // bands "Grp1 Header" and "Grp1 Footer".
    if (Name().empty() || (ComponentState() & csLoading))
        return;
    if (FHeader)
        FHeader->BandName = Name() + " Header";
    if (FFooter)
        FFooter->BandName = Name() + " Footer";
}

void TVynGroup::Notification(TComponent *component, TOperation operation)
{
    // Each reference is checked separately, so a band used as both header and footer is cleared
    // from both.
    if (operation != opRemove)
        return;
    if (component == FVariable)
        FVariable = nullptr;
    if (component == FHeader)
        FHeader = nullptr;
    if (component == FFooter)
        FFooter = nullptr;
}

bool TVynGroup::CanSetParent(TVynControl *parent)
{
    // Groups accept only a group page as their parent.
    return dynamic_cast<TVynGrouppage *>(parent) != nullptr;
}

void TVynGroup::ParentChanged(TVynControl *oldParent)
{
    // The old page forgets the group before the new one lists it.
    if (auto *old = dynamic_cast<TVynPage *>(oldParent))
        old->RemoveGroup(this);
    if (auto *page = dynamic_cast<TVynPage *>(Parent()))
        page->AddGroup(this);
}

bool TVynGroup::CheckBroken()
{
    // The current value's text is compared with the previous value's. With no previous value, the
    // comparison is against empty text, so a non-empty first value counts as a break. "A" followed
    // by "B" sets Broken.
    Broken = false;
    if (FVariable)
        Broken = FVariable->Data().GetAsString() !=
                 (FVariable->Previous() ? FVariable->Previous()->GetAsString() : AnsiString());
    // The handler runs after the comparison, so it can override Broken before the result is
    // returned.
    if (OnCheckBroken)
        VynCall([this] { OnCheckBroken(this); });
    return Broken;
}

} // namespace qel
