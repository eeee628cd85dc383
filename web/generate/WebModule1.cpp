/*
 * Implements qelweb's three actions. /default redirects to the form, /form answers a page built
 * once, and /run checks the working folder, method and rptType before starting the cleaner and
 * running the sample report. It then redirects to the converter or packager, or answers an escaped
 * UTF-8 error page.
 */
#include "web/generate/WebModule1.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/web/HTTPUtil.h"
#include "web/generate/SampleReport.h"
#include "web/util/JqlUtil.h"
#include "web/util/RequestLimit.h"

#include <new>
#include <sstream>
#include <sys/stat.h>

namespace qel
{

namespace
{

bool IsRegularFile(const AnsiString &path)
{
    struct stat st{};
    // lstat does not follow links, so a link named like the report does not count; an empty file
    // counts as no report either.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

AnsiString BuildFormPage()
{
    struct Choice {
        const char *value, *label;
    };
    static constexpr Choice choices[] = {
        {"qel", "Qel"},  {"html", "Html"},  {"rtf", "RTF"}, {"pdf", "PDF"},
        {"txt", "Text"}, {"excel", "Excel"}, {"gif", "Gif"}, {"jpg", "Jpeg"},
        {"bmp", "Bmp"},  {"emp", "Emp"},    {"wmp", "Wmf"},
    };
    AnsiString page = "<html><body><form action=\"run\" method=\"post\"> Choose report type:";
    for (const auto &c : choices) {
        page += "<input name=\"rptType\" type=\"radio\" ";
        // Only the "qel" choice starts checked.
        if (AnsiString(c.value) == "qel")
            page += "checked ";
        page += "value=\"" + AnsiString(c.value) + "\">" + c.label + "&nbsp;&nbsp;&nbsp;";
    }
    page += "<br><input type=\"submit\" value=\"Run Qel Report\"></form></body></html>";
    return page;
}

// An error page: ANSI text (the active code page) carried as UTF-8 and escaped.
void ErrorAnswer(TWebResponse &response, const AnsiString &prefix, const AnsiString &text)
{
    response.ContentType = ErrorPageContentType;
    response.Content = prefix + HTMLEncode(AnsiToUtf8(text));
}

} // namespace

const AnsiString &FormPage()
{
    static const AnsiString page = BuildFormPage();
    return page;
}

AnsiString RunRedirectTarget(const AnsiString &reportName, const AnsiString &rptType)
{
    // An empty or "qel" type goes to the packager; any other is URL-encoded for the converter,
    // e.g. "X.qel" with "pdf" gives "../QelHtml.exe?qel=X.qel&type=pdf". The report name is used
    // as given.
    if (!rptType.empty() && rptType != "qel")
        return "../QelHtml.exe?qel=" + reportName + "&type=" + HTTPEncode(rptType);
    return "../QelPack.dll?qel=" + reportName;
}

// An empty folder selects ModulePath(), otherwise a trailing delimiter is added; an empty starter
// selects TClearDir::Start.
TWebModule1::TWebModule1(AnsiString programFolder, TCleanerStarter startCleaner)
    : FProgramFolder(programFolder.empty() ? ModulePath()
                                           : IncludeTrailingPathDelimiter(programFolder)),
      FStartCleaner(startCleaner ? std::move(startCleaner) : TCleanerStarter(TClearDir::Start))
{
    using namespace std::placeholders;
    AddAction("default", "/default", true,
              std::bind(&TWebModule1::WebModule1defaultAction, this, _1, _2, _3));
    AddAction("form", "/form", false,
              std::bind(&TWebModule1::WebModule1formAction, this, _1, _2, _3));
    AddAction("run", "/run", false, std::bind(&TWebModule1::WebModule1runAction, this, _1, _2, _3));
}

void TWebModule1::WebModule1defaultAction(TWebRequest &request, TWebResponse &response,
                                          bool &handled)
{
    // A host that is not a plain host name or address is never echoed into the header; the
    // redirect is then relative to this server.
    AnsiString target = request.ScriptName() + "/form";
    if (IsValidHost(request.Host()))
        target = "http://" + request.Host() + target;
    response.SendRedirect(target);
    handled = true;
}

void TWebModule1::WebModule1formAction(TWebRequest &, TWebResponse &response, bool &handled)
{
    response.Content = FormPage();
    handled = true;
}

AnsiString TWebModule1::OverLimitAnswer(double seconds, bool headOnly)
{
    TWebResponse response;
    ErrorAnswer(response, "Error occured\r", OverLimitMessage(seconds));
    std::ostringstream out;
    // The whole answer, headers included, is written to a string; headOnly is passed on to
    // SendResponse.
    response.SendResponse(out, headOnly);
    return out.str();
}

AnsiString TWebModule1::MemoryLimitAnswer(double megabytes, bool headOnly)
{
    TWebResponse response;
    ErrorAnswer(response, "Error occured\r", MemoryLimitMessage(megabytes));
    std::ostringstream out;
    response.SendResponse(out, headOnly);
    return out.str();
}

void TWebModule1::WebModule1runAction(TWebRequest &request, TWebResponse &response, bool &handled)
{
    // Set first, so every early answer below counts as handled.
    handled = true;
    if (!DirectoryExists(WorkFolder())) {
        ErrorAnswer(response, "Please make dir:", "QelMeta"); // beside the program; no server path
        return;
    }
    // Checked before the cleaner starts and a name is made, so a HEAD request writes nothing.
    if (request.MethodType() == mtHead) {
        response.Content = "A HEAD request runs no report."; // the body is not sent
        return;
    }
    AnsiString rptType = request.ContentFields().Value("rptType");
    // Checked before any run; a 40-byte type is answered with at most its first 16 bytes, cut by
    // CharBoundary, and "(40 bytes)".
    if (rptType.size() > MaxReportTypeLength) {
        ErrorAnswer(response, "Error occured\r",
                    "The report type \"" + rptType.substr(0, CharBoundary(rptType, 16)) +
                        "...\" (" + std::to_string(rptType.size()) + " bytes) is unknown.");
        return;
    }
    AnsiString reportName = NewGuidName() + ".qel";
    // The cleaner starts before the run with the new report name kept, so it never removes the
    // file being written.
    FStartCleaner(WorkFolder(), {reportName});
    std::unique_ptr<TSampleReport> report = CreateSampleReport();
    try {
        AnsiString reportFile = WorkFolder() + "/" + reportName;
        // A run stopped at its bound leaves no report file that no answer names.
        SetPartialOutput(WorkFolder(), reportName);
        report->Run(FProgramFolder, reportFile);
        // Checked here as well, since the runner comes from whichever factory is registered.
        if (!IsRegularFile(reportFile))
            throw Exception("The report run wrote no report file.");
        response.SendRedirect(RunRedirectTarget(reportName, rptType));
    } catch (const Exception &e) {
        // The message passes through LimitedMessage and ClientMessage with the program folder
        // before it is escaped.
        ErrorAnswer(response, "Error occured\r",
                    ClientMessage(LimitedMessage(e.Message()), FProgramFolder));
    } catch (const std::bad_alloc &) { // past the memory bound (web/util/RequestLimit.h)
        ErrorAnswer(response, "Error occured\r", MemoryLimitMessage(MemoryLimitMB()));
    }
}

} // namespace qel
