// TZqQelExportFilter: the export driver every writer shares.
//
// It opens the output file (or takes the caller's stream), loads the report file into a report
// document, describes the page for the writers (TZqDocumentInfo), refuses a page larger than any
// paper, chooses the pages from the page-range text, plays the chosen pages into the filter one
// by one and raises the events of an export. It draws nothing: the drawing operations stay
// abstract for the document model and the image writers.
//
// Whole or nothing: every file an export writes (the output file, the writers' page files,
// pictures, style sheets) is written under a temporary name beside it (CreateExportFile) and
// takes its name only as EndDoc begins, the side files first and the output file last. A cancel
// or failure removes the temporaries and nothing else, so a file the export was to replace
// stays byte for byte.
//
// Order of one export: ExportToFile/ExportToStream (prepare: output open, report loaded) ->
// the concrete class runs ExportPages, which calls BeginDoc, per chosen page BeginPage, the
// page's drawing operations, EndPage, and always EndDoc. A failure anywhere in that run (also
// while loading the report, and a page beyond any paper) is reported through DoError and ends
// in CancelDoc; then the exception goes on to the caller of ExportToFile or ExportToStream (an
// OnError handler that raises is cancelled all the same, and its exception is the one that
// goes on). Refusals that are not failures return normally with Cancelled() set: an output file
// that cannot be made, a refused setup dialog, an export that would write no page (an empty
// range, a report without pages). A Cancel after EndDoc has begun changes nothing; a failure
// inside EndDoc still cancels. Messages about files name the file and the system's reason.
//
// Ownership: the filter owns the report document and document info of the running export, the
// output file it opened (not a caller's stream), the temporaries of the export, GeneratedFiles
// and EMailInfo.
#pragma once

#include "export/ExportFiles.h"
#include "export/ExportHost.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/Colors.h"
#include "platform/graphics/Picture.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelXport.h"

#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace qel
{

class TDeviceContext;
class TZqQelExportFilter;

// The page of one export as the writers see it.
struct TZqDocumentInfo {
    AnsiString Description;
    int Orientation = 1;  // 1 portrait, 2 landscape
    double PageWidth = 0; // screen pixels
    double PageHeight = 0;
    double PixelsPerInchX = 0; // recording resolution of the report
    double PixelsPerInchY = 0;
    double LeftMargin = 0; // the printer's unprintable margins, recording pixels
    double TopMargin = 0;
    double RightMargin = 0;
    double BottomMargin = 0;
};

// What an e-mail handler gets: the generated files and room for its own values.
struct TZqEMailInfo {
    std::vector<AnsiString> Attachments;
    std::time_t Created = 0;
    AnsiString Subject, Body, Recipient, Sender, SenderAddress, Server, Password;
    std::vector<AnsiString> Recipients, CarbonCopies, BlindCopies, Headers;
};

// Placement of a background picture: repeated over the page, or one copy at a side or corner.
enum TZqBackgroundDisplayType {
    dtTile,
    dtTopLeft,
    dtTopCenter,
    dtTopRight,
    dtCenterLeft,
    dtCenter,
    dtCenterRight,
    dtBottomLeft,
    dtBottomCenter,
    dtBottomRight,
};

using TZqNotifyEvent = std::function<void(TQelExportFilter &filter)>;
using TZqEMailEvent =
    std::function<void(TQelExportFilter &filter, TZqEMailInfo &info, bool &continueLoop)>;
using TZqErrorEvent = std::function<void(TQelExportFilter &filter, const AnsiString &message)>;
using TMakeReportFileNameEvent =
    std::function<void(TQelExportFilter &filter, AnsiString &fileName, int pageNo)>;

class TZqQelExportFilter : public TQelExportFilter
{
public:
    explicit TZqQelExportFilter(TComponent *owner = nullptr);
    ~TZqQelExportFilter() override;

    //----- published properties
    bool EMailAfterGenerate = false;
    bool OpenAfterGenerate = false; // opens entry 0 of GeneratedFiles when shell opening is on
    bool RestrictToPages = true;
    bool ShowProgress = true;
    bool ShowSetupDialog = true;
    const AnsiString &Pages() const { return FPages; }
    // Stores the trimmed text when it is a valid range; otherwise DoError (string 65188) and
    // the old range stays. Answers whether the text was taken.
    bool SetPages(const AnsiString &pages);
    AnsiString Version() const;
    TColor BackgroundColor = clWhite;
    TZqBackgroundDisplayType BackgroundImageDisplayType = dtCenter;
    TPicture &BackgroundImage() { return FBackgroundImage; }
    void SetBackgroundImage(const TPicture &picture) { FBackgroundImage.Assign(picture); }

    TZqNotifyEvent OnBeginDoc, OnEndDoc, OnCancelDoc, OnBeginPage, OnEndPage;
    // Raised as the report loads (the document's OnLoading): an exception it raises fails the
    // export as a report that can't be loaded does (reported, cancelled, passed on).
    TZqNotifyEvent OnLoading;
    TZqEMailEvent OnEMail;
    TZqErrorEvent OnError;
    TMakeReportFileNameEvent OnMakeReportFileName;

    //----- export operations
    // Prepare only: output open, report loaded. Concrete classes call these, then ExportPages.
    void ExportToFile(TStream &reportStream, const AnsiString &fileName, int currentPage) override;
    void ExportToStream(TStream &reportStream, TStream &output, int currentPage) override;
    void BeginDoc() override;
    void EndDoc() override;
    void BeginPage() override;
    void EndPage() override;

    //----- new operations
    virtual int ExecuteSetupDialog(); // modal result; mrCancel stops the export
    virtual void PrepareEMail();
    virtual void DoError(const AnsiString &message);
    virtual void CancelDoc();

    //----- run state
    bool Cancelled() const { return FCancelled; }
    bool Finished() const { return FFinished; }
    const std::vector<AnsiString> &GeneratedFiles() const { return FGeneratedFiles; }
    int GeneratedFileCount() const { return int(FGeneratedFiles.size()); }
    const TZqDocumentInfo *DocumentInfo() const { return FDocumentInfo.get(); }
    const TZqEMailInfo *EMailInfo() const { return FEMailInfo.get(); }
    TZqEMailInfo *EMailInfoForUpdate() { return FEMailInfo.get(); } // writers add attachments
    TQelQelFile *Reader() const { return FReader.get(); }
    TDeviceContext *DC = nullptr; // the device context pages are played onto; not owned
    bool CallerOwnsStream() const { return FCallerOwnsStream; }
    int TotalPages() const { return FTotalPages; }
    int PagesToExport() const { return FPagesToExport; }
    int PagesExported() const { return FPagesExported; }

    //----- exports driven by hand
    // For hosts that call the operations themselves (and tests): prepares a run as
    // ExportToFile/ExportToStream do, without a report file: the page is described by info and
    // the report has totalPages pages. Then BeginDoc, the pages and EndDoc follow as usual.
    // The file form answers false when the output file can't be made (reported, cancelled).
    bool StartManualExport(const AnsiString &fileName, const TZqDocumentInfo &info, int totalPages);
    void StartManualExport(TStream &output, const TZqDocumentInfo &info, int totalPages);

    //----- for descendants
    // Plays the chosen pages (the page loop); a failure is reported and cancels the export.
    void ExportPages(int currentPage);
    bool IsPageInRange(int page) const;
    // The output name's extension when FileExtension lists it (exact case); otherwise the first
    // pattern's extension, which is then appended to OutputFileName.
    void CheckFileExtension(AnsiString &ext);
    // The extension CheckFileExtension would give fileName, without changing anything.
    AnsiString ListedExtension(const AnsiString &fileName) const;
    void WriteString(ByteView s); // to OutputStream
    void AddGeneratedFile(const AnsiString &fileName) { FGeneratedFiles.push_back(fileName); }
    // Clears entry index (kept, so later entries keep their numbers) when its file could not
    // be made, so that cancelling does not delete a file of that name that was not written.
    void ForgetGeneratedFile(size_t index);
    // Closes the output file the driver opened (nothing for a caller's stream).
    void CloseOutputFile();
    // Makes a file of this export (the output file, a page file, a picture, a style sheet) under
    // a temporary name beside fileName; EndDoc gives every such file its name, the output file
    // last; a cancel removes them. Raises EFCreateError naming fileName with the reason; the
    // stream's writes that fall short raise EWriteError the same way. The caller closes it
    // before EndDoc.
    virtual std::unique_ptr<TStream> CreateExportFile(const AnsiString &fileName);
    // Names a further output file: OnMakeReportFileName may change the name for pageNo; the
    // result is appended to GeneratedFiles and returned.
    AnsiString MakeReportFileName(const AnsiString &name, int pageNo);

protected:
    // Called as every export starts (ExportToFile, ExportToStream, StartManualExport), before
    // anything is opened or loaded: a writer drops what it kept of the export before (the files
    // it wrote, names, counters), so that a cancel of this export, however early, deletes only
    // what this export wrote. This class keeps nothing of its own there.
    virtual void ResetExportState() {}

private:
    void PrepareRun();
    bool OpenOutputFile(const AnsiString &fileName);
    void PrepareManualRun(const TZqDocumentInfo &info, int totalPages);
    void FillDocumentInfo();
    int CountPagesToExport(int currentPage) const;
    void PlayChosenPages(int currentPage);
    void LoadReport(TStream &reportStream);
    // Reports e (inside its catch block) and cancels; answers the exception to pass on.
    std::exception_ptr FailExport(const std::exception &e);
    void FinishRun();

    AnsiString FPages;
    TPicture FBackgroundImage;
    bool FCancelled = false;
    bool FFinished = false;
    bool FCallerOwnsStream = false;
    int FTotalPages = 0;
    int FPagesToExport = 0;
    int FPagesExported = 0;
    std::vector<AnsiString> FGeneratedFiles;
    std::unique_ptr<TQelQelFile> FReader;
    std::unique_ptr<TZqDocumentInfo> FDocumentInfo;
    std::unique_ptr<TZqEMailInfo> FEMailInfo;
    std::unique_ptr<TStream> FOwnedOutput;
    TZqExportFiles FFiles; // every file this export writes, under temporary names
    std::unique_ptr<TZqProgressWindow> FProgress;
};

// The message of a file that can't be made or written: the first line of the user text textId
// ("無法建立檔案!"), then e's message, which names the file and the system's reason.
AnsiString CannotCreateMessage(int textId, const Exception &e);
// The refusal of a paper with a side under one pixel, naming its size in millimetres.
AnsiString PaperWithoutSizeMessage(double widthInches, double heightInches);

} // namespace qel
