/*
 * Starts the probe binary in a forked child under an environment rebuilt for the case, collects
 * everything it writes to standard output through a pipe, and waits for it to end. The result
 * holds that text and a single exit code, so a run killed by a signal still yields a number. Lines
 * then picks the probe's report lines out of that text by their leading word.
 */
#include "platform/gdi/tests/FontProbeRun.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace qel::test
{

std::vector<std::string> TProbeRun::Lines(const std::string &prefix) const
{
    std::vector<std::string> out;
    // A last line without a newline still counts: end becomes Output.size(), and at = end + 1 then
    // stops the loop.
    for (size_t at = 0; at < Output.size();) {
        size_t end = Output.find('\n', at);
        if (end == std::string::npos)
            end = Output.size();
        if (Output.compare(at, prefix.size(), prefix) == 0)
            out.push_back(Output.substr(at + prefix.size(), end - at - prefix.size()));
        at = end + 1;
    }
    return out;
}

TProbeRun RunProbe(const std::filesystem::path &config, const std::vector<std::string> &args,
                   bool asOtherUser)
{
    std::vector<std::string> env;
    // FONTCONFIG_FILE goes in only when a file was given, and every inherited FONTCONFIG_ variable
    // is dropped, so an empty config leaves fontconfig on its usual configuration.
    if (!config.empty())
        env.push_back("FONTCONFIG_FILE=" + config.string());
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "FONTCONFIG_", 11) != 0)
            env.emplace_back(*e);
    std::vector<std::string> argv{QEL_FONT_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    // The char pointers point into the strings' buffers, so argv and env must live and stay
    // unchanged until execve; both outlive the fork.
    auto pointers = [](std::vector<std::string> &strings) {
        std::vector<char *> out;
        for (std::string &s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char *> argp = pointers(argv), envp = pointers(env);
    int ends[2];
    // On failure the default run comes back, with Code -1 and no output.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        // Groups go first, then the group, then the user: once the user is dropped the others can
        // no longer be changed. A failed drop exits with kCannotDrop so the tests can tell it from
        // the probe's own codes.
        if (asOtherUser && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0))
            ::_exit(kCannotDrop);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(kCannotRun);
    }
    ::close(ends[1]);
    TProbeRun run;
    char buffer[4096];
    // read returns 0 only after every write end is closed, which is why the parent closes its own
    // copy just above.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            run.Output.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    ::close(ends[0]);
    int status = 0;
    // Retries on EINTR so the status read below is the child's.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal becomes 128 plus its number, as shells report it: a run killed by SIGKILL (9) gives
    // 137.
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

} // namespace qel::test
