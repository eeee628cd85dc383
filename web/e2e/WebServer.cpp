/*
 * Starts lighttpd on a free loopback port for a test, in a temporary root whose web folder and
 * configuration come from the scripts/web-folder script, and sends requests to it through curl.
 * RunProgram is the shared way to run a child process and capture its standard output, and the
 * Readers helpers use it too. The constructor may try up to five ports, because a port chosen as
 * free can be taken before lighttpd binds it. The destructor stops the server and removes the root
 * with everything requests left in it.
 */
#include "web/e2e/WebServer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so children inherit this process's environment.
extern char **environ;

namespace qel::testing
{

namespace
{

// The socket address of a loopback address ("127.0.0.1" or "::1") and port; its size.
socklen_t LoopbackAddress(const AnsiString &address, int port, sockaddr_storage &a)
{
    // Zeroing first leaves every field not set below as zero.
    a = {};
    if (address.find(':') == AnsiString::npos) {
        auto &v4 = reinterpret_cast<sockaddr_in &>(a);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(uint16_t(port));
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sizeof v4;
    }
    auto &v6 = reinterpret_cast<sockaddr_in6 &>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(uint16_t(port));
    v6.sin6_addr = in6addr_loopback;
    return sizeof v6;
}

bool PortAnswers(const AnsiString &address, int port)
{
    sockaddr_storage a;
    const socklen_t size = LoopbackAddress(address, port, a);
    int fd = ::socket(a.ss_family, SOCK_STREAM, 0);
    // True only when a TCP connection succeeds, that is, when something listens on the port.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&a), size) == 0;
    ::close(fd);
    return ok;
}

// A port nothing listens on: the kernel's choice for a socket bound to port 0.
int FreePort(const AnsiString &address)
{
    sockaddr_storage a;
    socklen_t size = LoopbackAddress(address, 0, a);
    // Binding port 0 lets the kernel pick; getsockname reads the pick back. The socket is closed,
    // so the port is free again until lighttpd binds it.
    int fd = ::socket(a.ss_family, SOCK_STREAM, 0);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), size);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size);
    ::close(fd);
    return ntohs(a.ss_family == AF_INET ? reinterpret_cast<sockaddr_in &>(a).sin_port
                                        : reinterpret_cast<sockaddr_in6 &>(a).sin6_port);
}

AnsiString ReadFile(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<char *> ArgPointers(const std::vector<AnsiString> &argv)
{
    // The pointers point into argv's strings, so argv must outlive the result; the trailing null
    // ends the list for posix_spawn.
    std::vector<char *> p;
    for (const auto &a : argv)
        p.push_back(const_cast<char *>(a.c_str()));
    p.push_back(nullptr);
    return p;
}

} // namespace

AnsiString RunProgram(const std::vector<AnsiString> &argv, int *status)
{
    int pipefd[2];
    if (::pipe(pipefd) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; standard error stays inherited.
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    // The child closes its copy of the read end.
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    pid_t pid = -1;
    auto args = ArgPointers(argv);
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipefd[1]);
    AnsiString out;
    char buf[65536];
    ssize_t n;
    // Reads until end of file, retrying after EINTR; any other error ends the loop.
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out.append(buf, size_t(n));
    ::close(pipefd[0]);
    int st = -1;
    // The child is only waited for when it was spawned.
    if (rc == 0)
        ::waitpid(pid, &st, 0);
    if (status)
        *status = (rc == 0 && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
    return out;
}

TWebServer::TWebServer(const std::vector<AnsiString> &environment, const AnsiString &address)
    : FAddress(address)
{
    char tmpl[] = "/tmp/qel-web-XXXXXX";
    FRoot = std::string(::mkdtemp(tmpl)) + "/";
    FWeb = FRoot + "web/";
    FTemp = FRoot + "tmp/";
    std::filesystem::create_directory(FTemp);
    // TMPDIR comes first; the caller's settings follow, e.g. "QEL_MEMORY_LIMIT_MB=30".
    std::vector<AnsiString> settings = {"TMPDIR=" + FTemp};
    settings.insert(settings.end(), environment.begin(), environment.end());
    // Each attempt picks a new port; the loop ends once FPid is set.
    for (int attempt = 0; attempt < 5 && FPid < 0; ++attempt) {
        FPort = FreePort(FAddress);
        int status = 0;
        std::vector<AnsiString> folder = {"env"};
        folder.insert(folder.end(), settings.begin(), settings.end());
        folder.insert(folder.end(), {QEL_SOURCE_DIR "/scripts/web-folder", QEL_BINARY_DIR,
                                     FRoot + "web", std::to_string(FPort)});
        // The script prints the configuration's path. A non-zero status leaves no server running.
        AnsiString conf = RunProgram(folder, &status);
        if (status != 0)
            return;
        // The trailing newlines are removed so the path can be opened.
        while (!conf.empty() && conf.back() == '\n')
            conf.pop_back();
        // The bind line is rewritten to the bracketed IPv6 address; without that line no server is
        // started.
        if (FAddress != "127.0.0.1") { // the configuration names the IPv4 loopback
            AnsiString text = ReadFile(conf);
            const AnsiString bind = "server.bind = \"127.0.0.1\"";
            const size_t at = text.find(bind);
            if (at == AnsiString::npos)
                return;
            text.replace(at, bind.size(), "server.bind = \"[" + FAddress + "]\"");
            std::ofstream(conf, std::ios::binary | std::ios::trunc) << text;
        }
        // -D keeps lighttpd in the foreground, so pid is the server itself.
        std::vector<AnsiString> argv = {"lighttpd", "-D", "-f", conf};
        auto args = ArgPointers(argv);
        pid_t pid = -1;
        if (::posix_spawnp(&pid, "lighttpd", nullptr, nullptr, args.data(), environ) != 0)
            return;
        // Polls for up to 100 × 50 ms = 5 s.
        for (int i = 0; i < 100; ++i) {
            if (PortAnswers(FAddress, FPort)) {
                FPid = pid;
                break;
            }
            int st;
            if (::waitpid(pid, &st, WNOHANG) == pid)
                break; // it ended (port taken in between): try another port
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // A server still alive but not answering is ended and reaped before the next attempt.
        if (FPid < 0 && ::kill(pid, 0) == 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
}

TWebServer::~TWebServer()
{
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(FRoot, ec);
}

AnsiString TWebServer::Url(const AnsiString &path) const
{
    const AnsiString host =
        FAddress.find(':') == AnsiString::npos ? FAddress : "[" + FAddress + "]";
    return "http://" + host + ":" + std::to_string(FPort) + path;
}

THttpAnswer TWebServer::Request(const AnsiString &path, const std::vector<AnsiString> &extra) const
{
    // The shared counter gives every request its own file names, even from many threads at once.
    static std::atomic<int> counter{0};
    AnsiString base = FRoot + "answer" + std::to_string(++counter);
    std::vector<AnsiString> argv = {"curl",         "-s", "--max-time",   "60", "-o",
                                    base + ".body", "-D", base + ".head", "-w", "%{http_code}"};
    // The extra arguments come after the default --max-time 60, so a later --max-time overrides
    // it.
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(Url(path));
    THttpAnswer a;
    // The -w output is the status code alone; a failed connection prints 000, which gives 0.
    a.Status = std::atoi(RunProgram(argv).c_str());
    a.Body = ReadFile(base + ".body");
    std::istringstream head(ReadFile(base + ".head"));
    // Redirects are not followed, so there is one header block. The status line has no colon and
    // is skipped. Names are lowercased, and a repeated header keeps its last value.
    for (std::string line; std::getline(head, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        AnsiString name = line.substr(0, colon);
        for (char &c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        AnsiString value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        a.Headers[name] = value;
    }
    // The answer files are removed, so only the returned copy remains.
    std::filesystem::remove(base + ".body");
    std::filesystem::remove(base + ".head");
    return a;
}

} // namespace qel::testing
