// The working folder QelMeta under a real lighttpd: the programs as the server runs them clear
// files older than ten minutes, whatever the request (/clear, a conversion, a download), and
// leave the fresh files, the request's own files, links and subfolders alone.
#include "export/tests/ReportFixtures.h"
#include "web/e2e/WebServer.h"
#include "web/util/CgiProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

// Moves a file's (or a link's own) modification time back by `seconds`.
void Age(const AnsiString &path, int seconds)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[0].tv_sec -= seconds;
    times[1].tv_sec -= seconds;
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

constexpr int TwoHours = 2 * 60 * 60;

// The regular files of a folder whose modification time lies more than ten minutes back.
std::vector<AnsiString> OldFiles(const AnsiString &folder)
{
    std::vector<AnsiString> old;
    const auto limit = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    std::error_code ec; // a file the cleaner deletes meanwhile is simply not old any more
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        const auto time = fs::last_write_time(e.path(), ec);
        if (!ec && e.is_regular_file(ec) && !e.is_symlink(ec) && time < limit)
            old.push_back(e.path().filename().string());
    }
    return old;
}

// Waits until the old regular files of the folder are `expected` (sorted), or until they have
// stopped going for longer than a program cleans after its answer (it has ended), at most a
// minute; answers those left.
std::vector<AnsiString> WaitForOldFiles(const AnsiString &folder,
                                        const std::vector<AnsiString> &expected = {})
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::minutes(1);
    std::vector<AnsiString> left = OldFiles(folder);
    std::sort(left.begin(), left.end());
    auto changed = Clock::now();
    while (left != expected && Clock::now() < end &&
           Clock::now() - changed < CleanerBound + std::chrono::seconds(3)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::vector<AnsiString> now = OldFiles(folder);
        std::sort(now.begin(), now.end());
        if (now != left)
            changed = Clock::now();
        left = std::move(now);
    }
    return left;
}

class WorkFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FServer.Running()) << "lighttpd did not start";
        FMeta = FServer.WebFolder() + "QelMeta/";
    }

    // `count` files dated two hours back, a few fresh ones, and what the cleaner must never
    // touch: an old link to an old file outside, an old subfolder with an old file inside.
    void Populate(int count)
    {
        for (int i = 0; i < count; ++i) {
            const AnsiString path = FMeta + "old" + std::to_string(i) + ".pdf";
            std::ofstream(path) << i;
            Age(path, TwoHours);
        }
        for (const char *fresh : {"fresh1.html", "fresh2.qel", "WBX0000FFFF.txt"})
            std::ofstream(FMeta + fresh) << fresh;
        const AnsiString outside = FServer.WebFolder() + "../outside.qel";
        std::ofstream(outside) << "outside";
        Age(outside, TwoHours);
        fs::create_symlink(outside, FMeta + "link.qel");
        Age(FMeta + "link.qel", TwoHours);
        fs::create_directory(FMeta + "sub");
        std::ofstream(FMeta + "sub/inner.qel") << "inner";
        Age(FMeta + "sub/inner.qel", TwoHours);
        Age(FMeta + "sub", TwoHours);
    }

    void ExpectUntouched()
    {
        for (const char *fresh : {"fresh1.html", "fresh2.qel", "WBX0000FFFF.txt"})
            EXPECT_TRUE(fs::is_regular_file(FMeta + fresh)) << fresh;
        EXPECT_TRUE(fs::is_symlink(FMeta + "link.qel"));
        EXPECT_TRUE(fs::exists(FServer.WebFolder() + "../outside.qel"));
        EXPECT_TRUE(fs::is_regular_file(FMeta + "sub/inner.qel"));
    }

    TWebServer FServer;
    AnsiString FMeta;
};

} // namespace

TEST_F(WorkFolderTest, ClearRemovesEveryOldFileOfAFolderOfAnySize)
{
    for (int count : {1, 500, 20000}) {
        SCOPED_TRACE(count);
        Populate(count);
        THttpAnswer a = FServer.Get("/QelHtml.exe/clear");
        EXPECT_EQ(a.Status, 200);
        EXPECT_NE(a.Body.find("Files clear proceed!"), AnsiString::npos);
        size_t left = WaitForOldFiles(FMeta).size();
        if (count > 500) {
            // A program cleans for a bounded time after its answer: on a machine loaded enough
            // one /clear may not get through 20,000 files (a second or so when it is not), but
            // every one makes progress and the next goes on from there.
            for (int more = 0; more < 10 && left > 0; ++more) {
                FServer.Get("/QelHtml.exe/clear");
                size_t before = left;
                left = WaitForOldFiles(FMeta).size();
                EXPECT_LT(left, before) << "a /clear made no progress";
            }
        }
        EXPECT_EQ(left, 0u);
        ExpectUntouched();
        fs::remove(FMeta + "link.qel");
        fs::remove_all(FMeta + "sub");
    }
}

TEST_F(WorkFolderTest, AConversionAndADownloadClearOldFilesToo)
{
    // A conversion: its result stays, its report goes, the old files go.
    Populate(500);
    const AnsiString report = "00000000000000000000000000000E01.qel";
    NumberedReport(2)->SaveToFile(FMeta + report);
    THttpAnswer a = FServer.Get("/QelHtml.exe?qel=" + report + "&type=txt");
    ASSERT_EQ(a.Status, 302) << a.Body;
    EXPECT_EQ(WaitForOldFiles(FMeta).size(), 0u);
    ExpectUntouched();
    const AnsiString result = a.Header("location");
    EXPECT_TRUE(fs::is_regular_file(FMeta + result.substr(result.rfind('/') + 1))) << result;
    fs::remove(FMeta + "link.qel");
    fs::remove_all(FMeta + "sub");

    // A download of the report file itself (nothing converted): the old files go all the same,
    // the downloaded one stays even when it is old.
    Populate(500);
    const AnsiString download = "00000000000000000000000000000E02.qel";
    NumberedReport(2)->SaveToFile(FMeta + download);
    Age(FMeta + download, TwoHours);
    THttpAnswer d = FServer.Get("/QelPack.dll?qel=" + download);
    EXPECT_EQ(d.Status, 200);
    EXPECT_EQ(WaitForOldFiles(FMeta, {download}), std::vector<AnsiString>{download});
    ExpectUntouched();
}

TEST_F(WorkFolderTest, ARunAloneClearsOldFilesAndKeepsItsReport)
{
    // A client that only ever calls /run (a script, a crawler) must not grow the folder.
    Populate(50);
    THttpAnswer a = FServer.Post("/qelweb/run", "rptType=qel");
    ASSERT_EQ(a.Status, 302) << a.Body;
    EXPECT_EQ(WaitForOldFiles(FMeta).size(), 0u);
    ExpectUntouched();
    const AnsiString location = a.Header("location");
    EXPECT_TRUE(fs::is_regular_file(FMeta + location.substr(location.rfind('=') + 1))) << location;
}

} // namespace qel::testing
