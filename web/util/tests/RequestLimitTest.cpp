// The processor-time bound, in child processes that spin past it.
#include "web/util/RequestLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qel
{

namespace fs = std::filesystem;

namespace
{

// Status also stays -1 when the pipe cannot be made, when the child ends by a signal, or when
// reaping fails.
struct TChild {
    AnsiString Output; // what it wrote to standard output
    int Status = -1;   // its exit status, -1 when it did not end by itself in time
};

// Runs body in a child process whose standard output is a pipe; reads it to the end, bounded
// to 60 s, and reaps the child.
template <typename F> TChild RunChild(F body)
{
    // fds[0] is the read end the parent keeps; fds[1] becomes the child's standard output.
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // The child leaves with _exit, so it runs no exit handlers and flushes no stdio buffers
        // copied from the test process.
        body();
        ::_exit(100); // the body never returns when the bound works
    }
    ::close(fds[1]);
    TChild child;
    // One deadline covers the whole read, so a child that keeps writing slowly cannot stretch it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The remaining time is recomputed on each round, for example 59900 ms after 100 ms of
        // reading.
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                           end - std::chrono::steady_clock::now())
                           .count());
        // Stops on the deadline, on a poll timeout or on a poll error.
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            break;
        char buffer[4096];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // read returns 0 once every copy of the write end is closed, that is, when the child has
        // ended.
        if (n <= 0)
            break;
        child.Output.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    pid_t reaped = 0;
    // Polls without blocking up to 1000 times, 10 ms apart, about 10 s in all.
    for (int i = 0; i < 1000 && reaped == 0; ++i) { // it ends right after closing the pipe
        reaped = ::waitpid(pid, &status, WNOHANG);
        if (reaped == 0)
            ::usleep(10000);
    }
    // A child that is still running is killed and reaped, so no spinner or zombie outlives the
    // test; its Status stays -1.
    if (reaped == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else if (reaped == pid && WIFEXITED(status)) {
        child.Status = WEXITSTATUS(status);
    }
    return child;
}

// The volatile counter forces a memory write on each pass, so the loop is not optimized away and
// keeps burning processor time.
[[noreturn]] void Spin()
{
    volatile unsigned long n = 0;
    for (;;)
        n = n + 1;
}

class RequestLimitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qel-limit-XXXXXX";
        // mkdtemp fills in the XXXXXX of tmpl in place; the trailing slash lets tests append file
        // names directly.
        FFolder = std::string(::mkdtemp(tmpl)) + "/";
    }
    void TearDown() override { fs::remove_all(FFolder); }
    AnsiString FFolder;
};

// The tests expect this exact text from the watchdog, byte for byte, on standard output.
const AnsiString Answer = "Status: 200 OK\r\nContent-Type: text/plain\r\n\r\nstopped";

} // namespace

// After 0.2 s of processor time the process must print only the watchdog's answer and exit with 2.
// It must also delete the regular files whose names start with the stem, while other names and
// directories stay.
TEST_F(RequestLimitTest, PastTheBoundTheWatchdogAnswersAndLeavesNoPartialOutput)
{
    const AnsiString folder = FFolder;
    TChild child = RunChild([folder] {
        ArmCpuLimit(0.2, [] { return Answer; });
        for (const char *name : {"STEM.html", "STEM0002.html", "STEM.css", "OTHER.html"})
            std::ofstream(folder + name) << name;
        fs::create_directory(folder + "STEMdir");
        SetPartialOutput(folder, "STEM");
        Spin();
    });
    EXPECT_EQ(child.Status, 2);
    EXPECT_EQ(child.Output, Answer);
    for (const char *gone : {"STEM.html", "STEM0002.html", "STEM.css"})
        EXPECT_FALSE(fs::exists(FFolder + gone)) << gone;
    EXPECT_TRUE(fs::exists(FFolder + "OTHER.html"));
    EXPECT_TRUE(fs::is_directory(FFolder + "STEMdir")); // only regular files are output
}

TEST_F(RequestLimitTest, AnAnswerAlreadyBegunIsTheOnlyAnswerAndItsOutputStays)
{
    const AnsiString folder = FFolder;
    TChild child = RunChild([folder] {
        ArmCpuLimit(0.2, [] { return Answer; });
        std::ofstream(folder + "STEM.pdf") << "complete";
        SetPartialOutput(folder, "STEM");
        ClaimAnswer();
        const char mine[] = "Status: 302 Found\r\nLocation: /QelMeta/STEM.pdf\r\n\r\n";
        (void)!::write(STDOUT_FILENO, mine, sizeof mine - 1);
        Spin(); // say, a cleaner still at work after the answer
    });
    // A claimed answer wins: the watchdog adds nothing, exits 0 and leaves the output file.
    EXPECT_EQ(child.Status, 0);
    EXPECT_EQ(child.Output, "Status: 302 Found\r\nLocation: /QelMeta/STEM.pdf\r\n\r\n");
    EXPECT_TRUE(fs::exists(FFolder + "STEM.pdf"));
}

TEST_F(RequestLimitTest, StoppedFromOutsideBeforeTheAnswerItLeavesNoPartialOutput)
{
    // For each signal, for example SIGTERM (15), the expected exit status is 143, there is no
    // output, and files of the stem are gone.
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const AnsiString folder = FFolder;
        TChild child = RunChild([folder, signal] {
            // A 60 s bound keeps the timer out of the way, so only the signal ends the process.
            ArmCpuLimit(60, [] { return Answer; });
            for (const char *name : {"STEM.gif", "STEM0002.gif", "OTHER.gif"})
                std::ofstream(folder + name) << name;
            SetPartialOutput(folder, "STEM");
            ::kill(::getpid(), signal);
            Spin();
        });
        EXPECT_EQ(child.Status, 128 + signal);
        EXPECT_EQ(child.Output, ""); // nobody waits for an answer
        EXPECT_FALSE(fs::exists(FFolder + "STEM.gif"));
        EXPECT_FALSE(fs::exists(FFolder + "STEM0002.gif"));
        EXPECT_TRUE(fs::exists(FFolder + "OTHER.gif"));
    }
}

TEST_F(RequestLimitTest, StoppedFromOutsideAfterTheAnswerBeganItsOutputStays)
{
    const AnsiString folder = FFolder;
    TChild child = RunChild([folder] {
        ArmCpuLimit(0.3, [] { return Answer; });
        std::ofstream(folder + "STEM.pdf") << "complete";
        SetPartialOutput(folder, "STEM");
        ClaimAnswer();
        ::kill(::getpid(), SIGTERM); // the server, once it has read the answer
        AnswerDone();
        Spin(); // a cleaner at work, until the time bound ends the process
    });
    // The signal arrives between ClaimAnswer and AnswerDone; the file stays, and the processor
    // bound later ends the process with 0.
    EXPECT_EQ(child.Status, 0);
    EXPECT_TRUE(fs::exists(FFolder + "STEM.pdf"));
}

TEST_F(RequestLimitTest, TheOutputBoundCountsEveryFileOfTheOutputAndEachFile)
{
    const AnsiString folder = FFolder;
    TChild child = RunChild([folder] {
        ArmResourceLimits(0, 1); // 1 MiB
        SetPartialOutput(folder, "STEM");
        // Two 700 KiB files of the stem make 1400 KiB; the first check passes and the second
        // throws the message printed.
        const std::string part(700 * 1024, 'x');
        std::ofstream(folder + "STEM0001.bmp") << part;
        const std::chrono::milliseconds always{0};
        CheckOutputSize(always); // 700 KB so far: within
        std::ofstream(folder + "STEM0002.bmp") << part;
        try {
            CheckOutputSize(always);
        } catch (const ERequestLimit &e) {
            std::cout << e.Message() << "|";
        }
        // OTHER.bmp is not of the stem, yet its 1400 KiB write is cut off at exactly 1 MiB, so the
        // stream reports failure.
        std::ofstream big(folder + "OTHER.bmp");
        big << part << part;
        big.flush();
        // LimitedMessage turns the raw write error into the same bound message.
        std::cout << (big.good() ? "written" : "refused") << "|"
                  << LimitedMessage("Cannot write file \"OTHER.bmp\". File too large") << std::flush;
        ::_exit(0);
    });
    EXPECT_EQ(child.Status, 0);
    EXPECT_EQ(child.Output, "The request wrote more than 1 MB and was stopped.|refused|"
                            "The request wrote more than 1 MB and was stopped.");
    EXPECT_EQ(fs::file_size(FFolder + "OTHER.bmp"), 1024u * 1024u);
}

TEST(RequestLimit, TheBoundComesFromTheEnvironmentWhenItIsANumberOfSeconds)
{
    struct Case {
        const char *value;
        double seconds;
    } cases[] = {{nullptr, DefaultCpuLimitSeconds}, {"0.25", 0.25}, {"90", 90},
                 {"0", DefaultCpuLimitSeconds},    {"-3", DefaultCpuLimitSeconds},
                 {"5s", DefaultCpuLimitSeconds},   {"", DefaultCpuLimitSeconds}};
    // Only a positive plain number is taken; unset, zero, negative, suffixed or empty values fall
    // back to the default.
    for (const auto &c : cases) {
        if (c.value)
            ::setenv("QEL_CPU_LIMIT_SECONDS", c.value, 1);
        else
            ::unsetenv("QEL_CPU_LIMIT_SECONDS");
        EXPECT_EQ(CpuLimitSeconds(), c.seconds) << (c.value ? c.value : "unset");
    }
    ::unsetenv("QEL_CPU_LIMIT_SECONDS");
    for (const char *name : {"QEL_MEMORY_LIMIT_MB", "QEL_OUTPUT_LIMIT_MB"}) {
        ::setenv(name, "12.5", 1);
        // Each of the two variables is set to a fractional value in turn and read back through its
        // own function.
        EXPECT_EQ(std::string(name) == "QEL_MEMORY_LIMIT_MB" ? MemoryLimitMB() : OutputLimitMB(), 12.5);
        ::unsetenv(name);
    }
    EXPECT_EQ(MemoryLimitMB(), DefaultMemoryLimitMB);
    EXPECT_EQ(OutputLimitMB(), DefaultOutputLimitMB);
    // The message shows the bound as given, 0.25, not rounded.
    EXPECT_EQ(OverLimitMessage(0.25),
              "The request used more than 0.25 seconds of processor time and was stopped.");
}

} // namespace qel
