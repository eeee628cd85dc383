/*
 * Implements Twebmain. The constructor registers three actions and makes sure the work folder
 * exists. The default action accepts qel only as a bare name of an existing regular file in the
 * work folder. It converts the file through the OutputKinds table and deletes the report only
 * after success; any exception becomes an "Error Occures:" message page. Convert either streams
 * one HTML document for the kind without a runner, or makes an exclusive output name, marks its
 * stem as partial output, runs the export and redirects to the result. The static OverLimitAnswer
 * and MemoryLimitAnswer produce whole CGI answers outside the action path.
 */
#include "web/convert/WebMain.h"

#include "platform/rtl/Files.h"
#include "web/convert/ExportRoutines.h"
#include "web/convert/MessagePage.h"
#include "web/util/JqlUtil.h"
#include "web/util/RequestLimit.h"

#include <new>
#include <sstream>
#include <sys/stat.h>

namespace qel
{

namespace
{

// Types are matched in lower case. Only txt and excel get short output names, and the last entry
// has no runner, which selects the streamed path in Convert.
const TOutputKind OutputKinds[] = {
    {"txt", ".txt", true, ExportTextFile},   {"excel", ".xls", true, ExportExcelFile},
    {"gif", ".gif", false, ExportGIFFile},   {"jpg", ".jpg", false, ExportJPEGFile},
    {"bmp", ".bmp", false, ExportBMPFile},   {"emp", ".emf", false, ExportEMFFile},
    {"wmp", ".wmf", false, ExportWMFFile},   {"pdf", ".pdf", false, ExportPDFFile},
    {"rtf", ".rtf", false, ExportRTFFile},   {"htmlexcel", "", false, nullptr},
};
// Any type that is not in the table, the empty one included, converts to HTML.
const TOutputKind HtmlKind = {"html", ".html", false, ExportHTMLFile};

AnsiString LowerAscii(AnsiString s)
{
    // Only A to Z change, so multibyte bytes pass through untouched.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

bool IsRegularFile(const AnsiString &path)
{
    struct stat st{};
    // lstat does not follow links, so a symbolic link fails S_ISREG just as a missing file fails
    // the call.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool IsBareFileName(ByteView qel)
{
    // "a.qel" passes; "../x" fails on the slash and ".." fails outright. NUL falls under the
    // control-byte test, and bytes of 0x80 and above are allowed.
    if (qel.empty() || qel == "." || qel == "..")
        return false;
    for (char c : qel) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '\\' || c == '/' || c == ':')
            return false;
    }
    return true;
}

const TOutputKind &OutputKindFor(const AnsiString &type)
{
    // "PDF" lowers to "pdf" and picks the pdf entry.
    AnsiString lower = LowerAscii(type);
    for (const auto &kind : OutputKinds)
        if (lower == kind.Type)
            return kind;
    return HtmlKind;
}

Twebmain::Twebmain(AnsiString programFolder, AnsiString programName, TCleanerStarter startCleaner)
    : FProgramFolder(programFolder.empty() ? ModulePath()
                                           : IncludeTrailingPathDelimiter(programFolder)),
      FProgramName(programName.empty() ? ExtractFileName(ModuleFileName()) : programName),
      FStartCleaner(startCleaner ? std::move(startCleaner) : TCleanerStarter(TClearDir::Start))
{
    using namespace std::placeholders;
    // The actions are bound to this, so the module must outlive any dispatch through them.
    AddAction("default", "/default", true,
              std::bind(&Twebmain::webmaindefaultAction, this, _1, _2, _3));
    AddAction("help", "/help", false, std::bind(&Twebmain::webmainhelpAction, this, _1, _2, _3));
    AddAction("clear", "/clear", false, std::bind(&Twebmain::webmainclearAction, this, _1, _2, _3));
    // This runs last because WorkFolder depends on FProgramFolder, which the initializers set
    // first.
    WebModuleCreate();
}

AnsiString Twebmain::OverLimitAnswer(double seconds, bool headOnly)
{
    TWebResponse response;
    response.ContentType = MessagePageContentType;
    // This answer uses MakeMessagePage, so the DOM may be loaded here, with the plain page as a
    // fallback; headOnly decides what SendResponse writes.
    response.Content = MakeMessagePage(false, "Error Occures:" + OverLimitMessage(seconds), "none");
    std::ostringstream out;
    response.SendResponse(out, headOnly);
    return out.str();
}

AnsiString Twebmain::MemoryLimitAnswer(double megabytes, bool headOnly)
{
    TWebResponse response;
    response.ContentType = MessagePageContentType;
    // The memory answer is built only with the plain writer.
    response.Content =
        MakePlainMessagePage(false, "Error Occures:" + MemoryLimitMessage(megabytes), "none");
    std::ostringstream out;
    response.SendResponse(out, headOnly);
    return out.str();
}

void Twebmain::WebModuleCreate()
{
    if (!DirectoryExists(WorkFolder()))
        ::mkdir(WorkFolder().c_str(), 0755); // a failure shows later as a missing file
}

void Twebmain::MessageAnswer(TWebResponse &response, const AnsiString &msg, const AnsiString &action)
{
    response.ContentType = MessagePageContentType;
    response.Content = MakeMessagePage(false, msg, action);
}

void Twebmain::webmaindefaultAction(TWebRequest &request, TWebResponse &response, bool &handled)
{
    // handled is set first, so every return below still counts as answered.
    handled = true;
    bool head = request.MethodType() == mtHead;
    AnsiString qel = GetRequestField(&request, "qel");
    // A HEAD request starts no cleaner.
    if (!head)
        FStartCleaner(WorkFolder(), {qel});

    // The script's folder (up to its last "/", or "\\"): links made from it land on the same
    // file whatever path info follows the script name in the request's URL.
    AnsiString scriptDir;
    size_t slash = request.ScriptName().find_last_of("/\\");
    if (slash != AnsiString::npos)
        scriptDir = request.ScriptName().substr(0, slash + 1);

    // With the script name "/cgi-bin/QelHtml", scriptDir is "/cgi-bin/" and the help link is
    // "/cgi-bin/" + FProgramName + "/help".
    if (qel.empty()) {
        MessageAnswer(response, "Error Parameters,refer to", scriptDir + FProgramName + "/help");
        return;
    }
    // Short-circuiting means a name that is not bare is never checked on disk; the answer is the
    // same as for a missing file.
    AnsiString reportFile = IsBareFileName(qel) ? WorkFolder() + "/" + qel : qel;
    if (!IsBareFileName(qel) || !IsRegularFile(reportFile)) {
        // Named as the client named it: no server folder reaches an answer.
        MessageAnswer(response, "QEL file: \"" + qel + "\" not exists", "none");
        return;
    }
    // HEAD passes the same checks, so it reports whether the file exists without converting or
    // deleting it.
    if (head) {
        MessageAnswer(response, "QEL file: \"" + qel + "\" is ready; a HEAD request converts nothing.",
                      "none");
        return;
    }
    try {
        Convert(GetRequestField(&request, "type"), reportFile, scriptDir, response);
        // The report is deleted only after Convert returns; a failed conversion leaves it in
        // place.
        DeleteFile(reportFile);
    } catch (const Exception &e) {
        FailedAnswer(response, ClientMessage(LimitedMessage(e.Message()), FProgramFolder));
    } catch (const std::bad_alloc &) { // past the memory bound (web/util/RequestLimit.h)
        // The message gives the configured bound and not the exception's text.
        FailedAnswer(response, MemoryLimitMessage(MemoryLimitMB()));
    }
}

void Twebmain::FailedAnswer(TWebResponse &response, const AnsiString &msg)
{
    // This drops any stream, status or Location that a partly finished Convert set, so the page
    // replaces them.
    response.SetContentStream(nullptr);
    response.StatusCode = 200;
    response.Location.clear();
    MessageAnswer(response, "Error Occures:" + msg, "none");
}

void Twebmain::Convert(const AnsiString &type, const AnsiString &reportFile, AnsiString &scriptDir,
                       TWebResponse &response)
{
    const TOutputKind &kind = OutputKindFor(type);
    // The whole report and the output are held in memory; the position is reset to 0 so the
    // response reads the output from its start.
    if (!kind.Runner) { // htmlexcel: all pages as one HTML document, streamed back
        TMemoryStream report;
        LoadReportFile(reportFile, report);
        auto output = std::make_unique<TMemoryStream>();
        ExportHTMLStream(report, *output);
        output->SetPosition(0);
        response.ContentType = "application/vnd.ms-excel";
        response.SetContentStream(std::move(output));
        return;
    }
    // The kind decides between a short and a GUID-style name; the table supplies the extension.
    AnsiString name = CreateUniqueFile(WorkFolder(), kind.ShortName ? NewShortName : NewGuidName,
                                       kind.Extension);
    AnsiString outputFile = WorkFolder() + "/" + name;
    // Every file of this output begins with the name's stem (further pages, style sheets and
    // pictures of HTML too); a request stopped at its bound leaves none of them.
    SetPartialOutput(WorkFolder(), name.substr(0, name.rfind('.')));
    try {
        // The export starts from page 1, with no setup dialog and no progress display.
        kind.Runner(reportFile, outputFile, 1, false, false);
    } catch (...) {
        DeleteFile(outputFile); // the name was made for this request alone
        // The exception goes on to webmaindefaultAction, which turns it into the failure page.
        throw;
    }
    // With scriptDir "/cgi-bin/", the client is sent to "/cgi-bin/QelMeta/" followed by the
    // created name.
    response.SendRedirect(scriptDir + "QelMeta/" + name);
}

void Twebmain::webmainhelpAction(TWebRequest &, TWebResponse &response, bool &handled)
{
    handled = true;
    MessageAnswer(response, "Usage: http://Host/ScriptName/" + FProgramName + "?qel=qelFileName.qel",
                  "none");
}

void Twebmain::webmainclearAction(TWebRequest &request, TWebResponse &response, bool &handled)
{
    handled = true;
    // HEAD starts no cleaner but gets the same message.
    if (request.MethodType() != mtHead)
        FStartCleaner(WorkFolder(), {});
    MessageAnswer(response, "Files clear proceed!", "none");
}

} // namespace qel
