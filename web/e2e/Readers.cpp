/*
 * Runs the external readers of the service's results (qpdf, pdftotext, Python with PIL or xlrd,
 * headless Chromium, LibreOffice) as child processes and turns what they give into GoogleTest
 * expectations. Most helpers go through RunProgram, which captures a child's standard output, and
 * reduce it to text or an exit status. BrowserReport instead spawns Chromium in a process group of
 * its own, polls the console log it writes for a marked line, then ends the whole group. Each
 * Chromium start gets a fresh temporary profile folder, removed when the call ends.
 */
#include "web/e2e/Readers.h"

#include "web/e2e/WebServer.h"

#include "platform/web/HTTPUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawnp so the browser inherits this process's environment.
extern char **environ;

namespace qel::testing
{

namespace
{

// The whole file as bytes; a file that cannot be opened gives an empty string.
AnsiString ReadAll(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The output is discarded; the status is the exit code, or -1 when the program could not be
// started or did not exit normally.
int Status(std::vector<AnsiString> argv)
{
    int status = -1;
    RunProgram(argv, &status);
    return status;
}

// Each part must occur somewhere in text; a failure shows at most the first 4000 characters.
void ExpectTexts(const AnsiString &text, const std::vector<AnsiString> &texts,
                 const AnsiString &what)
{
    for (const AnsiString &part : texts)
        EXPECT_NE(text.find(part), AnsiString::npos) << part << " not in the " << what << ":\n"
                                                     << text.substr(0, 4000);
}

} // namespace

bool HaveProgram(const char *name)
{
    // The shell's command -v exits with 0 only when it finds the name.
    return Status({"sh", "-c", AnsiString("command -v ") + name + " >/dev/null"}) == 0;
}

AnsiString PdfText(const AnsiString &pdf)
{
    // A file qpdf rejects gives empty text, so every expected text then fails to be found.
    if (Status({"qpdf", "--check", pdf}) != 0)
        return {};
    // "-" sends the text to standard output, which RunProgram captures.
    return RunProgram({"pdftotext", "-layout", pdf, "-"});
}

AnsiString WithBlanks(AnsiString html)
{
    // Each pass searches again from the start and replaces the 6-character entity with one blank,
    // e.g. "a&nbsp;b" becomes "a b".
    for (size_t at; (at = html.find("&nbsp;")) != AnsiString::npos;)
        html.replace(at, 6, " ");
    return html;
}

void ExpectReadByReader(const AnsiString &type, const AnsiString &file,
                        const std::vector<AnsiString> &texts)
{
    const AnsiString py = "/usr/bin/python3";
    // The common prefix opens argv[1]; the per-type suffix asserts the format and a width over
    // 100, so Python exits with 0 only when both hold. The EMF and WMF checks do not call load().
    const AnsiString image = "import sys; from PIL import Image; i = Image.open(sys.argv[1]); ";
    static const std::map<AnsiString, AnsiString> pictures = {
        {"gif", "i.load(); assert i.format == 'GIF' and i.size[0] > 100"},
        {"jpg", "i.load(); assert i.format == 'JPEG' and i.size[0] > 100"},
        {"bmp", "i.load(); assert i.format == 'BMP' and i.size[0] > 100"},
        {"emp", "assert i.format == 'WMF' and i.size[0] > 100"}, // PIL names EMF "WMF" too
        {"wmp", "assert i.format == 'WMF' and i.size[0] > 100"},
    };
    // Adds the type and file to every failure reported below.
    SCOPED_TRACE(type + " " + file);
    if (type == "pdf") {
        ExpectTexts(PdfText(file), texts, "PDF");
    } else if (type == "excel") {
        // Prints every cell of every sheet on a line of its own, so texts are matched against cell
        // values.
        AnsiString cells =
            RunProgram({py, "-c",
                        "import sys, xlrd; b = xlrd.open_workbook(sys.argv[1]); "
                        "print('\\n'.join(str(c.value) for s in b.sheets() for r in range(s.nrows) "
                        "for c in s.row(r)))",
                        file});
        ExpectTexts(cells, texts, "spreadsheet");
    } else if (auto picture = pictures.find(type); picture != pictures.end()) {
        EXPECT_EQ(Status({py, "-c", image + picture->second, file}), 0) << "not read by PIL";
    } else if (type == "rtf") {
        // Only the first 6 bytes are compared.
        EXPECT_EQ(ReadAll(file).substr(0, 6), "{\\rtf1");
    } else {
        // Any other type is matched against its raw text.
        ExpectTexts(WithBlanks(ReadAll(file)), texts, type);
    }
}

AnsiString RunChromium(std::initializer_list<AnsiString> args)
{
    char tmpl[] = "/tmp/qel-chromium-web-XXXXXX";
    // An empty profile path is passed on when mkdtemp fails.
    const AnsiString profile = ::mkdtemp(tmpl) ? AnsiString(tmpl) : AnsiString();
    std::vector<AnsiString> argv = {
        "timeout",      "120",           "chromium",       "--headless",
        "--no-sandbox", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile};
    // The caller's arguments follow the fixed flags.
    argv.insert(argv.end(), args);
    AnsiString out = RunProgram(argv);
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(profile, ec);
    return out;
}

AnsiString BrowserReport(const AnsiString &url, int boundSeconds)
{
    char tmpl[] = "/tmp/qel-chromium-web-XXXXXX";
    // Without a profile folder, the browser is not started and the report is empty.
    if (!::mkdtemp(tmpl))
        return {};
    const AnsiString profile = tmpl, console = profile + "/console.log";
    // The browser and everything it starts form a process group of their own, ended as one.
    std::vector<AnsiString> argv = {"timeout",
                                    std::to_string(boundSeconds + 60),
                                    "chromium",
                                    "--headless",
                                    "--no-sandbox",
                                    "--disable-gpu",
                                    "--no-first-run",
                                    "--user-data-dir=" + profile,
                                    "--enable-logging=stderr",
                                    "--v=0",
                                    url};
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is dropped; standard error, where --enable-logging=stderr sends the console,
    // goes to console.log in the profile.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 makes the child the leader of a new group whose id is its pid, so kill(-pid)
    // later reaches Chromium and every helper it started.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, "timeout", &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    AnsiString report;
    bool found = false;
    // The polling deadline; timeout's extra 60 seconds is only a backstop if this process never
    // kills the group.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    while (rc == 0 && !found && std::chrono::steady_clock::now() < end) {
        // The whole log is reread on each 100 ms pass.
        const AnsiString log = ReadAll(console);
        const size_t at = log.find("\"QELRESULT ");
        if (at != AnsiString::npos) {
            // The offset 11 skips the opening quote and "QELRESULT " (1 + 10 characters). A
            // closing quote not yet written leaves found false, and the log is read again.
            const size_t begin = at + 11, stop = log.find('"', begin);
            if (stop != AnsiString::npos) {
                report = HTTPDecode(log.substr(begin, stop - begin)); // encodeURIComponent undone
                found = true;
                break;
            }
        }
        // A browser that has exited is reaped here; pid -1 keeps the group from being signalled
        // below.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1; // the browser ended without a report
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // SIGTERM first, then up to 100 × 50 ms = 5 s for an exit, then SIGKILL and a blocking wait
    // that reaps the leader.
    if (rc == 0 && pid > 0) {
        ::kill(-pid, SIGTERM);
        for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    // Also removes console.log, which lives in the profile.
    std::filesystem::remove_all(profile, ec);
    return report;
}

// Every name is single-quoted in the shell command. HOME points at folder, so LibreOffice keeps
// its user profile there. The command is bounded at 300 s and reports success only when it exits
// with 0.
bool LibreOfficeToPdf(const AnsiString &folder, const std::vector<AnsiString> &names)
{
    AnsiString files;
    for (const AnsiString &name : names)
        files += " '" + name + "'";
    return Status({"sh", "-c",
                   "cd '" + folder + "' && HOME='" + folder +
                       "' timeout 300 libreoffice --headless --norestore --convert-to pdf" + files +
                       " >/dev/null 2>&1"}) == 0;
}

} // namespace qel::testing
