// A private CUPS scheduler for tests, and readers of what it printed.
//
// TPrivateCups starts its own cupsd in a temporary folder (configuration, spool, cache and logs
// of its own, a Unix domain socket to listen on, file devices allowed) and points this process's
// CUPS client (cupsSetServer, and CUPS_SERVER for the programs it runs) at it. Queues print
// into files of that folder. The scheduler is stopped and the folder removed when the object
// goes; SharedCups() keeps one per test program.
//
// Tests derive from CupsTest, whose SetUp skips the test with the reason when cupsd could not
// start (no cupsd installed, no permission to run it, ...).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qel::testing
{

// The test printers: the first two offer Letter, Legal, A4, A5 and Envelope #10 (margins 1/4
// inch at the sides, 1/2 inch at top and bottom); all offer sizes of their own from 1 x 1 to
// 12 x 18 inches, an upper, lower and manual tray, duplex, 300 and 600 dpi and colour, with A4
// as default.
enum class TCupsQueueKind {
    PdfPrinter,  // PDF passes the print system's PDF filter: pages come out on the job's media
    PassThrough, // the job's PDF comes out unchanged, every page at its own size
    Borderless   // a PDF printer as PDF printer drivers are: papers without margins, which the
                 // print system names "..._borderless" (Envelope Monarch listed first, then
                 // Government Letter, Letter, Legal, A4, A5), A4 the default
};

class TPrivateCups
{
public:
    // Starts a scheduler; null with the reason in whyNot when it cannot.
    static std::unique_ptr<TPrivateCups> Start(std::string &whyNot);
    ~TPrivateCups();
    TPrivateCups(const TPrivateCups &) = delete;
    TPrivateCups &operator=(const TPrivateCups &) = delete;

    const std::string &Folder() const { return FFolder; }
    const std::string &Socket() const { return FSocket; }

    // Adds an enabled queue printing into Folder()/<name>.pdf; returns that file's path.
    // Raises std::runtime_error with lpadmin's message when it fails.
    std::string AddQueue(const std::string &name, TCupsQueueKind kind, bool makeDefault = false);
    void RemoveQueue(const std::string &name);

    // Waits until the job has ended (completed, cancelled or aborted); false on timeout.
    bool WaitForJob(int jobId, int timeoutMs = 20000);
    // The job's attributes as text ("copies" -> "2", "media" -> "iso_a4_210x297mm", ...).
    std::map<std::string, std::string> JobAttributes(int jobId);
    // The end of the scheduler's error log, for messages of failed tests.
    std::string LogTail(size_t bytes = 4000) const;

private:
    TPrivateCups() = default;
    bool Launch(std::string &whyNot);
    void Stop();
    std::string FFolder;
    std::string FSocket;
    int FPid = -1;
};

// The scheduler shared by the tests of this program (started on first use), or null; whyNot
// then tells why.
TPrivateCups *SharedCups(std::string *whyNot = nullptr);

class CupsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    TPrivateCups &Cups() { return *FCups; }

private:
    TPrivateCups *FCups = nullptr;
};

//----- reading PDF files with poppler and qpdf

struct TPdfPageSize {
    double Width = 0; // points
    double Height = 0;
    int Rotation = 0; // degrees
};

// The pages of a PDF file as pdfinfo reports them; empty when it cannot read the file.
std::vector<TPdfPageSize> PdfPageSizes(const std::string &file);
// The text of one page (1-based) as pdftotext extracts it.
std::string PdfPageText(const std::string &file, int page);
// True when qpdf --check finds no error; the output goes to report otherwise.
bool QpdfCheck(const std::string &file, std::string *report = nullptr);
// Runs a program, returns its exit status and puts its standard output and error in output.
int RunProgram(const std::vector<std::string> &argv, std::string *output = nullptr);
// The whole of a file, or empty.
std::string ReadWholeFile(const std::string &file);

} // namespace qel::testing
