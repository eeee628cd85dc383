// The page engine: band order, band trees, fitting bands on pages and breaking pages.
#include "report/engine/VynPage.h"

#include "platform/rtl/Exceptions.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynCtrl.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynRtf.h"
#include "report/engine/VynUtil.h"
#include "report/engine/VynVars.h"
#include "report/format/QelCanvas.h"
#include "report/format/QelOutput.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qel
{

namespace
{
// Sets a flag for the life of a scope and puts back what it held, also when a step raises.
class TFlagScope
{
public:
    // The old value is kept before the new one is set, and copying is deleted so that only one
    // scope puts it back.
    TFlagScope(bool &flag, bool value) : FFlag(flag), FOld(flag) { flag = value; }
    ~TFlagScope() { FFlag = FOld; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &FFlag;
    bool FOld;
};

bool IsSubBand(const TVynBand *band)
{
    return dynamic_cast<const TVynSubBand *>(band) != nullptr;
}

bool IsOverlay(const TVynBand *band)
{
    return dynamic_cast<const TVynOverlayBand *>(band) != nullptr;
}

// An overlay is an attached band too, but it counts as attached to none, so it is never placed or
// treed under another band.
TVynBand *AttachedTo(const TVynBand *band)
{
    auto *a = dynamic_cast<const TVynAttachedBand *>(band);
    return a && !IsOverlay(band) ? a->AttachedTo() : nullptr;
}

// Progress of a stretching band's labels: lines and labels printed so far.
long LabelProgress(const TVynBand *band)
{
    // Each printed label counts 1, and a TVynTVLabel adds its NextLine, so any line or label
    // advanced during a stretch part changes the sum.
    long progress = 0;
    for (TVynLabel *label : band->Labels()) {
        progress += label->Printed ? 1 : 0;
        if (auto *tv = dynamic_cast<TVynTVLabel *>(label))
            progress += tv->NextLine;
    }
    return progress;
}
} // namespace

//----- arranging

namespace
{
// The bands attached to each band (an overlay is attached to none), in list order: one pass.
using TAttachments = std::unordered_map<const TVynBand *, std::vector<TVynAttachedBand *>>;
// Each vector keeps the list order of its bands, which Attached relies on for ties.
TAttachments AttachmentsOf(const std::vector<TVynBand *> &bands)
{
    TAttachments map;
    for (TVynBand *b : bands)
        if (TVynBand *to = AttachedTo(b))
            map[to].push_back(static_cast<TVynAttachedBand *>(b));
    return map;
}

// The band order of a page: each band with its attachments around it (data heads, sub bands
// above, itself, sub-data bands, sub bands below, data feet), each of those with its own in
// turn. Depth first without recursion, so that a long chain of attachments cannot exhaust the
// stack; every band is looked at once.
class TArrangement
{
public:
    // FListed holds the page's own bands: only these are emitted by a Place step.
    explicit TArrangement(const std::vector<TVynBand *> &bands)
        : FAttachments(AttachmentsOf(bands)), FListed(bands.begin(), bands.end())
    {
    }
    void Append(TVynBand *band);
    std::vector<TVynBand *> Order;

private:
    struct TStep {
        TVynBand *Band;
        enum { Expand, Place, Leave } Kind;
    };
    // The attachments of `band` that `pred` picks, by Order (ties: the earlier or the later first).
    template <class TPred> std::vector<TVynAttachedBand *> Attached(const TVynBand *band, TPred pred, bool laterFirst) const
    {
        std::vector<TVynAttachedBand *> set;
        auto it = FAttachments.find(band);
        if (it == FAttachments.end())
            return set;
        for (TVynAttachedBand *a : it->second)
            if (pred(a))
                set.push_back(a);
        if (laterFirst)
            std::reverse(set.begin(), set.end());
        std::stable_sort(set.begin(), set.end(),
                         [](TVynAttachedBand *a, TVynAttachedBand *b) { return a->Order < b->Order; });
        return set;
    }
    void Expand(TVynBand *band, std::vector<TStep> &stack);

    TAttachments FAttachments;
    std::unordered_set<const TVynBand *> FListed, FPlaced, FVisiting;
};

// Runs the steps last in, first out; a Leave step ends the band's visit once all the steps pushed
// above it have run.
void TArrangement::Append(TVynBand *band)
{
    std::vector<TStep> stack{{band, TStep::Expand}};
    while (!stack.empty()) {
        TStep step = stack.back();
        stack.pop_back();
        switch (step.Kind) {
        case TStep::Expand:
            Expand(step.Band, stack);
            break;
        case TStep::Place:
            if (FListed.count(step.Band)) {
                Order.push_back(step.Band);
                FPlaced.insert(step.Band);
            }
            break;
        case TStep::Leave:
            FVisiting.erase(step.Band);
            break;
        }
    }
}

void TArrangement::Expand(TVynBand *band, std::vector<TStep> &stack)
{
    // FPlaced skips a band already emitted; a failed insert into FVisiting means the band is still
    // being expanded higher up the path.
    if (!band || FPlaced.count(band) || !FVisiting.insert(band).second) // a cycle of attachments ends here
        return;
    // A band that casts to both a data head and a data foot counts as a foot.
    auto isHead = [](TVynAttachedBand *a) {
        return dynamic_cast<TVynDataHeadBand *>(a) && !dynamic_cast<TVynDataFootBand *>(a);
    };
    auto isFoot = [](TVynAttachedBand *a) { return dynamic_cast<TVynDataFootBand *>(a) != nullptr; };
    auto isSubData = [](TVynAttachedBand *a) { return dynamic_cast<TVynSubDataBand *>(a) != nullptr; };
    auto above = [](TVynAttachedBand *a) { return IsSubBand(a) && static_cast<TVynSubBand *>(a)->Above; };
    auto below = [](TVynAttachedBand *a) { return IsSubBand(a) && !static_cast<TVynSubBand *>(a)->Above; };
    // Data heads and feet are gathered only around a sub-data band.
    const bool subData = dynamic_cast<TVynSubDataBand *>(band) != nullptr;
    // The steps in the order they run; they go onto the stack last first.
    std::vector<TStep> steps;
    // With renumber, each chosen band's Order becomes its position in the sorted set (0, 1, 2,
    // ...); heads and feet keep theirs.
    auto expand = [&](const std::vector<TVynAttachedBand *> &set, bool renumber) {
        for (size_t i = 0; i < set.size(); ++i) {
            if (renumber)
                set[i]->Order = static_cast<int>(i);
            steps.push_back({set[i], TStep::Expand});
        }
    };
    if (subData)
        expand(Attached(band, isHead, false), false);
    expand(Attached(band, above, true), true);
    // The band itself goes after its sub bands above and before its sub-data and below bands.
    steps.push_back({band, TStep::Place});
    expand(Attached(band, isSubData, false), true);
    expand(Attached(band, below, true), true);
    if (subData)
        expand(Attached(band, isFoot, false), false);
    steps.push_back({band, TStep::Leave});
    // Pushed in reverse so that the first step sits on top and runs next; the Leave step, pushed
    // first, pops only after all the children have been expanded.
    stack.insert(stack.end(), steps.rbegin(), steps.rend());
}
} // namespace

void TVynPage::ArrangeBands()
{
    // Nothing is arranged while loading, while any of the five main bands is missing, or when the
    // arrangement is already running.
    if ((ComponentState() & csLoading) || !Head || !PageHead || !Detail || !PageFoot || !Foot || FArranging)
        return;
    TFlagScope arranging(FArranging, true);
    // Groups are stably sorted by LevelNumber and then renumbered from 0. Example: levels 5, 2, 5
    // become 1, 0, 2, and the two 5s keep their list order.
    std::stable_sort(FGroups.begin(), FGroups.end(),
                     [](TVynGroup *a, TVynGroup *b) { return a->LevelNumber < b->LevelNumber; });
    for (size_t i = 0; i < FGroups.size(); ++i)
        FGroups[i]->SetLevelNumber(static_cast<int>(i));

    const std::vector<TVynBand *> &bands = Bands();
    TArrangement arrangement(bands);
    arrangement.Append(Head);
    arrangement.Append(PageHead);
    for (TVynGroup *g : FGroups)
        arrangement.Append(g->Header());
    arrangement.Append(Detail);
    // Footers go innermost first, mirroring the headers.
    for (auto it = FGroups.rbegin(); it != FGroups.rend(); ++it)
        arrangement.Append((*it)->Footer());
    arrangement.Append(PageFoot);
    arrangement.Append(Foot);
    // Overlays come after all other bands, the First ones before the rest; within each set they go
    // by Order, later-listed first on ties, and are then renumbered 0, 1, 2, ...
    for (bool first : {true, false}) {
        std::vector<TVynOverlayBand *> set;
        for (auto it = bands.rbegin(); it != bands.rend(); ++it) // ties: the later first
            if (auto *o = dynamic_cast<TVynOverlayBand *>(*it); o && o->First == first)
                set.push_back(o);
        std::stable_sort(set.begin(), set.end(),
                         [](TVynOverlayBand *a, TVynOverlayBand *b) { return a->Order < b->Order; });
        for (size_t i = 0; i < set.size(); ++i) {
            set[i]->Order = static_cast<int>(i);
            arrangement.Append(set[i]);
        }
    }
    // The trees index the old order, so they are dropped; BeginPass rebuilds them when empty.
    FBands.Assign(std::move(arrangement.Order));
    FTrees.clear();
}

void TVynPage::BuildBandTrees()
{
    FTrees.clear();
    FOverlayList.clear();
    const std::vector<TVynBand *> &bands = Bands();
    const TAttachments attachments = AttachmentsOf(bands);
    std::unordered_map<const TVynBand *, size_t> position;
    for (size_t i = 0; i < bands.size(); ++i) {
        // A TreeIndex of -1 marks a band with no tree yet, so each band lands in at most one tree.
        bands[i]->TreeIndex = -1;
        position.emplace(bands[i], i);
    }
    // The tree of a band: the band and its attachments in list order (a main band that is not
    // listed first), then the trees of its members; depth first without recursion.
    auto build = [&](TVynBand *root) {
        std::vector<TVynBand *> pending{root};
        while (!pending.empty()) {
            TVynBand *band = pending.back();
            pending.pop_back();
            if (!band || band->TreeIndex >= 0)
                continue;
            std::vector<TVynBand *> tree;
            auto it = attachments.find(band);
            if (it != attachments.end())
                tree.assign(it->second.begin(), it->second.end());
            auto at = position.find(band);
            auto place = tree.begin();
            // The band goes before its first attachment listed after it; a band that is not in the
            // list goes first.
            if (at != position.end())
                place = std::find_if(tree.begin(), tree.end(),
                                     [&](TVynBand *b) { return position.at(b) > at->second; });
            tree.insert(place, band);
            band->TreeIndex = static_cast<int>(FTrees.size());
            FTrees.push_back(tree);
            // Members are pushed in reverse so that their own trees are built in tree order.
            for (auto m = tree.rbegin(); m != tree.rend(); ++m)
                if (*m != band)
                    pending.push_back(*m);
        }
    };
    build(Head);
    build(PageHead);
    for (TVynGroup *g : FGroups)
        build(g->Header());
    build(Detail);
    for (TVynGroup *g : FGroups)
        build(g->Footer());
    build(PageFoot);
    build(Foot);
    // Overlays are kept in list order for PrintOverlays, and each gets its own tree unless one was
    // already built.
    for (TVynBand *b : bands)
        if (auto *o = dynamic_cast<TVynOverlayBand *>(b)) {
            FOverlayList.push_back(o);
            build(o);
        }
}

const std::vector<TVynBand *> *TVynPage::TreeOf(TVynBand *band) const
{
    // Null for a band that has no tree or whose index lies beyond the current trees.
    if (!band || band->TreeIndex < 0 || band->TreeIndex >= static_cast<int>(FTrees.size()))
        return nullptr;
    return &FTrees[static_cast<size_t>(band->TreeIndex)];
}

//----- levels

void TVynPage::SaveLevelValues(TVynLevel *level)
{
    if (!level)
        return;
    for (TVynVar *v : FVariables)
        if (v->UpdateLevel() == level)
            v->SavePrevious();
}

void TVynPage::MarkLevelStale(TVynLevel *level)
{
    if (!level)
        return;
    for (TVynVar *v : FVariables)
        if (v->UpdateLevel() == level)
            v->UpdateState = 0;
}

// The level's variables save their previous values, are marked stale (UpdateState 0) and are
// recomputed; RestoreLevel later puts the saved values back.
void TVynPage::UpdateLevel(TVynLevel *level)
{
    if (!level)
        return;
    SaveLevelValues(level);
    MarkLevelStale(level);
    for (TVynVar *v : FVariables)
        if (v->UpdateLevel() == level)
            v->Update();
}

void TVynPage::EnterLevel(TVynLevel *level)
{
    if (!level)
        return;
    // A level is listed once, however often it is entered; it is still updated each time.
    if (std::find(FActiveLevels.begin(), FActiveLevels.end(), level) == FActiveLevels.end())
        FActiveLevels.push_back(level);
    UpdateLevel(level);
}

void TVynPage::LeaveLevel(TVynLevel *level)
{
    FActiveLevels.erase(std::remove(FActiveLevels.begin(), FActiveLevels.end(), level), FActiveLevels.end());
}

void TVynPage::RestoreLevel(TVynLevel *level)
{
    if (!level)
        return;
    for (TVynVar *v : FVariables)
        if (v->UpdateLevel() == level)
            v->RestorePrevious();
}

// Like UpdateLevel, but the variables are reset instead of recomputed.
void TVynPage::ResetLevel(TVynLevel *level)
{
    if (!level)
        return;
    SaveLevelValues(level);
    MarkLevelStale(level);
    for (TVynVar *v : FVariables)
        if (v->UpdateLevel() == level)
            v->Reset();
}

void TVynPage::MarkTotalsReset(TVynLevel *level)
{
    if (!level)
        return;
    for (TVynTotalvar *t : FTotals)
        t->MarkReset(level->Index);
}

// Marks each total's reset for the level before saving that level's totals.
void TVynPage::LevelPrinted(TVynLevel *level)
{
    if (!level)
        return;
    MarkTotalsReset(level);
    for (TVynTotalvar *t : FTotals)
        t->SaveLevel(level->Index);
}

//----- printing band trees

bool TVynPage::InRange()
{
    const TVynPageSetup &setup = *FPageSetup;
    // Pages before RangeStart are skipped quietly, and a RangeEnd of 0 or less means no end. Going
    // past RangeEnd stops the run. Example: start 2, end 3: index 1 is skipped, 2 and 3 print, and
    // 4 sets Stopped.
    if (PageIndex < setup.RangeStart)
        return false;
    if (setup.RangeEnd <= 0 || setup.RangeEnd >= PageIndex)
        return true;
    Stopped = true;
    return false;
}

void TVynPage::FillBandRect(const TRect &rect)
{
    if (InRange() && Canvas)
        Canvas->FillRect(TRect{rect.Left + X, rect.Top + Y, rect.Right + X, rect.Bottom + Y});
}

int TVynPage::ReserveNeeded(TVynBand *band) const
{
    return static_cast<int>(band->ReserveSpace().Needed()); // within 16 bits (CheckGeometry)
}

bool TVynPage::OnBandStack(TVynBand *band) const
{
    return std::find(FBandStack.begin(), FBandStack.end(), band) != FBandStack.end();
}

void TVynPage::PrintPlainMember(TVynBand *band)
{
    // A band asking for a new page breaks only when something has printed on this page; otherwise
    // it only needs room for its height.
    if (band->NewPage && !AtTop)
        NewPage();
    else if (!IsOverlay(band) && band->CanPrint())
        EnsureSpace(band->Height);
    PrintBand(band);
}

void TVynPage::EnsureSpace(int64_t needed)
{
    // Rich text flows on its own, so no page arithmetic is done there.
    if (RtfMode)
        return;
    // The sum is taken in 64 bits. Example: Y 900, needed 80, reserved footer 40 and bottom 1000
    // give 1020 >= 1000, so the page breaks.
    if (int64_t(Y) + needed + ReservedFooter() >= PageBottom())
        NewPage();
}

namespace
{
// The coordinates a report file holds: every length laid out must fit them, and then no sum of
// a page's lengths overflows.
constexpr int64_t MinCoordinate = -32768, MaxCoordinate = 32767;

void CheckLength(const TComponent &c, const char *kind, const char *property, int64_t v)
{
    if (v < MinCoordinate || v > MaxCoordinate)
        throw EVynLayoutError(ComponentTitle(kind, c) + ": " + property + " " + std::to_string(v) +
                              " is beyond the coordinates a report holds (-32768 to 32767)");
}
} // namespace

// Raises on the first length found beyond the 16-bit coordinates, before anything is laid out.
void TVynPage::CheckGeometry()
{
    for (TVynBand *b : Bands()) {
        CheckLength(*b, "Band", "Height", b->Height);
        CheckLength(*b, "Band", "ReserveSpace", b->ReserveSpace().Needed());
        if (auto *o = dynamic_cast<TVynOverlayBand *>(b)) {
            CheckLength(*b, "Band", "TopOffset", o->TopOffset);
            CheckLength(*b, "Band", "LeftOffset", o->LeftOffset);
        }
    }
    for (TVynLabel *l : FLabels) {
        if (auto *d = dynamic_cast<TVynVerticalDivider *>(l)) // before the width it gives
            CheckLength(*l, "Label", "DividerWidth", d->DividerWidth());
        CheckLength(*l, "Label", "Left", l->Left);
        CheckLength(*l, "Label", "Top", l->Top);
        CheckLength(*l, "Label", "Width", l->Width);
        CheckLength(*l, "Label", "Height", l->Height);
        CheckLength(*l, "Label", "BorderMargin", l->BorderMargin);
    }
}

void TVynPage::PrintBand(TVynBand *band)
{
    if (!band->CanPrint())
        return;
    const bool overlay = IsOverlay(band);
    if (InReportHeader)
        ReportHeaderPrinted = true;
    if (BorderPending)
        DrawPageBorder();
    // AtTop stays true while only page-header bands print, so a band's NewPage at the head of a
    // page does nothing.
    if (band != PageHead && !overlay)
        AtTop = false;
    if (!band->Stretch) {
        if (!overlay)
            EnsureSpace(ReserveNeeded(band) + band->Height);
        LeaveLevel(band->Updatelevel());
        if (RtfMode) {
            band->PrintRtf(*this, *FRtf);
        } else {
            band->PrintBand(*this);
            Y += band->Height;
        }
        return;
    }
    // EndStretch runs through TEnd even when a part raises.
    band->BeginStretch();
    struct TEnd {
        TVynBand *Band;
        ~TEnd() { Band->EndStretch(); }
    } end{band};
    if (!overlay && !RtfMode) {
        // A KeepTogether band is measured against a whole printable page; any other band is
        // measured against what is left on this page, less one.
        int space = band->KeepTogether ? PrintableHeight() : PageBottom() - (Y + ReservedFooter()) - 1;
        int measure = band->MeasureStretch(*this, std::max(0, space));
        // Room is made for the larger of the measured height and the reserve plus the band's
        // height.
        EnsureSpace(std::max(measure, ReserveNeeded(band) + band->Height));
    }
    LeaveLevel(band->Updatelevel());
    if (RtfMode) {
        if (!band->Finished)
            band->PrintRtf(*this, *FRtf);
        return;
    }
    int idleParts = 0;
    while (!band->Finished) {
        EnsureSpace(0);
        const int page = PageIndex, top = Y;
        const long progress = LabelProgress(band);
        const int space = std::max(0, PageBottom() - (Y + ReservedFooter()));
        Y += band->PrintStretch(*this, space);
        // A part that leaves page, position and labels as they were would repeat for ever.
        if (!band->Finished && PageIndex == page && Y == top && LabelProgress(band) == progress) {
            if (++idleParts > 2)
                throw EVynLayoutError(ComponentTitle("Band", *band) + " does not fit on an empty page");
        } else {
            idleParts = 0;
        }
    }
}

void TVynPage::CountPage()
{
    // A page counts as output only if it was in range. The second InRange call stops the run when
    // the new index passes RangeEnd, and the page number then stays put.
    if (InRange())
        ++PagesOutput;
    ++PageIndex;
    InRange();
    if (!Stopped)
        ++PageNumber;
}

void TVynPage::NewPage()
{
    // Nothing has printed since the top of the page, or the break comes from inside the overlays:
    // no break.
    if (Y <= TopY || InOverlays)
        return;
    if (OnBeforeNewPage) {
        const int before = Y;
        bool doNewPage = true;
        VynCall([&] { OnBeforeNewPage(this, doNewPage); });
        // The handler's refusal holds only if it also moved Y back up; otherwise the break goes
        // ahead.
        if (!doNewPage && Y < before)
            return;
    }
    // Active levels are restored innermost first, so the footer shows the values saved before the
    // current record.
    for (auto it = FActiveLevels.rbegin(); it != FActiveLevels.rend(); ++it)
        RestoreLevel(*it);
    PrintPageFooter();
    PrintOverlays(false);
    CountPage();
    SetOrigin(0, 0);
    const std::vector<TVynLevel *> active = FActiveLevels;
    for (TVynLevel *level : active)
        UpdateLevel(level);
    if (InRange()) {
        // Output pages are ended and started only for normal output, and only once a page has gone
        // out.
        if (PagesOutput >= 1 && OutputType == otNormal && Output) {
            Output->EndPage();
            Output->PrinterSetup().ClearChanged();
            try {
                if (OnNewPage) {
                    OnNewPage(static_cast<TVynGrouppage *>(this), Output, PageNumber);
                    FPageSetup->ApplyToPrinter();
                    FPageSetup->CopyToPrinterSetup(Output->PrinterSetup());
                    Output->PrinterSetup().ApplyToPrinter();
                }
            } catch (...) {
            }
            Output->StartPage();
            Output->PercentDone = PercentDone;
        }
        PrintOverlays(true);
        DrawPageBorder();
    }
    UpdateStatus(vsGenerating);
    // A break inside the page header does not print the header again, and within the report header
    // only the repeat bands print.
    if (!InPageHeader) {
        if (!InReportHeader) {
            TFlagScope header(InPageHeader, true);
            PrintBandTree(PageHead);
        }
        PrintRepeatBands();
    }
    // TopY marks where this page's content starts, so a break asked for before anything else
    // prints is ignored.
    TopY = Y;
}

void TVynPage::PrintPageFooter()
{
    if (InReportHeader || InPageFooter)
        return;
    TFlagScope footer(InPageFooter, true);
    TVynLevel *level = PageFoot ? PageFoot->Updatelevel() : nullptr;
    if (level)
        for (TVynTotalvar *t : FTotals)
            t->ApplyReset(level->Index);
    UpdateLevel(level);
    int offset = 0;
    if (const std::vector<TVynBand *> *tree = TreeOf(PageFoot)) {
        const std::vector<TVynBand *> members = *tree;
        for (TVynBand *band : members) {
            // Footer bands stack upward from the bottom. Example: printable height 1000 and
            // visible bands of 80 and 40 (FooterHeight 120) place them at 880 and 960; an
            // invisible band adds no offset.
            SetOrigin(0, PrintableHeight() - FooterHeight + offset);
            if (RtfMode)
                band->PrintRtf(*this, *FRtf);
            else
                band->TVynBand::PrintBand(*this);
            if (band->Visible)
                offset += band->Height;
        }
    }
    LevelPrinted(level);
}

void TVynPage::PrintOverlays(bool first)
{
    if (InReportHeader || InOverlays)
        return;
    TFlagScope overlays(InOverlays, true);
    const std::vector<TVynOverlayBand *> list = FOverlayList;
    for (TVynOverlayBand *o : list) {
        // Each overlay's origin is set even when it does not print in this call; UseMargins
        // positions it through SetOrigin, otherwise X and Y are set directly.
        if (o->UseMargins)
            SetOrigin(o->LeftOffset, o->TopOffset);
        else {
            X = o->LeftOffset;
            Y = o->TopOffset;
        }
        if (first == o->First)
            PrintBandTree(o);
    }
    SetOrigin(0, 0);
}

void TVynPage::DrawPageBorder()
{
    // Pending is cleared even when no border is drawn.
    BorderPending = false;
    if (BorderType != btSingle || RtfMode || !Canvas || !InRange())
        return;
    const int left = LeftMargin(), top = TopMargin();
    PaintBorder(*Canvas, TRect{left, top, left + PrintableWidth() - 1, top + PrintableHeight()}, btSingle, false);
}

void TVynPage::PrintRepeatBands()
{
    if (InRepeat)
        return;
    // Only bands marked NewPageRepeat print again: without one the walks would find nothing, and
    // they go as deep as the chains of attached bands, at every page break.
    const std::vector<TVynBand *> &bands = Bands();
    if (std::none_of(bands.begin(), bands.end(),
                     [](const TVynBand *b) { return b->NewPageRepeat; }))
        return;
    TFlagScope repeat(InRepeat, true); // every band repeat-only meanwhile (TVynBand::RepeatOnly)
    if (InReportHeader)
        RepeatTree(Head);
    // Headers 0 to CurrentGroup repeat outermost first, and footers repeat from the innermost back
    // to 0.
    for (int g = 0; g <= CurrentGroup && g < static_cast<int>(FGroups.size()); ++g)
        RepeatTree(FGroups[static_cast<size_t>(g)]->Header());
    if (InDetail)
        RepeatTree(Detail);
    if (InGroupFooters)
        for (int g = std::min(CurrentGroup, static_cast<int>(FGroups.size()) - 1); g >= 0; --g)
            RepeatTree(FGroups[static_cast<size_t>(g)]->Footer());
    if (InReportFooter)
        RepeatTree(Foot);
}

void TVynPage::ReprintBand(TVynBand *band)
{
    // The band on top of the band stack is the one printing now and is not printed again.
    if (!FBandStack.empty() && FBandStack.back() == band)
        return;
    // Sub bands and the detail band print within the level already entered; other bands enter
    // their own level and mark it printed afterwards.
    const bool ownLevel = !IsSubBand(band) && band != Detail;
    if (ownLevel)
        EnterLevel(band->Updatelevel());
    if (band->CanPrint()) {
        EnsureSpace(band->Height);
        if (RtfMode) {
            band->PrintRtf(*this, *FRtf);
        } else if (!band->Stretch) {
            band->PrintBand(*this);
            Y += band->Height;
        } else {
            band->BeginStretch();
            struct TEnd {
                TVynBand *Band;
                ~TEnd() { Band->EndStretch(); }
            } end{band};
            int guard = 0;
            while (!band->Finished) {
                EnsureSpace(0);
                const int top = Y;
                Y += band->PrintStretch(*this, std::max(0, PageBottom() - (Y + ReservedFooter())));
                // Three parts in a row that do not move Y raise instead of looping.
                if (Y == top && !band->Finished && ++guard > 2)
                    throw EVynLayoutError(ComponentTitle("Band", *band) + " does not fit on an empty page");
            }
        }
        LeaveLevel(band->Updatelevel());
    }
    if (ownLevel)
        LevelPrinted(band->Updatelevel());
}

void TVynPage::PrintGroupHeaders(int from)
{
    TFlagScope headers(InGroupHeaders, true);
    for (int i = std::max(0, from); i < static_cast<int>(FGroups.size()); ++i) {
        CurrentGroup = i;
        TVynBand *header = FGroups[static_cast<size_t>(i)]->Header();
        if (!header)
            continue;
        // Without GroupPageBreaks, headers nested below the broken group print with NewPage turned
        // off across their trees; TRestore puts each band's setting back even when printing
        // raises.
        if (!GroupPageBreaks && i > from) {
            std::vector<std::pair<TVynBand *, bool>> saved;
            if (const std::vector<TVynBand *> *tree = TreeOf(header))
                for (TVynBand *b : *tree) {
                    saved.emplace_back(b, b->NewPage);
                    b->SavedNewPage = b->NewPage;
                    b->NewPage = false;
                }
            struct TRestore {
                std::vector<std::pair<TVynBand *, bool>> &Saved;
                ~TRestore()
                {
                    for (auto &[b, v] : Saved)
                        b->NewPage = v;
                }
            } restore{saved};
            PrintBandTree(header);
        } else {
            PrintBandTree(header);
        }
    }
}

void TVynPage::PrintGroupFooters(int to)
{
    TFlagScope footers(InGroupFooters, true);
    // Footers print from the innermost down to index `to`, leaving CurrentGroup at to - 1.
    for (int i = static_cast<int>(FGroups.size()) - 1; i >= std::max(0, to); --i) {
        PrintBandTree(FGroups[static_cast<size_t>(i)]->Footer());
        CurrentGroup = i - 1;
    }
}

//----- the pass

bool TVynPage::BeginPass()
{
    RtfMode = OutputType == otRichText;
    FRtf.reset();
    if (RtfMode) {
        // A blank RtfFile falls back to QelRtf.rtf.
        FRtf = std::make_unique<TVynRtfFile>(RtfFile.find_first_not_of(' ') == AnsiString::npos ? AnsiString("QelRtf.rtf")
                                                                                                : RtfFile);
        FRtf->SetPageSetup(*FPageSetup);
    }
    FActiveSubData.clear();
    FActiveLevels.clear();
    FBandStack.clear();
    CurrentGroup = -1;
    AtTop = true;
    Stopped = false;
    // A new pass starts with data not yet ended, so that its variables run again.
    DataEnd = false;
    InReportHeader = InPageHeader = InDetail = InPageFooter = InReportFooter = InRepeat = InGroupHeaders =
        InGroupFooters = InOverlays = false;
    // Arranging may drop the trees, so they are rebuilt after it, and the lengths are checked on
    // the final order.
    ArrangeBands();
    CheckGeometry();
    FSavedUnits = FPageSetup->Units();
    FPageSetup->SetUnits(unitInches);
    if (FTrees.empty())
        BuildBandTrees();
    FooterHeight = 0;
    // FooterHeight sums the visible page-footer bands that PrintPageFooter stacks.
    if (const std::vector<TVynBand *> *tree = TreeOf(PageFoot))
        for (TVynBand *b : *tree)
            if (b->Visible)
                FooterHeight += b->Height;
    SetOrigin(0, 0);
    // The empty first page counts as empty: a break asked for before anything printed does nothing.
    TopY = Y;
    RenumberLevels();
    // DataEnd is false here, so every non-data variable runs and is initialised before DataStart;
    // data variables are initialised after it, once the data source is open, and run only if data
    // remains.
    for (TVynVar *v : FVariables)
        if (!dynamic_cast<TVynDBVar *>(v)) {
            if (!DataEnd)
                v->SetRunning(true);
            v->Initialize();
        }
    DataStart();
    for (TVynVar *v : FVariables)
        if (dynamic_cast<TVynDBVar *>(v)) {
            if (!DataEnd)
                v->SetRunning(true);
            v->Initialize();
        }
    // False only when there is no data and NoDataQuit is set.
    if (!DataEnd)
        return true;
    if (NoDataQuit)
        return false;
    // What the no-data handler raises fails the run (no output is begun): a report that could not
    // say it has no data is not the report.
    if (OnNoData)
        OnNoData(this);
    return true;
}

void TVynPage::PrintFirstPage()
{
    BorderPending = true;
    ReportHeaderPrinted = false;
    UpdateStatus(vsGenerating);
    TVynLevel *detailLevel = Detail ? Detail->Updatelevel() : nullptr;
    if (!DataEnd)
        UpdateLevel(detailLevel);
    {
        TFlagScope header(InReportHeader, true);
        PrintBandTree(Head);
    }
    // A report header that printed takes a page of its own: the page is counted and a fresh output
    // page is started.
    if (ReportHeaderPrinted) {
        CountPage();
        SetOrigin(0, 0);
        if (!Stopped && InRange() && !RtfMode && Output && PagesOutput >= 1) {
            Output->EndPage();
            Output->StartPage();
            Output->PercentDone = PercentDone;
        }
        UpdateStatus(vsGenerating);
    }
    if (Stopped)
        return;
    AtTop = true;
    PrintOverlays(true);
    DrawPageBorder();
    {
        TFlagScope header(InPageHeader, true);
        PrintBandTree(PageHead);
    }
    TopY = Y;
    PrintGroupHeaders(0);
    RestoreLevel(detailLevel);
    InDetail = true;
    // The first PrintNextRecord then skips the group-break check, since the headers for the first
    // record are already out.
    FirstRecordPending = true;
    Generating = true;
}

void TVynPage::FinishPass()
{
    InDetail = false;
    if (Stopped)
        return;
    // Group footers close all groups, innermost first, before the report footer.
    PrintGroupFooters(0);
    {
        TFlagScope footer(InReportFooter, true);
        PrintBandTree(Foot);
    }
    if (!OmitLastPgFt)
        PrintPageFooter();
    PrintOverlays(false);
}

void TVynPage::EndPass()
{
    CloseViewer(); // still held only when the pass did not finish
    DataFinish();
    for (TVynVar *v : FVariables)
        v->SetRunning(false);
    FTrees.clear();
    FOverlayList.clear(); // listed with the trees, for the pass
    // TreeIndex goes back to -1 so no stale index outlives the trees.
    for (TVynBand *b : Bands())
        b->TreeIndex = -1;
    // A writer still held here was not finished (no data, a cancelled or failed run): it removes
    // its temporary file and writes nothing, so an earlier file of its name keeps its bytes.
    FRtf.reset();
    RtfMode = false;
    if (CloseDataSources)
        FDataSourceManager.CloseAll();
}

void TVynPage::UpdateStatus(TVynStatus status)
{
    if (status == vsGenerating && Viewer)
        Viewer->UpdatePageInfo();
    VynProcessMessages();
    if (!OnUpdateStatus)
        return;
    TVynStatus s = status;
    // Printing with an output mode of omNone is reported as suspended.
    if (s == vsPrinting && Output && Output->OutputMode() == omNone)
        s = vsPrintingSuspended;
    TVynOnUpdateStatus handler = OnUpdateStatus;
    VynCall([&] { handler(this, s); });
}

} // namespace qel
