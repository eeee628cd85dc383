#include "web/util/ClearDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utime.h>

namespace qel
{

namespace fs = std::filesystem;

namespace
{

class ClearDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qel-clear-XXXXXX";
        FRoot = std::string(::mkdtemp(tmpl)) + "/";
        fs::create_directory(FRoot + "QelMeta");
    }
    void TearDown() override { fs::remove_all(FRoot); }

    // A file of QelMeta last modified minutesAgo minutes before now (a fixed "now").
    AnsiString Make(const AnsiString &name, double minutesAgo, const AnsiString &dir = "QelMeta/")
    {
        AnsiString path = FRoot + dir + name;
        std::ofstream(path) << name;
        utimbuf t{};
        t.actime = t.modtime = time_t(Now - minutesAgo * 60);
        ::utime(path.c_str(), &t);
        return path;
    }
    static constexpr double Now = 1.8e9; // seconds since 1970
    TDateTime NowDays() const { return 25569.0 + Now / 86400.0; }

    AnsiString FRoot;
};

} // namespace

TEST_F(ClearDirTest, DeletesOnlyOldRegularFilesDirectlyInTheFolder)
{
    AnsiString old = Make("old.qel", 11);
    AnsiString recent = Make("recent.pdf", 9);
    AnsiString veryOld = Make("WBX00000000.txt", 60 * 24 * 400);
    fs::create_directory(FRoot + "QelMeta/sub");
    AnsiString inSub = Make("inside.qel", 60, "QelMeta/sub/");
    AnsiString outside = Make("outside.qel", 60, "");
    fs::create_symlink(outside, FRoot + "QelMeta/link.qel");
    fs::create_symlink(FRoot + "QelMeta/sub", FRoot + "QelMeta/linkdir");
    AnsiString kept = Make("mine.qel", 30);

    TClearDir cleaner(FRoot + "QelMeta", {"mine.qel"});
    EXPECT_EQ(cleaner.Dir(), FRoot + "QelMeta/");
    EXPECT_EQ(cleaner.Execute(NowDays()), 2);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(veryOld));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(inSub));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::is_symlink(FRoot + "QelMeta/link.qel"));
    EXPECT_TRUE(fs::is_symlink(FRoot + "QelMeta/linkdir"));
    EXPECT_TRUE(fs::exists(kept));
}

TEST_F(ClearDirTest, FolderArguments)
{
    EXPECT_EQ(TClearDir(FRoot + "QelMeta/").Dir(), FRoot + "QelMeta/");
    EXPECT_EQ(TClearDir(FRoot + "missing").Dir(), "");
    EXPECT_EQ(TClearDir(FRoot + "missing").Execute(), 0);
    Make("afile", 60, "");
    EXPECT_EQ(TClearDir(FRoot + "afile").Dir(), "");
}

TEST_F(ClearDirTest, RealClockUsesUtc)
{
    // Against the real clock: a file stamped 11 minutes ago in UTC goes, 9 minutes stays.
    auto stamp = [&](const AnsiString &name, int minutes) {
        AnsiString path = FRoot + "QelMeta/" + name;
        std::ofstream(path) << name;
        utimbuf t{};
        t.actime = t.modtime = ::time(nullptr) - minutes * 60;
        ::utime(path.c_str(), &t);
        return path;
    };
    AnsiString old = stamp("old", 11), recent = stamp("recent", 9);
    TClearDir::Start(FRoot + "QelMeta");
    EXPECT_TRUE(TClearDir::WaitForCleaners(std::chrono::seconds(60)));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
}

TEST_F(ClearDirTest, WaitingForCleanersWaitsForEveryOneStarted)
{
    // Several cleaners at once on the same folder: when the wait answers, all have ended and
    // every old file is gone, whichever cleaner took it.
    std::vector<AnsiString> old;
    for (int i = 0; i < 300; ++i) {
        AnsiString path = FRoot + "QelMeta/old" + std::to_string(i);
        std::ofstream(path) << i;
        utimbuf t{};
        t.actime = t.modtime = ::time(nullptr) - 3600;
        ::utime(path.c_str(), &t);
        old.push_back(path);
    }
    for (int i = 0; i < 4; ++i)
        TClearDir::Start(FRoot + "QelMeta");
    TClearDir::Start(FRoot + "missing"); // ends at once
    EXPECT_TRUE(TClearDir::WaitForCleaners(std::chrono::seconds(60)));
    for (const AnsiString &path : old)
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(TClearDir::WaitForCleaners(std::chrono::milliseconds(0))); // none running
}

TEST_F(ClearDirTest, CleaningStopsAtItsDeadline)
{
    // The programs clean after their answer up to a bound: a cleaning past its deadline stops
    // and leaves the rest to the next request.
    for (int i = 0; i < 5; ++i) {
        AnsiString path = FRoot + "QelMeta/old" + std::to_string(i);
        std::ofstream(path) << i;
        utimbuf t{};
        t.actime = t.modtime = ::time(nullptr) - 3600;
        ::utime(path.c_str(), &t);
    }
    TClearDir cleaner(FRoot + "QelMeta");
    EXPECT_EQ(0, cleaner.Execute(NowUTC(), std::chrono::steady_clock::now()));
    EXPECT_EQ(5, std::distance(fs::directory_iterator(std::string(FRoot + "QelMeta")), {}));
    EXPECT_EQ(
        5, cleaner.Execute(NowUTC(), std::chrono::steady_clock::now() + std::chrono::minutes(1)));
}

} // namespace qel
