/*
 * Runs the part of an export that every writer shares, from preparing the output to closing it.
 * PrepareRun clears the previous run's counters, temporaries and writer state. Then either the
 * output file is opened (or the caller's stream is taken) and the report is loaded, or a manual
 * run is prepared from given page facts. ExportPages fills the page description, counts the chosen
 * pages and plays them between BeginDoc and EndDoc, while TRunEnd calls FinishRun however the run
 * ends. Files go through FFiles under temporary names: EndDoc commits them and CancelDoc discards
 * them. FailExport turns each failure into a reported, cancelled run whose exception is rethrown.
 */
#include "export/ExportFilter.h"

#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "export/PageRange.h"
#include "export/PaperGeometry.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StringTable.h"
#include "report/format/QelUtil.h"

#include <cmath>

namespace qel
{

TZqQelExportFilter::TZqQelExportFilter(TComponent *owner) : TQelExportFilter(owner) {}

TZqQelExportFilter::~TZqQelExportFilter()
{
    // Detaches the reader so that the document no longer points its drawing at a destroyed filter.
    if (FReader) {
        FReader->UseExportFilter = false;
        FReader->ExportFilter = nullptr;
    }
}

bool TZqQelExportFilter::SetPages(const AnsiString &pages)
{
    // On invalid text the error is reported and FPages keeps its old value.
    if (!CheckPageRange(pages)) {
        DoError(LoadStr(sZqInvalidPageRange));
        return false;
    }
    FPages = TrimPageRange(pages);
    return true;
}

AnsiString TZqQelExportFilter::Version() const
{
    return "1.0 [Qel " + QelVersion() + "]";
}

//----- preparing

void TZqQelExportFilter::PrepareRun()
{
    FGeneratedFiles.clear();
    FCancelled = false;
    FFinished = false;
    FPagesExported = 0;
    FPagesToExport = 0;
    // Temporaries an earlier run still holds are dropped before anything new is opened, so a
    // cancel of this run touches only its own files.
    FFiles.Discard();
    ResetExportState();
}

void TZqQelExportFilter::ExportToFile(TStream &reportStream, const AnsiString &fileName,
                                      int currentPage)
{
    (void)currentPage;
    PrepareRun();
    // A refused dialog is a refusal, not a failure: no DoError, and the call returns normally with
    // Cancelled() set.
    if (ShowSetupDialog && ExecuteSetupDialog() == mrCancel) {
        FCancelled = true;
        return;
    }
    // OpenOutputFile has already reported the problem and cancelled.
    if (!OpenOutputFile(fileName))
        return;
    LoadReport(reportStream);
}

void TZqQelExportFilter::LoadReport(TStream &reportStream)
{
    try {
        FReader = std::make_unique<TQelQelFile>();
        FReader->OnLoading = [this] {
            if (OnLoading)
                OnLoading(*this);
        };
        // The stream is rewound so the report loads from its start wherever the caller left it.
        reportStream.SetPosition(0);
        FReader->LoadFromStream(reportStream);
    } catch (const std::exception &e) {
        // The half-loaded document goes first, so ExportPages finds no reader; the exception
        // passed on may be an error handler's own.
        FReader.reset();
        std::rethrow_exception(FailExport(e));
    }
}

bool TZqQelExportFilter::OpenOutputFile(const AnsiString &fileName)
{
    // Set first because CheckFileExtension reads OutputFileName and may append the extension to
    // it.
    OutputFileName = fileName;
    FCallerOwnsStream = false;
    AnsiString ext;
    CheckFileExtension(ext);
    AnsiString name = ExtractFilePath(OutputFileName) + MakePageFileName(OutputFileName, ext, -1);
    // The handler sees page number 1 and may replace the name that is then created.
    if (OnMakeReportFileName)
        OnMakeReportFileName(*this, name, 1);
    OutputFileName = name;
    try {
        FOwnedOutput = CreateExportFile(name);
    } catch (const EStreamError &e) {
        DoError(CannotCreateMessage(sZqCannotCreateFile, e));
        CancelDoc();
        return false;
    }
    // Recorded only once the file exists, so a cancel never deletes a file of that name that this
    // run did not make.
    FGeneratedFiles.push_back(name);
    OutputStream = FOwnedOutput.get();
    return true;
}

std::unique_ptr<TStream> TZqQelExportFilter::CreateExportFile(const AnsiString &fileName)
{
    return FFiles.Create(fileName);
}

AnsiString CannotCreateMessage(int textId, const Exception &e)
{
    // The text's first line says which file went wrong; its guess at the cause gives way to the
    // file's name and the system's reason.
    const AnsiString text = LoadStr(textId);
    // For a text "A\nB" this gives "A\n\n" followed by the message; a text without a newline is
    // kept whole, because find returns npos and substr then takes everything.
    return text.substr(0, text.find('\n')) + "\n\n" + e.Message();
}

AnsiString PaperWithoutSizeMessage(double widthInches, double heightInches)
{
    // A side that is NaN or infinite shows as "?" instead of a number.
    auto mm = [](double inches) {
        return std::isfinite(inches) ? FormatFloat("0.#", InchesToMillimetres(inches))
                                     : AnsiString("?");
    };
    AnsiString text = LoadStr(sZqPaperWithoutSize);
    text = ReplaceText(text, "%w", mm(widthInches));
    return ReplaceText(text, "%h", mm(heightInches));
}

void TZqQelExportFilter::ForgetGeneratedFile(size_t index)
{
    // Clearing rather than erasing keeps the indices of later entries valid; an index out of range
    // is ignored.
    if (index < FGeneratedFiles.size())
        FGeneratedFiles[index].clear();
}

void TZqQelExportFilter::PrepareManualRun(const TZqDocumentInfo &info, int totalPages)
{
    FDocumentInfo = std::make_unique<TZqDocumentInfo>(info);
    // Set before the loop because IsPageInRange checks pages against FTotalPages.
    FTotalPages = totalPages;
    FPagesToExport = 0;
    for (int p = 1; p <= totalPages; ++p)
        if (IsPageInRange(p))
            ++FPagesToExport;
}

bool TZqQelExportFilter::StartManualExport(const AnsiString &fileName, const TZqDocumentInfo &info,
                                           int totalPages)
{
    PrepareRun();
    if (!OpenOutputFile(fileName))
        return false;
    PrepareManualRun(info, totalPages);
    return true;
}

void TZqQelExportFilter::StartManualExport(TStream &output, const TZqDocumentInfo &info,
                                           int totalPages)
{
    PrepareRun();
    OutputFileName.clear();
    FOwnedOutput.reset();
    OutputStream = &output;
    // Marks the stream as the caller's: CancelDoc leaves it open and EndDoc commits no output
    // name.
    FCallerOwnsStream = true;
    PrepareManualRun(info, totalPages);
}

void TZqQelExportFilter::ExportToStream(TStream &reportStream, TStream &output, int currentPage)
{
    (void)currentPage;
    PrepareRun();
    if (ShowSetupDialog && ExecuteSetupDialog() == mrCancel) {
        FCancelled = true;
        return;
    }
    // Without a file name, EndDoc commits the temporaries with an empty name and OpenAfterGenerate
    // opens nothing.
    OutputFileName.clear();
    FOwnedOutput.reset();
    OutputStream = &output;
    FCallerOwnsStream = true;
    LoadReport(reportStream);
}

AnsiString TZqQelExportFilter::ListedExtension(const AnsiString &fileName) const
{
    AnsiString ext = ExtractFileExt(fileName);
    AnsiString list = FileExtension;
    // With FileExtension "*.htm;*.html", "a.html" finds "*.html;" and keeps ".html"; "a.txt" finds
    // nothing, so the text from the first dot (1) to the first ";" (5) gives ".htm".
    if (list.empty() || list.back() != ';')
        list += ';';
    if (!ext.empty() && list.find("*" + ext + ";") != AnsiString::npos)
        return ext;
    size_t dot = list.find('.');
    size_t semi = list.find(';');
    // An empty list, or a first pattern without a dot, yields no extension.
    return dot != AnsiString::npos && dot < semi ? list.substr(dot, semi - dot) : AnsiString();
}

void TZqQelExportFilter::CheckFileExtension(AnsiString &ext)
{
    ext = ListedExtension(OutputFileName);
    // "report" becomes "report.htm", and "a.txt" becomes "a.txt.htm".
    if (ext != ExtractFileExt(OutputFileName))
        OutputFileName += ext;
}

AnsiString TZqQelExportFilter::MakeReportFileName(const AnsiString &name, int pageNo)
{
    AnsiString result = name;
    if (OnMakeReportFileName)
        OnMakeReportFileName(*this, result, pageNo);
    // Whatever name the handler leaves is recorded, even if it is unchanged.
    FGeneratedFiles.push_back(result);
    return result;
}

//----- the page loop

void TZqQelExportFilter::FillDocumentInfo()
{
    TZqDocumentInfo &info = *FDocumentInfo;
    TQelPrinterSetup &setup = FReader->PrinterSetup();
    info.Orientation = setup.Orientation();
    info.Description = FReader->Description;
    const double screen = ScreenPixelsPerInch();
    // A missing or negative recording resolution falls back to the screen's, so the divisions
    // below always have a positive divisor.
    const double ppiX = FReader->PixelsPerInchX() > 0 ? FReader->PixelsPerInchX() : screen;
    const double ppiY = FReader->PixelsPerInchY() > 0 ? FReader->PixelsPerInchY() : screen;
    double paperW = 0, paperH = 0;
    if (setup.PaperSize() != PaperUserDefined)
        PaperSizeInches(info.Orientation, setup.PaperSize(), paperW, paperH);
    if (paperW > 0 && paperH > 0) {
        // For example, 8.5 inches at 96 screen pixels per inch gives 816.
        info.PageWidth = paperW * screen;
        info.PageHeight = paperH * screen;
    } else { // user-defined paper, or a code without a size: the report's own page size
        double w = PageWidthPixels(setup, ppiX);
        double h = PageHeightPixels(setup, ppiY);
        if (info.Orientation == OrientationLandscape)
            std::swap(w, h);
        // For example, 1700 recording pixels at 200 per inch on a 96 screen gives 816.
        info.PageWidth = w / ppiX * screen;
        info.PageHeight = h / ppiY * screen;
    }
    // A page beyond any paper, or one without a size (a side under one pixel: zero, negative or
    // no number at all), is refused for every writer alike, before a printer or a writer sees it
    // (the report itself stays sound and plays on other devices).
    const double limit = MaxPaperSideInches * screen + 1;
    // Written as a negated test so that a NaN side, which fails every comparison, is refused too.
    if (!(std::abs(info.PageWidth) <= limit && std::abs(info.PageHeight) <= limit))
        throw Exception(LoadStr(sZqPaperTooLarge));
    if (!(info.PageWidth >= 1 && info.PageHeight >= 1))
        throw Exception(PaperWithoutSizeMessage(info.PageWidth / screen, info.PageHeight / screen));
    info.PixelsPerInchX = ppiX;
    info.PixelsPerInchY = ppiY;
    // The setup is applied first; its unprintable margins times the resolution then come out in
    // recording pixels.
    setup.ApplyToPrinter();
    info.LeftMargin = ppiX * setup.UnprintableLeft();
    info.TopMargin = ppiY * setup.UnprintableTop();
    info.RightMargin = ppiX * setup.UnprintableRight();
    info.BottomMargin = ppiY * setup.UnprintableBottom();
}

int TZqQelExportFilter::CountPagesToExport(int currentPage) const
{
    // With a current-page range only the current page counts: 1 when it lies within 1 to
    // FTotalPages, else 0.
    if (RestrictToPages && IsCurrentPageRange(FPages))
        return currentPage >= 1 && currentPage <= FTotalPages ? 1 : 0;
    int count = 0;
    for (int p = 1; p <= FTotalPages; ++p) {
        if (IsPageInRange(p))
            ++count;
        // Messages are processed for each page so a Cancel can arrive during a long count;
        // IsPageInRange then answers false and the count stops growing.
        ProcessExportMessages();
    }
    return count;
}

void TZqQelExportFilter::PlayChosenPages(int currentPage)
{
    auto play = [&](int page) {
        BeginPage();
        FReader->PlayPage(*DC, page);
        EndPage();
    };
    if (RestrictToPages && IsCurrentPageRange(FPages)) {
        // FCancelled is checked before each page, so a cancel from a page event or the progress
        // window stops the loop.
        if (!FCancelled)
            play(currentPage);
        return;
    }
    for (int p = 1; p <= FTotalPages; ++p)
        if (!FCancelled && IsPageInRange(p))
            play(p);
}

void TZqQelExportFilter::ExportPages(int currentPage)
{
    // Nothing runs when loading failed, or when no report was loaded or the run was refused.
    if (!FReader || FCancelled)
        return;
    FTotalPages = FReader->PageCount();
    FDocumentInfo = std::make_unique<TZqDocumentInfo>();
    std::unique_ptr<TDeviceContext> ownDC;
    if (!DC) {
        ownDC = CreateScreenDC();
        DC = ownDC.get();
    }
    // The run's state goes whichever way the run ends, also when an error handler raises.
    struct TRunEnd {
        TZqQelExportFilter &Filter;
        bool OwnDC;
        ~TRunEnd()
        {
            Filter.FinishRun();
            if (OwnDC)
                Filter.DC = nullptr;
        }
    } runEnd{*this, ownDC != nullptr};
    // EndDoc follows only once BeginDoc has been tried, so refused runs skip it.
    bool begun = false;
    std::exception_ptr failure;
    try {
        FillDocumentInfo();
        FPagesToExport = CountPagesToExport(currentPage);
        if (FPagesToExport == 0) {
            // Nothing would be written: refuse rather than leave an empty document.
            DoError(LoadStr(FTotalPages == 0 ? sZqNoPagesInReport : sZqNoPagesInRange));
            CancelDoc();
        } else {
            // The reader routes its drawing to this filter only for the played pages; FinishRun
            // undoes this.
            FReader->UseExportFilter = true;
            FReader->ExportFilter = this;
            begun = true;
            BeginDoc();
            PlayChosenPages(currentPage);
        }
    } catch (const std::exception &e) {
        failure = FailExport(e);
    }
    if (begun) {
        try {
            // Runs after a page failure too; FCancelled is then set, so EndDoc commits nothing,
            // and the first failure is the one kept.
            EndDoc();
        } catch (const std::exception &e) {
            if (!failure)
                failure = FailExport(e);
        }
    }
    // Cleaned up and cancelled: the failure itself goes on to the caller.
    if (failure)
        std::rethrow_exception(failure);
}

std::exception_ptr TZqQelExportFilter::FailExport(const std::exception &e)
{
    // Reported, then cancelled so that no half-written output stays (also when the failure came
    // from EndDoc). An error handler that raises replaces the failure the caller receives.
    std::exception_ptr failure = std::current_exception();
    try {
        // Our own errors say what went wrong; a bare library message (a failed allocation,
        // a length beyond a container's) would mean nothing to a user.
        if (!dynamic_cast<const EAbort *>(&e))
            DoError(dynamic_cast<const Exception *>(&e) ? AnsiString(e.what())
                                                         : LoadStr(sZqExportTooLarge));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared because CancelDoc does nothing once finished, and a failure raised by EndDoc's
    // events must still cancel.
    FFinished = false;
    CancelDoc();
    return failure;
}

void TZqQelExportFilter::FinishRun()
{
    FDocumentInfo.reset();
    if (FReader) {
        FReader->UseExportFilter = false;
        FReader->ExportFilter = nullptr;
        FReader.reset();
    }
    FProgress.reset();
    // The output file of a cancelled run is closed here as well.
    if (FCancelled)
        FOwnedOutput.reset();
}

bool TZqQelExportFilter::IsPageInRange(int page) const
{
    if (FCancelled)
        return false;
    // Without restriction, or with an empty range, every page of the report is chosen.
    if (!RestrictToPages || FPages.empty())
        return true;
    return PageInRange(FPages, page, FTotalPages);
}

//----- document and page events

void TZqQelExportFilter::BeginDoc()
{
    FFinished = false;
    if (OnBeginDoc)
        OnBeginDoc(*this);
    // The counter is reset after OnBeginDoc, so the counting always starts at zero.
    FPagesExported = 0;
    if (ShowProgress) {
        FProgress = CreateProgressWindow();
        if (FProgress)
            FProgress->Start(*this, FPagesToExport);
    }
}

void TZqQelExportFilter::BeginPage()
{
    // Counted before the event, so handlers and writers read the current page's number, 1 for the
    // first.
    ++FPagesExported;
    if (OnBeginPage)
        OnBeginPage(*this);
    if (ShowProgress && FProgress)
        FProgress->Update(FPagesExported, FPagesToExport);
    ProcessExportMessages();
}

void TZqQelExportFilter::EndPage()
{
    ProcessExportMessages();
    if (OnEndPage)
        OnEndPage(*this);
}

void TZqQelExportFilter::EndDoc()
{
    // Everything is committed before any event, so handlers see the files under their final names.
    if (!FCancelled) {
        // Every file of the export takes its name now, the named file last, before anyone is
        // told about them.
        CloseOutputFile();
        FFiles.Commit(FCallerOwnsStream ? AnsiString() : OutputFileName);
    }
    // Set before the events, so a CancelDoc called from them returns at once.
    FFinished = true;
    ProcessExportMessages();
    FProgress.reset();
    if (FCancelled)
        return;
    if (OnEndDoc)
        OnEndDoc(*this);
    if (EMailAfterGenerate) {
        PrepareEMail();
        bool again = false;
        // The handler is called again for as long as it sets the flag.
        do {
            again = false;
            if (OnEMail)
                OnEMail(*this, *FEMailInfo, again);
        } while (again);
    }
    if (OpenAfterGenerate && !FGeneratedFiles.empty() && !FCallerOwnsStream)
        ShellOpenFile(FGeneratedFiles.front());
}

void TZqQelExportFilter::CloseOutputFile()
{
    if (!FOwnedOutput)
        return;
    // OutputStream is cleared only when it points at the owned file, so a page stream a writer set
    // stays.
    if (OutputStream == FOwnedOutput.get())
        OutputStream = nullptr;
    FOwnedOutput.reset();
}

//----- e-mail, errors, cancelling

int TZqQelExportFilter::ExecuteSetupDialog()
{
    return RunSetupDialog(*this);
}

void TZqQelExportFilter::PrepareEMail()
{
    FEMailInfo = std::make_unique<TZqEMailInfo>();
    FEMailInfo->Created = std::time(nullptr);
    FEMailInfo->Attachments = FGeneratedFiles;
}

void TZqQelExportFilter::DoError(const AnsiString &message)
{
    // A handler replaces the default display of the message.
    if (OnError)
        OnError(*this, message);
    else
        ShowExportError(message);
}

void TZqQelExportFilter::CancelDoc()
{
    // Ignored once EndDoc has set FFinished; FailExport clears that flag first when it must cancel
    // anyway.
    if (FFinished)
        return;
    FCancelled = true;
    if (OnCancelDoc)
        OnCancelDoc(*this);
    if (!FCallerOwnsStream) {
        if (OutputStream == FOwnedOutput.get())
            OutputStream = nullptr;
        FOwnedOutput.reset();
    }
    // Discard also runs for a caller's stream, removing the temporaries of side files.
    FFiles.Discard(); // the files there before the export stay as they were
}

void TZqQelExportFilter::WriteString(ByteView s)
{
    // Raised, for example, when the output has been closed or cancelled.
    if (!OutputStream)
        throw EWriteError("The export has no output to write to");
    OutputStream->WriteBuffer(s.data(), int64_t(s.size()));
}

} // namespace qel
