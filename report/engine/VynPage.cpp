/*
 * Gives the page its property table, its construction and teardown, and its tie to a parent
 * report. It also keeps its data source and band references clear of freed components, turns page
 * setup lengths into recording pixels, and keeps the membership lists that its children join and
 * leave. Each length goes from the setup's current units to inches, is multiplied by the report's
 * PixelsPerInch (or the screen's), and is then rounded and checked against 16-bit coordinates.
 * Join and Drop keep every list free of duplicates. Adding or removing a band empties the band
 * trees.
 */
#include "report/engine/VynPage.h"

#include "platform/classes/Filer.h"
#include "platform/data/Ado.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/NumberFormat.h"
#include "report/engine/VynCtrl.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynRtf.h"
#include "report/engine/VynVars.h"

#include <algorithm>
#include <cmath>

namespace qel
{

const TEnumInfo VynOutputTypeInfo{"TVynOutputType", {"otNormal", "otRichText"}};

namespace
{
// Removes every entry equal to item by pointer comparison, and an absent item changes nothing.
// Taking const void * lets RemoveVariable pass a TVynVar * to the FTotals list of TVynTotalvar *.
template <class T> void Drop(std::vector<T *> &list, const void *item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
// Appends only when absent, so a repeated Add still leaves one entry; each call costs a linear
// search.
template <class T> void Join(std::vector<T *> &list, T *item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}
// Getter and setter of a main band reference, for the class's property table.
auto BandGet(TVynRef<TVynBand> TVynPage::*ref)
{
    // The lambda captures the member pointer, so one helper pair serves all five band properties.
    return [ref](const TVynPage &p) -> TVynBand * { return (p.*ref).Get(); };
}
auto BandSet(TVynRef<TVynBand> TVynPage::*ref)
{
    return [ref](TVynPage &p, TVynBand *band) { p.*ref = band; };
}
// Whole pixels, halves to the even neighbour; a length beyond the coordinates a report holds
// (16 bits) cannot be laid out.
int RoundPixels(double v)
{
    const double pixels = std::nearbyint(v);
    // Written as a negated range test so that a NaN length, whose comparisons are all false, also
    // throws.
    if (!(pixels >= -32768 && pixels <= 32767))
        throw EVynLayoutError("The page setup gives a length of " + FloatToStr(pixels) +
                              " pixels, beyond the coordinates a report holds (-32768 to 32767)");
    // The range check above guarantees that the value fits in an int.
    return static_cast<int>(pixels);
}
} // namespace

const TClassInfo &TVynPage::StaticClassInfo()
{
    using T = TVynPage;
    // Built once on the first call as a function-local static. It inherits TVynControl's table
    // through the base class info.
    static const TClassInfo info =
        TClassBuilder<T>("TVynPage", &TVynControl::StaticClassInfo())
            .Boolean("TwoPass", &T::TwoPass, &T::TwoPass, false)
            .Boolean("ClipLabels", &T::ClipLabels, &T::ClipLabels, false)
            .Nested("PageSetup", [](T &p) { return &p.PageSetup(); })
            .Enum("BorderType", &T::BorderType, &T::BorderType, VynBorderTypeInfo, btNone)
            .Enum("OutputType", &T::OutputType, &T::OutputType, VynOutputTypeInfo, otNormal)
            .Integer("Color", &T::Color, &T::Color, clWhite, &ColorIdents())
            .Boolean("ParentColor", &T::ParentColor, &T::ParentColor, false)
            .Boolean("ParentFont", &T::ParentFont, &T::ParentFont, true)
            .Nested("Font", [](T &p) { return &p.FontProperty(); })
            .Event("OnPreview", &T::OnPreview)
            .Event("OnUpdateStatus", &T::OnUpdateStatus)
            .String("QelFileName", &T::QelFileName, &T::QelFileName)
            .String("Description", &T::Description, &T::Description)
            .Boolean("OmitLastPgFt", &T::OmitLastPgFt, &T::OmitLastPgFt, false)
            .Component("Head", BandGet(&T::Head), BandSet(&T::Head))
            .Component("PageHead", BandGet(&T::PageHead), BandSet(&T::PageHead))
            .Component("Detail", BandGet(&T::Detail), BandSet(&T::Detail))
            .Component("PageFoot", BandGet(&T::PageFoot), BandSet(&T::PageFoot))
            .Component("Foot", BandGet(&T::Foot), BandSet(&T::Foot))
            .String("RtfFile", &T::RtfFile, &T::RtfFile)
            .Event("OnNewPage", &T::OnNewPage)
            .Event("OnBeforeNewPage", &T::OnBeforeNewPage)
            .Boolean("GroupPageBreaks", &T::GroupPageBreaks, &T::GroupPageBreaks, false)
            .Component("DataSource", &T::DataSource, &T::SetDataSource)
            .Enum("DataRange", &T::DataRange, &T::DataRange, VynDataRangeInfo, drAllRecords)
            .Boolean("CloseDataSet", &T::CloseDataSet, &T::CloseDataSet, false)
            .Boolean("CloseDataSources", &T::CloseDataSources, &T::CloseDataSources, true)
            .Boolean("NoDataQuit", &T::NoDataQuit, &T::NoDataQuit, false)
            .Boolean("NoRecordCount", &T::NoRecordCount, &T::NoRecordCount, false)
            .Event("OnDataStart", &T::OnDataStart)
            .Event("OnDataSkip", &T::OnDataSkip)
            .Event("OnDataFilter", &T::OnDataFilter)
            .Event("OnDataFinish", &T::OnDataFinish)
            .Event("OnAfterDataSkip", &T::OnAfterDataSkip)
            .Event("OnNoData", &T::OnNoData)
            .Build();
    return info;
}

const TClassInfo &TVynGrouppage::StaticClassInfo()
{
    // Adds no properties of its own; it only marks the page class as creatable on top of
    // TVynPage's table.
    static const TClassInfo info =
        TClassBuilder<TVynGrouppage>("TVynGrouppage", &TVynPage::StaticClassInfo()).Creatable().Build();
    return info;
}

TVynPage::TVynPage(TComponent *owner) : TVynControl(owner), FPageSetup(std::make_unique<TVynPageSetup>())
{
    // The setup points back to its page before anything can use it; the page owns it through the
    // unique_ptr.
    FPageSetup->Page = this;
}

TVynPage::~TVynPage()
{
    // Set first so that Destroying() already reports true to code reached from the steps below.
    FDestroying = true;
    FDataSourceManager.CloseAll();
    // Leaves the parent report while the page is still whole.
    SetParent(nullptr);
}

void TVynPage::DefineProperties(TFiler &filer)
{
    TVynControl::DefineProperties(filer);
    // The last argument is the store flag, so Order is written only when it is nonzero.
    filer.DefineProperty(
        "Order", [this](TReader &r) { Order = static_cast<int>(r.ReadInteger()); },
        [this](TWriter &w) { w.WriteInteger(Order); }, Order != 0);
    // A stream carrying DataSet still loads because its value is read and discarded, and the page
    // never writes it.
    filer.DefineProperty("DataSet", [](TReader &r) { (void)r.Value(); }, [](TWriter &) {}, false);
    filer.DefineProperty(
        "NoDsgList",
        [this](TReader &r) {
            // Cleared first so that reading replaces the list rather than appending to it.
            FNoDsgList.clear();
            for (const TPropValue &v : r.ReadList())
                FNoDsgList.push_back(v.Str);
        },
        [this](TWriter &w) {
            std::vector<TPropValue> items;
            for (const AnsiString &s : FNoDsgList)
                items.push_back(TPropValue::String(s));
            w.WriteList(std::move(items));
        },
        !FNoDsgList.empty());
}

bool TVynPage::CanSetParent(TVynControl *parent)
{
    // Only a report can hold a page.
    return dynamic_cast<TVynReport *>(parent) != nullptr;
}

void TVynPage::ParentChanged(TVynControl *oldParent)
{
    // Leaves the old report's page list and then joins the new one; a parent that is not a report
    // is skipped on either side.
    if (auto *old = dynamic_cast<TVynReport *>(oldParent))
        old->RemovePage(this);
    if (TVynReport *report = Report())
        report->AddPage(this);
}

TVynReport *TVynPage::Report() const
{
    return dynamic_cast<TVynReport *>(Parent());
}

TVynLevel *TVynPage::DefaultLevel(TVynDefaultLevel which) const
{
    // dlDetail picks Detail, dlHead picks Head, and any other value picks PageHead. An unset band
    // yields null.
    TVynBand *band = which == dlDetail ? Detail : which == dlHead ? Head : PageHead;
    return band ? band->Updatelevel() : nullptr;
}

void TVynPage::SetDataSource(TDataSource *source)
{
    FDataSource = source;
    // Registers for a free notification so that Notification hears when the source is freed.
    if (source)
        FreeNotification(source);
}

void TVynPage::RenumberLevels()
{
    for (size_t i = 0; i < FLevels.size(); ++i)
        FLevels[i]->Index = static_cast<int>(i);
}

bool TVynPage::OpenDataSource(TDataSource *source)
{
    if (source)
        FreeNotification(source);
    return FDataSourceManager.Open(source);
}

void TVynPage::Notification(TComponent *component, TOperation operation)
{
    if (operation != opRemove)
        return;
    // The data source manager drops any reference to the removed component first.
    FDataSourceManager.Forget(component);
    if (FDataSource && (component == FDataSource || component == FDataSource->DataSet()))
        FDataSource = component == FDataSource ? nullptr : FDataSource;
    for (TVynRef<TVynBand> *b : {&Head, &PageHead, &Detail, &PageFoot, &Foot})
        b->Forget(component);
}

//----- geometry

int TVynPage::PixelsPerInch() const
{
    // A page without a report measures at the screen's resolution.
    if (TVynReport *report = Report())
        return report->PixelsPerInch;
    return ScreenPixelsPerInch();
}

namespace
{
double InInches(const TVynPageSetup &setup, double v)
{
    // Setup lengths are in the setup's current Units. For example, 12.7 in millimetres gives 0.5
    // inches.
    return setup.UnitMaster().ToInches(setup.Units(), v);
}
} // namespace

int TVynPage::LeftMargin() const
{
    // Example: a 0.5 inch margin at 96 pixels per inch gives 48 pixels.
    return RoundPixels(PixelsPerInch() * InInches(*FPageSetup, FPageSetup->LeftMargin()));
}

int TVynPage::TopMargin() const
{
    return RoundPixels(PixelsPerInch() * InInches(*FPageSetup, FPageSetup->TopMargin()));
}

int TVynPage::PrintableWidth() const
{
    const TVynPageSetup &s = *FPageSetup;
    // Example: an 8.5 inch width less 1 inch margins on each side at 96 pixels per inch gives 6.5
    // × 96 = 624 pixels.
    return RoundPixels(PixelsPerInch() * InInches(s, s.Width() - s.LeftMargin() - s.RightMargin()));
}

int TVynPage::PrintableHeight() const
{
    const TVynPageSetup &s = *FPageSetup;
    // Margins larger than the height give a negative result; RoundPixels checks only the 16-bit
    // range.
    return RoundPixels(PixelsPerInch() * InInches(s, s.Height() - s.TopMargin() - s.BottomMargin()));
}

void TVynPage::SetOrigin(int dx, int dy)
{
    // The offset is taken from the printable area's corner. Example: dx 10 with a 48 pixel margin
    // sets X to 58.
    X = dx + LeftMargin();
    Y = dy + TopMargin();
}

//----- lists

void TVynPage::AddLevel(TVynLevel *level)
{
    Join(FLevels, level);
}
void TVynPage::RemoveLevel(TVynLevel *level)
{
    // A removed level must also leave the active list, or a pass would still walk it.
    Drop(FLevels, level);
    Drop(FActiveLevels, level);
}
void TVynPage::AddVariable(TVynVar *variable)
{
    Join(FVariables, variable);
    // Total variables are listed twice: once among all variables and once among totals.
    if (auto *t = dynamic_cast<TVynTotalvar *>(variable))
        Join(FTotals, t);
}
void TVynPage::RemoveVariable(TVynVar *variable)
{
    Drop(FVariables, variable);
    Drop(FTotals, variable);
}
void TVynPage::AddGuide(TVynDSGuide *guide)
{
    Join(FGuides, guide);
}
void TVynPage::RemoveGuide(TVynDSGuide *guide)
{
    Drop(FGuides, guide);
}
void TVynPage::AddBand(TVynBand *band)
{
    // The band leaves the list itself (RemoveBand) as it leaves the page or is freed, and the
    // page's five band references ask to hear of their bands' end: the page need not hear of
    // every band's, which would cost a search of a list of them per band.
    FBands.Add(band);
    // Trees built from the old band set no longer hold, so they are emptied.
    FTrees.clear();
}
void TVynPage::RemoveBand(TVynBand *band)
{
    FBands.Remove(band);
    if (!FOverlayList.empty()) // listed during a pass only
        Drop(FOverlayList, band);
    // Pass-time lists drop the band too, so nothing still being printed points at a freed band.
    Drop(FBandStack, band);
    Drop(FActiveSubData, band);
    for (TVynRef<TVynBand> *b : {&Head, &PageHead, &Detail, &PageFoot, &Foot})
        b->Forget(band);
    FTrees.clear();
}
void TVynPage::AddGroup(TVynGroup *group)
{
    Join(FGroups, group);
}
void TVynPage::RemoveGroup(TVynGroup *group)
{
    Drop(FGroups, group);
}
void TVynPage::AddLabel(TVynLabel *label)
{
    Join(FLabels, label);
}
void TVynPage::RemoveLabel(TVynLabel *label)
{
    Drop(FLabels, label);
}

//----- status source

void TVynPage::CancelReport()
{
    // Sets the report's Cancelled flag as well, which stops FinishRtf from writing the RTF file
    // and makes PrintPageProgress abort printing.
    Stopped = true;
    if (TVynReport *report = Report())
        report->Cancelled = true;
}

void TVynPage::SetStatusHandler(std::function<void(TVynStatus)> handler)
{
    // Wraps the handler so it ignores the page argument and replaces any OnUpdateStatus already
    // set. An empty handler clears the event.
    if (handler)
        OnUpdateStatus = [handler = std::move(handler)](TVynPage *, TVynStatus s) { handler(s); };
    else
        OnUpdateStatus = nullptr;
}

} // namespace qel
