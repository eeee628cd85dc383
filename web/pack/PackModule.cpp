/*
 * Serves a generated report file from the QelMeta work folder as a download. One default action
 * handles every request: PackAction reads the "qel" query field, starts the cleaner with that name
 * unless the method is HEAD, checks the name's form, reads the file and fills the response, or
 * writes an HTML error page instead. OverLimitAnswer renders the same error page into a string for
 * a request stopped at its processor-time bound.
 */
#include "web/pack/PackModule.h"

#include "platform/rtl/Files.h"
#include "platform/web/HTTPUtil.h"
#include "web/util/JqlUtil.h"
#include "web/util/RequestLimit.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

namespace
{

// The text is HTML-encoded, so a name taken from the query cannot add markup to the page.
void ErrorPage(TWebResponse &response, int status, const AnsiString &text)
{
    response.StatusCode = status;
    response.ContentType = "text/html; charset=utf-8";
    response.Content = "<html><head><title>QelPack</title></head><body><p>" + HTMLEncode(text) +
                       "</p></body></html>";
}

// The whole file, opened without following a link and only when it is a regular file.
bool ReadRegularFile(const AnsiString &path, AnsiString &bytes)
{
    // O_NOFOLLOW makes open fail on a symbolic link; O_NONBLOCK keeps open from waiting on a FIFO,
    // which fstat then rejects as not regular.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        bytes.clear();
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            // A read interrupted by a signal is retried; any other error fails the whole read, and
            // 0 marks the end of the file.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            bytes.append(buf, size_t(n));
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

bool IsGeneratedReportName(ByteView name)
{
    // For example "0123456789ABCDEF0123456789ABCDEF.qel" is 36 characters; lower-case hex or any
    // slash fails.
    if (name.size() != 36 || name.substr(32) != ".qel")
        return false;
    for (char c : name.substr(0, 32))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

AnsiString TPackModule::OverLimitAnswer(double seconds, bool headOnly)
{
    TWebResponse response;
    ErrorPage(response, 500, OverLimitMessage(seconds));
    // SendResponse writes the head, and the body unless headOnly, into the string.
    std::ostringstream out;
    response.SendResponse(out, headOnly);
    return out.str();
}

TPackModule::TPackModule(AnsiString programFolder, TCleanerStarter startCleaner)
    : FProgramFolder(programFolder.empty() ? ModulePath()
                                           : IncludeTrailingPathDelimiter(programFolder)),
      FStartCleaner(startCleaner ? std::move(startCleaner) : TCleanerStarter(TClearDir::Start))
{
    AddAction("default", "/default", true, [this](TWebRequest &q, TWebResponse &r, bool &h) {
        PackAction(q, r, h);
    });
}

void TPackModule::PackAction(TWebRequest &request, TWebResponse &response, bool &handled)
{
    handled = true;
    AnsiString name = request.QueryFields().Value("qel");
    // The cleaner starts before the name is checked and gets the raw value, so requests with bad
    // names still clean the folder.
    if (request.MethodType() != mtHead)
        FStartCleaner(WorkFolder(), {name});
    if (!IsGeneratedReportName(name)) {
        ErrorPage(response, 400, "\"" + name + "\" is not the name of a generated report file.");
        return;
    }
    AnsiString bytes;
    if (!ReadRegularFile(WorkFolder() + "/" + name, bytes)) {
        ErrorPage(response, 404, "The report file \"" + name + "\" does not exist.");
        return;
    }
    response.ContentType = "application/x-qel";
    response.SetCustomHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
    response.Content = std::move(bytes);
}

} // namespace qel
