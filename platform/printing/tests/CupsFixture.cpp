// A private CUPS scheduler for tests.
#include "platform/printing/tests/CupsFixture.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

std::string FindProgram(const char *name)
{
    // The sbin folders are appended so that cupsd and lpadmin are found even when PATH leaves them
    // out. Because they come after PATH, an earlier entry wins.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/usr/bin:/sbin";
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        fs::path candidate = fs::path(dir) / name;
        // An empty entry is skipped instead of being taken as the current folder.
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

void WriteFile(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream state is checked after the write, so an open that failed and a write that failed
    // both raise.
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

bool SocketAccepts(const std::string &path)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copying at most one byte less than sun_path keeps the terminating zero that the zeroed
    // address already holds.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    // A connect that succeeds means the scheduler is already listening on the socket.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// The user and group the scheduler runs filters as: lp when we are root (cupsd refuses root),
// else ourselves.
void RunAs(std::string &user, std::string &group)
{
    if (::geteuid() == 0) {
        user = ::getpwnam("lp") ? "lp" : "nobody";
        group = ::getgrnam("lp") ? "lp" : "nogroup";
        return;
    }
    const passwd *pw = ::getpwuid(::geteuid());
    const struct group *gr = ::getgrgid(::getegid());
    // When the user or group has no entry, the numeric id is used instead.
    user = pw ? pw->pw_name : std::to_string(::geteuid());
    group = gr ? gr->gr_name : std::to_string(::getegid());
}

void GiveTo(const fs::path &path, const std::string &user, const std::string &group)
{
    // Only root can hand files to another user. The call does nothing for anyone else, and when
    // the user or group is unknown it leaves the owner unchanged.
    if (::geteuid() != 0)
        return;
    const passwd *pw = ::getpwnam(user.c_str());
    const struct group *gr = ::getgrnam(group.c_str());
    if (pw && gr && ::chown(path.c_str(), pw->pw_uid, gr->gr_gid) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to " + user);
}

std::string JobUri(int jobId)
{
    return "ipp://localhost/jobs/" + std::to_string(jobId);
}

} // namespace

int RunProgram(const std::vector<std::string> &argv, std::string *output)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return -1;
    }
    // In the child, stdout and stderr both go into the pipe, so the captured text mixes the two.
    // An exec that fails exits with 127.
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::_Exit(127);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (output)
        *output = text;
    // The result is -1 when the pipe or the fork fails or when the child is ended by a signal;
    // otherwise it is the child's exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadWholeFile(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened gives an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

//----- the scheduler

std::unique_ptr<TPrivateCups> TPrivateCups::Start(std::string &whyNot)
{
    std::unique_ptr<TPrivateCups> cups(new TPrivateCups());
    // On failure the partly launched scheduler is destroyed here; its destructor stops any running
    // process and removes the folder.
    if (!cups->Launch(whyNot))
        return nullptr;
    return cups;
}

bool TPrivateCups::Launch(std::string &whyNot)
{
    std::string cupsd = FindProgram("cupsd");
    if (cupsd.empty() || FindProgram("lpadmin").empty()) {
        whyNot = "cupsd or lpadmin is not installed";
        return false;
    }
    char pattern[] = "/tmp/qelcups.XXXXXX";
    if (!::mkdtemp(pattern)) {
        whyNot = "cannot make a temporary folder";
        return false;
    }
    FFolder = pattern;
    fs::path root(FFolder);
    FSocket = (root / "cups.sock").string();
    std::string user, group;
    RunAs(user, group);
    try {
        ::chmod(FFolder.c_str(), 0755);
        for (const char *dir : {"spool", "spool/tmp", "cache", "log", "state", "out"}) {
            fs::create_directories(root / dir);
            GiveTo(root / dir, user, group);
        }
        ::chmod((root / "out").c_str(), 0777);
        WriteFile(root / "cups-files.conf",
                  "FileDevice Yes\nUser " + user + "\nGroup " + group + "\nSystemGroup root" +
                      "\nServerRoot " + FFolder + "\nRequestRoot " + FFolder + "/spool\nTempDir " +
                      FFolder + "/spool/tmp\nCacheDir " + FFolder + "/cache\nStateDir " + FFolder +
                      "/state\nErrorLog " + FFolder + "/log/error_log\nAccessLog " + FFolder +
                      "/log/access_log\nPageLog " + FFolder + "/log/page_log\n");
        // The scheduler listens only on the private socket. PreserveJobHistory keeps finished jobs
        // queryable for JobAttributes, and the open policy lets the test user query them.
        WriteFile(root / "cupsd.conf",
                  "Listen " + FSocket +
                      "\nLogLevel debug\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                      "PreserveJobHistory Yes\nMaxJobs 0\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                      "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                      "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    } catch (const std::exception &e) {
        whyNot = e.what();
        return false;
    }

    pid_t pid = ::fork();
    if (pid < 0) {
        whyNot = "cannot fork";
        return false;
    }
    if (pid == 0) {
        // The scheduler goes with the test program, even when the program is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The -f flag keeps cupsd in the foreground, so FPid is the scheduler itself and waitpid
        // can see it exit. Its own output goes to cupsd.out, which is reported when it exits at
        // start.
        std::string conf = FFolder + "/cupsd.conf", files = FFolder + "/cups-files.conf",
                    out = FFolder + "/log/cupsd.out";
        std::FILE *log = std::fopen(out.c_str(), "w");
        if (log) {
            ::dup2(::fileno(log), 1);
            ::dup2(::fileno(log), 2);
        }
        ::execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
                static_cast<char *>(nullptr));
        std::_Exit(127);
    }
    FPid = pid;

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!SocketAccepts(FSocket)) {
        int status = 0;
        // Polling with WNOHANG both notices a scheduler that died and reaps it. On a timeout FPid
        // stays set, so the destructor still ends the process.
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            whyNot = "cupsd exited at start: " + ReadWholeFile(FFolder + "/log/cupsd.out") +
                     LogTail(1500);
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            whyNot = "cupsd did not listen on " + FSocket + " within 15 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::setenv("CUPS_SERVER", FSocket.c_str(), 1);
    // The environment variable is set for the programs started later, such as lpadmin, and
    // cupsSetServer is set for libcups in this process; both point at the private socket.
    cupsSetServer(FSocket.c_str());
    return true;
}

void TPrivateCups::Stop()
{
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        int status = 0;
        // The scheduler gets up to 100 polls of 50 ms, about 5 seconds, to exit after SIGTERM
        // before it is killed.
        for (int i = 0; i < 100 && ::waitpid(FPid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(FPid, &status, WNOHANG) == 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, &status, 0);
        }
        FPid = -1;
    }
    if (!FFolder.empty()) {
        std::error_code ignored;
        // Errors are ignored so that Stop, which the destructor calls, never throws; running Stop
        // a second time is harmless.
        fs::remove_all(FFolder, ignored);
    }
}

TPrivateCups::~TPrivateCups()
{
    Stop();
    // This sends libcups back to its default server after the private one is gone.
    cupsSetServer(nullptr);
    ::unsetenv("CUPS_SERVER");
}

std::string TPrivateCups::AddQueue(const std::string &name, TCupsQueueKind kind, bool makeDefault)
{
    const char *ppdName = kind == TCupsQueueKind::PdfPrinter   ? "QelTestPdf.ppd"
                          : kind == TCupsQueueKind::PassThrough ? "QelTestPass.ppd"
                                                                : "QelTestBorderless.ppd";
    // QEL_SOURCE_DIR must be defined at build time for the PPD files to be found.
    std::string ppd = std::string(QEL_SOURCE_DIR) + "/platform/printing/tests/data/" + ppdName;
    std::string file = FFolder + "/out/" + name + ".pdf";
    std::string output;
    if (RunProgram({FindProgram("lpadmin"), "-p", name, "-E", "-v", "file://" + file, "-P", ppd},
                   &output) != 0)
        throw std::runtime_error("lpadmin could not add " + name + ": " + output);
    if (makeDefault && RunProgram({FindProgram("lpadmin"), "-d", name}, &output) != 0)
        throw std::runtime_error("lpadmin could not make " + name + " the default: " + output);
    return file;
}

void TPrivateCups::RemoveQueue(const std::string &name)
{
    // A failure is ignored, so removing a missing queue does nothing.
    RunProgram({FindProgram("lpadmin"), "-x", name});
}

std::map<std::string, std::string> TPrivateCups::JobAttributes(int jobId)
{
    std::map<std::string, std::string> result;
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 JobUri(jobId).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    // cupsDoRequest takes ownership of the request and frees it; only the response is deleted
    // here.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        // Attributes without a name separate attribute groups and carry no value.
        if (!ippGetName(a))
            continue;
        char text[2048];
        // Each value is rendered as text into a fixed buffer of 2048 bytes, so a longer value is
        // cut. When a name appears in several groups, the last one wins.
        ippAttributeString(a, text, sizeof text);
        result[ippGetName(a)] = text;
    }
    ippDelete(response);
    return result;
}

bool TPrivateCups::WaitForJob(int jobId, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        auto attrs = JobAttributes(jobId);
        auto state = attrs.find("job-state");
        // The job's state is compared as the keyword that ippAttributeString renders. Completed,
        // canceled and aborted are the states in which the job is finished.
        if (state != attrs.end() && (state->second == "completed" || state->second == "canceled" ||
                                     state->second == "aborted"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::string TPrivateCups::LogTail(size_t bytes) const
{
    std::string log = ReadWholeFile(FFolder + "/log/error_log");
    // Only the last bytes of the error log are returned, which keeps failure messages short.
    return log.size() > bytes ? log.substr(log.size() - bytes) : log;
}

TPrivateCups *SharedCups(std::string *whyNot)
{
    static std::string reason;
    // A function-local static starts the scheduler once per process, on the first call. Every
    // later caller gets the same instance, or null together with the reason recorded the first
    // time.
    static std::unique_ptr<TPrivateCups> cups = TPrivateCups::Start(reason);
    if (whyNot)
        *whyNot = reason;
    return cups.get();
}

void CupsTest::SetUp()
{
    std::string whyNot;
    FCups = SharedCups(&whyNot);
    if (!FCups)
        GTEST_SKIP() << "no private CUPS scheduler: " << whyNot;
}

//----- PDF readers

std::vector<TPdfPageSize> PdfPageSizes(const std::string &file)
{
    std::string output;
    // Pages 1 to 100000 are asked for because pdfinfo prints a size line for each page only when a
    // page range is given. When the run fails, the result is empty.
    if (RunProgram({"pdfinfo", "-f", "1", "-l", "100000", file}, &output) != 0)
        return {};
    std::vector<TPdfPageSize> pages;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        int page = 0;
        double w = 0, h = 0;
        int rot = 0;
        // A line such as "Page 2 size: 612 x 792 pts" grows the list to two pages and sets
        // pages[1] to 612 by 792. A rotation is recorded only for a page whose size has already
        // been read.
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3) {
            if (page > static_cast<int>(pages.size()))
                pages.resize(static_cast<size_t>(page));
            pages[static_cast<size_t>(page - 1)].Width = w;
            pages[static_cast<size_t>(page - 1)].Height = h;
        } else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rot) == 2 && page >= 1 &&
                   page <= static_cast<int>(pages.size())) {
            pages[static_cast<size_t>(page - 1)].Rotation = rot;
        }
    }
    return pages;
}

std::string PdfPageText(const std::string &file, int page)
{
    std::string output;
    std::string p = std::to_string(page);
    // The -layout option keeps the page's columns, and "-" sends the text to stdout. stderr is
    // captured together with it.
    if (RunProgram({"pdftotext", "-f", p, "-l", p, "-layout", file, "-"}, &output) != 0)
        return {};
    return output;
}

bool QpdfCheck(const std::string &file, std::string *report)
{
    std::string output;
    int status = RunProgram({"qpdf", "--check", file}, &output);
    if (report)
        *report = output;
    // The result is true only when qpdf exits with 0; the report receives the full output either
    // way.
    return status == 0;
}

} // namespace qel::testing
