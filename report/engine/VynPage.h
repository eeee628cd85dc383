// The report page: its bands, groups, levels, variables and guides, and the page engine that lays
// a pass's bands out on physical pages.
//
// Levels, variables, guides, bands, groups and labels join the page's lists when their parent
// becomes the page and leave them when they leave it or are freed; the page owns none of them
// (the form does). The page owns its page setup, its TQelDataSourceManager (kept clear of data
// sources and data sets being freed) and, during a pass, its band trees and RTF writer.
//
// A pass, as the report's run control drives it: BeginPass (false: the pass does not run) ->
// BeginOutput -> PrintFirstPage -> PrintNextRecord while Generating -> FinishPass ->
// FinishOutput (or the run control aborts the output) -> EndPass. The page walks the records of
// its data set (DataSource), prints the detail band's tree per record, closes and reopens the
// groups whose break variable changed, breaks pages when a band does not fit (page footer,
// overlays, page header, repeated bands), counts pages and applies the page range. All
// positions are recording pixels at the report's PixelsPerInch.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "report/engine/VynBand.h"
#include "report/engine/VynBandList.h"
#include "report/engine/VynControl.h"
#include "report/engine/VynDS.h"
#include "report/engine/VynDialogHooks.h"
#include "report/engine/VynPageSetup.h"
#include "report/format/QelQelFile.h"

#include <memory>
#include <vector>

namespace qel
{

class TQelCanvas;
class TQelOutput;
class TQelPrinter;
class TQelViewerHook;
class TVynLabel;
class TVynLevel;
class TVynReport;
class TVynRtfFile;
class TVynTotalvar;
class TVynVar;
class TVynGrouppage;

// A band that cannot be laid out (a part that never fits, even on an empty page).
class EVynLayoutError : public Exception
{
public:
    using Exception::Exception;
};

enum TVynOutputType : uint8_t { otNormal, otRichText };
extern const TEnumInfo VynOutputTypeInfo;

class TVynPage;
using TVynOnUpdateStatus = std::function<void(TVynPage *page, TVynStatus status)>;
using TVynOnNewPage = std::function<void(TVynGrouppage *page, TQelOutput *output, int pageNumber)>;
using TVynOnBeforeNewPage = std::function<void(TVynPage *page, bool &doNewPage)>;
using TVynPageAfterSkipEvent = std::function<void(TVynGrouppage *page)>;

class TVynPage : public TVynControl, public TVynStatusSource
{
    QEL_CLASS_INFO()
public:
    explicit TVynPage(TComponent *owner = nullptr);
    ~TVynPage() override;

    //----- published layout and output properties
    bool TwoPass = false;
    bool ClipLabels = false;
    TVynBorderType BorderType = btNone;
    TVynOutputType OutputType = otNormal;
    TNotifyEvent OnPreview;
    TVynOnUpdateStatus OnUpdateStatus;
    AnsiString QelFileName;
    AnsiString Description;
    bool OmitLastPgFt = false;
    TVynRef<TVynBand> Head{*this}, PageHead{*this}, Detail{*this}, PageFoot{*this}, Foot{*this};
    AnsiString RtfFile;
    TVynOnNewPage OnNewPage;
    TVynOnBeforeNewPage OnBeforeNewPage;
    bool GroupPageBreaks = false;
    int Order = 0;
    TVynFontProperty &FontProperty() { return FFont; }
    const TFont &Font() const { return FFont.Font; }
    // Design appearance; Color is also what bands and labels taking their parent's colour fill
    // with. The report keeps no colour of its own, so ParentColor changes nothing at run time.
    TColor Color = clWhite;
    bool ParentColor = false;
    bool ParentFont = true;

    //----- published data properties
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    TVynDataRange DataRange = drAllRecords;
    bool CloseDataSet = false;
    bool CloseDataSources = true;
    bool NoDataQuit = false;
    bool NoRecordCount = false;
    TNotifyEvent OnDataStart, OnDataSkip, OnDataFinish, OnNoData;
    TVynDataFilterEvent OnDataFilter;
    TVynPageAfterSkipEvent OnAfterDataSkip;

    //----- lists
    const std::vector<TVynLevel *> &Levels() const { return FLevels; }
    const std::vector<TVynVar *> &Variables() const { return FVariables; }
    const std::vector<TVynTotalvar *> &Totals() const { return FTotals; }
    const std::vector<TVynDSGuide *> &Guides() const { return FGuides; }
    const std::vector<TVynBand *> &Bands() const { return FBands.Items(); }
    const std::vector<TVynGroup *> &Groups() const { return FGroups; }
    const std::vector<TVynLabel *> &Labels() const { return FLabels; }
    const std::vector<TVynOverlayBand *> &Overlays() const { return FOverlayList; } // during a pass
    TQelDataSourceManager &DataSourceManager() { return FDataSourceManager; }
    TVynPageSetup &PageSetup() { return *FPageSetup; }
    TVynReport *Report() const;

    virtual TVynLevel *DefaultLevel(TVynDefaultLevel which) const;
    void RenumberLevels(); // Index := 0, 1, 2, ... in list order
    bool Destroying() const { return FDestroying; }
    bool OpenDataSource(TDataSource *source);

    //----- geometry (recording pixels)
    int PixelsPerInch() const;
    int LeftMargin() const;
    int TopMargin() const;
    int PrintableWidth() const;
    int PrintableHeight() const;
    int PageBottom() const { return TopMargin() + PrintableHeight(); }
    void SetOrigin(int dx, int dy);

    //----- run state
    int X = 0, Y = 0, TopY = 0, FooterHeight = 0;
    bool AtTop = true;
    int PageNumber = 1, PageIndex = 1, PagesOutput = 0, TotalPages = 0;
    float PercentDone = 0;
    bool Stopped = false;
    bool Generating = false;
    bool DataEnd = false;
    int RecordsDone = 0, RecordCount = 0;
    bool FirstRecordPending = false;
    bool InRecordStep = false;
    int CurrentGroup = -1;
    bool RtfMode = false;
    bool InReportHeader = false, InPageHeader = false, InDetail = false, InPageFooter = false,
         InReportFooter = false, InRepeat = false, InGroupHeaders = false, InGroupFooters = false,
         InOverlays = false;
    bool ReportHeaderPrinted = false;
    bool BorderPending = false;
    TQelOutput *Output = nullptr;
    TQelCanvas *Canvas = nullptr;
    std::shared_ptr<TQelViewerHook> Viewer;
    TQelPrinter *Printer = nullptr;
    TVynRtfFile *Rtf() const { return FRtf.get(); }
    // The document of a screen run shown by OnPreview or PreviewHook (no viewer window): the page
    // keeps it from the end of the pass until the host takes it.
    std::unique_ptr<TQelQelFile> TakePreviewDocument() { return std::move(FPreviewDocument); }
    bool InRange();

    //----- the pass
    bool BeginPass();
    void RestoreUnits() { FPageSetup->SetUnits(FSavedUnits); }
    void BeginOutput();
    void OpenPreview();
    void PrintFirstPage();
    void PrintNextRecord();
    void FinishPass();
    void FinishOutput();
    void EndPass();
    virtual void UpdateStatus(TVynStatus status);
    void ViewerAbort();
    // A run that did not finish lets go of its viewer: no abort handler, not generating, closed.
    void CloseViewer();
    void PrintPageProgress(TQelPrinter &printer);

    //----- layout
    virtual void ArrangeBands();
    void BuildBandTrees();
    const std::vector<TVynBand *> *TreeOf(TVynBand *band) const;
    void PrintBandTree(TVynBand *band);
    void PrintBand(TVynBand *band);
    void EnsureSpace(int64_t needed);
    // Refuses (EVynLayoutError, naming the component and property) bands, overlays and labels
    // whose lengths a report's 16-bit coordinates cannot hold; BeginPass calls it.
    void CheckGeometry();
    virtual void NewPage();
    void PrintPageFooter();
    virtual void PrintOverlays(bool first);
    void DrawPageBorder();
    void PrintRepeatBands();
    void PrintGroupHeaders(int from);
    void PrintGroupFooters(int to);
    void FillBandRect(const TRect &rect);

    //----- levels
    virtual void SaveLevelValues(TVynLevel *level);
    void MarkLevelStale(TVynLevel *level);
    void UpdateLevel(TVynLevel *level);
    virtual void EnterLevel(TVynLevel *level);
    void RestoreLevel(TVynLevel *level);
    void ResetLevel(TVynLevel *level);
    void MarkTotalsReset(TVynLevel *level);
    void LevelPrinted(TVynLevel *level);
    void LeaveLevel(TVynLevel *level);

    //----- data
    void DataStart();
    void DataSkip();
    void DataNext();
    void DataFinish();
    bool AcceptRecord();
    void AfterDataSkip();

    //----- list membership (called by the members)
    void AddLevel(TVynLevel *level);
    void RemoveLevel(TVynLevel *level);
    void AddVariable(TVynVar *variable);
    void RemoveVariable(TVynVar *variable);
    void AddGuide(TVynDSGuide *guide);
    void RemoveGuide(TVynDSGuide *guide);
    virtual void AddBand(TVynBand *band);
    virtual void RemoveBand(TVynBand *band);
    virtual void AddGroup(TVynGroup *group);
    virtual void RemoveGroup(TVynGroup *group);
    void AddLabel(TVynLabel *label);
    void RemoveLabel(TVynLabel *label);

    void Notification(TComponent *component, TOperation operation) override;
    void DefineProperties(TFiler &filer) override;

    //----- status source of the status window
    int StatusPageNumber() const override { return PageNumber; }
    double StatusPercentDone() const override { return PercentDone; }
    void CancelReport() override;
    void StopReport() override { Stopped = true; }
    void SetStatusHandler(std::function<void(TVynStatus)> handler) override;

protected:
    bool CanSetParent(TVynControl *parent) override;
    void ParentChanged(TVynControl *oldParent) override;

private:
    void FinishRtf(); // writes the RTF document of a finished pass
    // Band trees are walked depth first in frames of their own, not by recursion, so that a chain
    // of attached bands of any length cannot exhaust the stack (VynBandTree.cpp).
    struct TPrintFrame;
    void EnterPrint(std::vector<TPrintFrame> &frames, TVynBand *band);
    void StepPrint(std::vector<TPrintFrame> &frames);
    void StepSubData(std::vector<TPrintFrame> &frames);
    void PrintPlainMember(TVynBand *band);
    void RepeatTree(TVynBand *band);
    void ReprintSubtree(TVynBand *band);
    void ReprintBand(TVynBand *band);
    void CountPage();
    bool OnBandStack(TVynBand *band) const;
    int ReserveNeeded(TVynBand *band) const;
    int ReservedFooter() const { return InReportHeader ? 0 : FooterHeight; }

    std::vector<TVynLevel *> FLevels;
    std::vector<TVynVar *> FVariables;
    std::vector<TVynTotalvar *> FTotals;
    std::vector<TVynDSGuide *> FGuides;
    TVynBandList FBands;
    std::vector<TVynGroup *> FGroups;
    std::vector<TVynLabel *> FLabels;
    std::vector<TVynOverlayBand *> FOverlayList;
    std::vector<std::vector<TVynBand *>> FTrees;
    std::vector<TVynBand *> FBandStack;
    std::vector<TVynLevel *> FActiveLevels;
    std::vector<TVynSubDataBand *> FActiveSubData;
    std::vector<AnsiString> FNoDsgList;
    TQelDataSourceManager FDataSourceManager;
    std::unique_ptr<TVynPageSetup> FPageSetup;
    std::unique_ptr<TVynRtfFile> FRtf;
    std::unique_ptr<TQelQelFile> FPreviewDocument;
    TVynFontProperty FFont;
    TDataSource *FDataSource = nullptr;
    bool FDestroying = false;
    bool FArranging = false;
    TVynUnits FSavedUnits = unitInches;
    friend class TVynReport;
};

// The page class report definitions contain.
class TVynGrouppage : public TVynPage
{
    QEL_CLASS_INFO()
public:
    using TVynPage::TVynPage;
};

} // namespace qel
