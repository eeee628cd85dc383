#include "web/convert/ExportRoutines.h"

#include "export/ExportExcel.h"
#include "export/ExportFilter.h"
#include "export/ExportImages.h"
#include "export/ExportPDF.h"
#include "export/ExportRtf.h"
#include "export/ExportText.h"
#include "export/HtmlExport.h"
#include "web/util/ClientWatch.h"
#include "web/util/RequestLimit.h"
#include "web/util/UniqueFd.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

namespace
{

template <class TWriter>
void ExportWith(const AnsiString &reportFileName, const AnsiString &outputFileName, int currentPage,
                bool showSetupDialog, bool showProgress)
{
    auto writer = std::make_unique<TWriter>(nullptr);
    RunExportFilter(*writer, reportFileName, outputFileName, currentPage, showSetupDialog,
                    showProgress);
}

// Whether the exception being handled is a failed allocation.
bool HandlingFailedAllocation()
{
    try {
        if (std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::bad_alloc &) {
        return true;
    } catch (...) {
    }
    return false;
}

// The request's output bound and its client, as every page ends: past the bound, or with the
// client gone, the export fails and is cancelled, which deletes what it wrote.
void CheckRequestAtPageEnd(TQelExportFilter &)
{
    CheckOutputSize();
    CheckClient();
}

// The request's client as the report loads: with the client gone the export fails before its
// first page.
void CheckClientWhileLoading(TQelExportFilter &)
{
    CheckClient();
}

void WatchRequest(TZqQelExportFilter &filter)
{
    filter.OnLoading = CheckClientWhileLoading;
    filter.OnEndPage = CheckRequestAtPageEnd;
}

// Runs an export whose outcome the filter reports through OnError and Cancelled().
template <class TRun> void Guarded(TZqQelExportFilter &filter, TRun run)
{
    AnsiString message;
    bool outOfMemory = false;
    auto previous = filter.OnError;
    // The last message is the one that cancelled: nothing is reported after a cancel, and an
    // earlier one may be a notice the export went on from (pictures left out of a stream). A
    // writer that reports a failed allocation itself, from its handler, has only the library's
    // bare text: the export failed at the memory bound, and raises so.
    filter.OnError = [&](TQelExportFilter &, const AnsiString &text) {
        message = text;
        outOfMemory = HandlingFailedAllocation();
    };
    try {
        run();
    } catch (...) {
        filter.OnError = previous;
        throw;
    }
    filter.OnError = previous;
    // Only a finished export has its files: one cancelled, refused or stopped short is a failure.
    if ((filter.Cancelled() || !filter.Finished()) && outOfMemory)
        throw std::bad_alloc();
    if (filter.Cancelled() || !filter.Finished())
        throw EExportFailed(message.empty() ? AnsiString("The export was cancelled.") : message);
}

} // namespace

void LoadReportFile(const AnsiString &fileName, TMemoryStream &stream)
{
    const TUniqueFd file(::open(fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {
    };
    if (file.Fd() < 0 || ::fstat(file.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = file.Fd() < 0 ? errno : EINVAL;
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
    }
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(file.Fd(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError("Cannot read file \"" + fileName + "\".");
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
        CheckClient();
    }
    stream.Clear();
    stream.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
}

void RunExportFilter(TZqQelExportFilter &filter, const AnsiString &reportFileName,
                     const AnsiString &outputFileName, int currentPage, bool showSetupDialog,
                     bool showProgress)
{
    auto stream = std::make_unique<TMemoryStream>();
    LoadReportFile(reportFileName, *stream);
    filter.ShowSetupDialog = showSetupDialog;
    filter.ShowProgress = showProgress;
    WatchRequest(filter);
    Guarded(filter, [&] { filter.ExportToFile(*stream, outputFileName, currentPage); });
}

#define QEL_EXPORT_ROUTINE(Name, Writer)                                                           \
    void Name(const AnsiString &reportFileName, const AnsiString &outputFileName, int currentPage, \
              bool showSetupDialog, bool showProgress)                                             \
    {                                                                                              \
        ExportWith<Writer>(reportFileName, outputFileName, currentPage, showSetupDialog,           \
                           showProgress);                                                          \
    }
QEL_EXPORT_ROUTINE(ExportTextFile, TZqQelExportText)
QEL_EXPORT_ROUTINE(ExportRTFFile, TZqQelExportRTF)
QEL_EXPORT_ROUTINE(ExportExcelFile, TZqQelExportExcel)
QEL_EXPORT_ROUTINE(ExportGIFFile, TZqQelExportGIF)
QEL_EXPORT_ROUTINE(ExportJPEGFile, TZqQelExportJPEG)
QEL_EXPORT_ROUTINE(ExportBMPFile, TZqQelExportBMP)
QEL_EXPORT_ROUTINE(ExportEMFFile, TZqQelExportEMF)
QEL_EXPORT_ROUTINE(ExportWMFFile, TZqQelExportWMF)
QEL_EXPORT_ROUTINE(ExportPDFFile, TZqQelExportPDF)
QEL_EXPORT_ROUTINE(ExportHTMLFile, TZqQelExportHTML)
#undef QEL_EXPORT_ROUTINE

void ExportHTMLStream(TStream &report, TStream &output)
{
    // One self-contained document: styles and script inline, no side files (a streamed answer
    // has nowhere to put them; the pictures are left out).
    auto writer = std::make_unique<TZqQelExportHTML>(nullptr);
    writer->SeparateFilePerPage = false;
    writer->OutputScriptsToJavaScriptFile = false;
    writer->OutputStylesToCSSFile = false;
    writer->ShowSetupDialog = false;
    writer->ShowProgress = false;
    WatchRequest(*writer);
    Guarded(*writer, [&] { writer->ExportToStream(report, output, 1); });
}

} // namespace qel
