// No request writes the font caches the machine's other programs read: not under a memory bound
// too low to load them, not when stopped by its processor-time bound. The requests run in a
// private mount namespace over copies of the cache folders, so the machine's own caches are
// never at stake; where such a namespace can't be made, the test is skipped.
#include "web/convert/tests/ServiceReports.h"
#include "web/e2e/WebServer.h"
#include "web/util/RequestLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char **environ;

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

// Set in the copy of the test that runs inside the private mount namespace.
const char *const kInside = "QEL_FONT_CACHE_TEST_INSIDE";

AnsiString ReadBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return AnsiString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file under folder (its path inside folder) with its contents.
std::map<AnsiString, AnsiString> Contents(const fs::path &folder)
{
    std::map<AnsiString, AnsiString> out;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        if (!e.is_directory())
            out[fs::relative(e.path(), folder).string()] = ReadBytes(e.path());
    return out;
}

// The folders fontconfig keeps its caches in for this user (its configuration's <cachedir>s).
std::vector<fs::path> CacheFolders()
{
    std::vector<fs::path> folders = {"/var/cache/fontconfig"};
    const char *home = std::getenv("HOME");
    const char *xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && *xdg != 0)
        folders.push_back(fs::path(xdg) / "fontconfig");
    else if (home != nullptr)
        folders.push_back(fs::path(home) / ".cache/fontconfig");
    if (home != nullptr)
        folders.push_back(fs::path(home) / ".fontconfig");
    folders.push_back("/.cache/fontconfig"); // the programs' own under lighttpd, without HOME
    return folders;
}

// "name: size, ..." of files.
AnsiString Sizes(const std::map<AnsiString, AnsiString> &files)
{
    AnsiString out;
    for (const auto &[name, bytes] : files)
        out += name + ": " + std::to_string(bytes.size()) + " ";
    return out;
}

bool SameFile(const fs::path &a, const fs::path &b)
{
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The files a conversion of the service report wrote into QelMeta (name -> bytes), or its
// answer's body under "" when it wrote none; the folder is emptied afterwards.
std::map<AnsiString, AnsiString> Convert(const TWebServer &server, const AnsiString &type)
{
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString report = "00000000000000000000000000000FC0.qel";
    ServiceReport()->SaveToFile(meta + report);
    const THttpAnswer a = server.Get("/QelHtml.exe?qel=" + report + "&type=" + type);
    fs::remove(meta + report);
    // The files by their names less the random name every output gets (32 hexadecimal digits).
    std::map<AnsiString, AnsiString> out;
    for (auto &[name, bytes] : Contents(meta))
        out[name.size() > 32 ? name.substr(32) : name] = std::move(bytes);
    if (out.empty())
        out[""] = a.Body;
    for (const auto &e : fs::directory_iterator(meta))
        fs::remove_all(e.path());
    return out;
}

// Runs this test again, alone, in a private mount namespace; answers its exit status (-1 when
// it could not be run).
int RunInside()
{
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string filter = std::string("--gtest_filter=") +
                               ::testing::UnitTest::GetInstance()->current_test_suite()->name() +
                               "." +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::vector<std::string> argv = {"unshare", "-m", "--propagation", "private", self, filter};
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = {std::string(kInside) + "=1"};
    for (char **e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "unshare", nullptr, nullptr, args.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Requests under memory bounds too low to read the font caches (or to open the faces), of every
// kind that draws text, and requests stopped by their processor-time bound, leave the cache
// folders as they were, file for file, and the next usual request draws its pages as before.
TEST(FontCacheTest, NoRequestWritesTheFontCaches)
{
    if (!MemoryBoundIsArmed())
        GTEST_SKIP() << "no memory bound under AddressSanitizer";
    if (std::getenv(kInside) == nullptr) {
        int status = -1;
        RunProgram({"unshare", "-m", "--propagation", "private", "true"}, &status);
        if (status != 0)
            GTEST_SKIP() << "no private mount namespace can be made here (unshare -m)";
        EXPECT_EQ(RunInside(), 0) << "the test failed in its mount namespace (above)";
        return;
    }

    // Copies over the cache folders, before anything reads fonts.
    char tmpl[] = "/tmp/qel-font-caches-XXXXXX";
    const fs::path copies = ::mkdtemp(tmpl);
    struct TFolder {
        fs::path Original, Copy;
        std::map<AnsiString, AnsiString> Before;
    };
    std::vector<TFolder> folders;
    std::vector<fs::path> absent;
    for (const fs::path &folder : CacheFolders()) {
        if (!fs::is_directory(folder)) {
            absent.push_back(folder);
            continue;
        }
        const fs::path copy = copies / std::to_string(folders.size());
        int status = -1;
        RunProgram({"cp", "-a", folder.string(), copy.string()}, &status);
        ASSERT_EQ(status, 0) << folder;
        ASSERT_EQ(::mount(copy.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0) << folder;
        ASSERT_TRUE(SameFile(folder, copy)) << folder << " is not the copy";
        folders.push_back({folder, copy, {}});
    }
    ASSERT_FALSE(folders.empty()) << "fontconfig's system cache folder is missing (fc-cache)";
    // The copies are made whole again first (the machine's own may have been damaged): so the
    // pages drawn first show every face.
    int status = -1;
    RunProgram({"fc-cache", "-f"}, &status);
    ASSERT_EQ(status, 0);
    for (TFolder &folder : folders)
        folder.Before = Contents(folder.Copy);

    std::map<AnsiString, AnsiString> usual;
    {
        TWebServer server;
        ASSERT_TRUE(server.Running());
        usual = Convert(server, "gif");
        ASSERT_EQ(usual.count(""), 0u) << usual[""];
    }

    for (int megabytes = 16; megabytes <= 24; ++megabytes) {
        SCOPED_TRACE(megabytes);
        TWebServer server({"QEL_MEMORY_LIMIT_MB=" + std::to_string(megabytes)});
        ASSERT_TRUE(server.Running());
        for (const char *type : {"pdf", "html", "htmlexcel", "gif"})
            Convert(server, type);
        server.Post("/qelweb/run", "rptType=pdf");
    }
    for (const char *seconds : {"0.01", "0.02", "0.05"}) {
        SCOPED_TRACE(seconds);
        TWebServer server({AnsiString("QEL_CPU_LIMIT_SECONDS=") + seconds});
        ASSERT_TRUE(server.Running());
        Convert(server, "pdf");
    }

    {
        TWebServer server;
        ASSERT_TRUE(server.Running());
        const std::map<AnsiString, AnsiString> again = Convert(server, "gif");
        EXPECT_TRUE(again == usual)
            << "the pages are drawn otherwise: " << Sizes(again) << " against " << Sizes(usual);
    }
    for (const TFolder &folder : folders) {
        SCOPED_TRACE(folder.Original);
        const std::map<AnsiString, AnsiString> after = Contents(folder.Copy);
        for (const auto &[name, bytes] : after) {
            auto before = folder.Before.find(name);
            if (before == folder.Before.end())
                ADD_FAILURE() << name << " was written";
            else if (before->second != bytes)
                ADD_FAILURE() << name << " was changed (" << before->second.size() << " bytes, now "
                              << bytes.size() << ")";
        }
        for (const auto &[name, bytes] : folder.Before)
            if (after.count(name) == 0)
                ADD_FAILURE() << name << " was removed";
    }
    for (const fs::path &folder : absent)
        EXPECT_FALSE(fs::exists(folder)) << folder << " was made";
    for (const TFolder &folder : folders)
        ::umount(folder.Original.c_str());
    fs::remove_all(copies);
}

} // namespace qel::testing
