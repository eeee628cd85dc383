/*
 * Tests the download helpers against a private temporary folder. CacheFileNameFor turns a URL, and
 * optionally a header value naming the file, into a cleaned file name. DownloadToCacheFile copies
 * a URL's content into a new folder of its own under the cache folder set in the options.
 * IsInDownloadCache, RemoveDownload and PruneDownloadCache decide which paths count as downloads
 * and remove their folders. Each test gets a fresh folder from SetUp, with Options.CacheFolder
 * pointing below it, and TearDown deletes the whole tree.
 */
#include "platform/com/Download.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

using namespace qel;

namespace
{

class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the template has to be a writable array rather
        // than a string literal.
        char tmpl[] = "/tmp/qeldlXXXXXX";
        // Dir keeps a trailing '/' so every path below is built by plain concatenation.
        Dir = std::string(::mkdtemp(tmpl)) + "/";
        Cache = Dir + "cache/";
        // Only the path is set here; if no download ever makes the cache folder, CacheEntries
        // reports 0.
        Options.CacheFolder = Cache;
    }
    void TearDown() override { std::system(("rm -rf " + Dir).c_str()); }
    // Counts the cache folder's entries whose names don't start with '.', which skips "." and
    // "..". A folder that can't be opened counts as empty.
    int CacheEntries()
    {
        int n = 0;
        if (DIR *d = ::opendir(Cache.c_str())) {
            while (dirent *e = ::readdir(d))
                n += e->d_name[0] != '.';
            ::closedir(d);
        }
        return n;
    }
    std::string Dir, Cache;
    TDownloadOptions Options;
};

} // namespace

// Each case gives a URL, a disposition header value and the expected name. Query and fragment are
// dropped and escapes are decoded before path parts are stripped, so "..%2F..%2Fetc%2Fpasswd" ends
// as "passwd". Empty or dot-only names fall back to "download". A filename in the disposition wins
// over the URL unless it is "..", and a decoded line break is dropped ("a%0Ab.qel" gives
// "ab.qel").
TEST(DownloadName, KeepsTheUrlsNameCleaned)
{
    struct Case {
        const char *url, *disposition, *name;
    } cases[] = {
        {"http://h/a/Report.QEZ", "", "Report.QEZ"},
        {"http://h/a/r.qel?x=1#top", "", "r.qel"},
        {"http://h/a/my%20report.qel", "", "my report.qel"},
        {"http://h/a/..%2F..%2Fetc%2Fpasswd", "", "passwd"},
        {"http://h/a/%2E%2E", "", "download"},
        {"http://h/", "", "download"},
        {"http://h", "", "download"},
        {"file:///tmp/x/y.qez", "", "y.qez"},
        {"http://h/QelPack.dll?qel=A.qel", " attachment; filename=\"A1.qel\"\r\n", "A1.qel"},
        {"http://h/p", " attachment; filename=../../evil.qez\r\n", "evil.qez"},
        {"http://h/p.qel", " attachment; filename=\"..\"\r\n", "p.qel"},
        {"http://h/a%0Ab.qel", "", "ab.qel"},
    };
    // Streaming k.url into the failure message shows which case went wrong.
    for (const auto &k : cases)
        EXPECT_EQ(CacheFileNameFor(k.url, k.disposition), k.name) << k.url;
}

TEST_F(DownloadTest, FileUrlLandsInAFolderOfItsOwnWithItsName)
{
    // The unnamed ofstream is destroyed at the end of this statement, so the 7-byte file is
    // flushed and closed before it is downloaded.
    std::ofstream(Dir + "Some.QEZ") << "payload";
    TDownloadResult a = DownloadToCacheFile("file://" + Dir + "Some.QEZ", Options);
    TDownloadResult b = DownloadToCacheFile("file://" + Dir + "Some.QEZ", Options);
    ASSERT_EQ(a.Result, S_OK) << a.Error;
    ASSERT_EQ(b.Result, S_OK) << b.Error;
    EXPECT_EQ(ExtractFileName(a.FileName), "Some.QEZ");
    // Two downloads of the same URL keep the same file name but land in different folders, so
    // neither overwrites the other.
    EXPECT_NE(a.FileName, b.FileName);
    EXPECT_EQ(FileSize(a.FileName), 7);
    EXPECT_TRUE(IsInDownloadCache(a.FileName, Cache));
    EXPECT_FALSE(IsInDownloadCache(Dir + "Some.QEZ", Cache));
    // A path that only starts with the cache folder but climbs out with ".." is not counted as a
    // download.
    EXPECT_FALSE(IsInDownloadCache(Cache + "dl../../Some.QEZ", Cache));
}

// Every case must fail with its own HRESULT, a non-empty Error and no FileName, and the cache must
// stay empty afterwards, so no failure leaves a partial folder behind.
TEST_F(DownloadTest, FailuresLeaveNothingBehind)
{
    std::ofstream(Dir + "big.qel") << std::string(5000, 'x');
    ASSERT_EQ(::mkfifo((Dir + "fifo.qel").c_str(), 0600), 0);
    // With a 1000-byte cap, the 5000-byte big.qel fails, while the other cases fail for their own
    // reasons.
    Options.MaxBytes = 1000;
    struct Case {
        std::string url;
        HRESULT hr;
    } cases[] = {
        {"file://" + Dir + "missing.qel", INET_E_RESOURCE_NOT_FOUND},
        {"file://" + Dir + "fifo.qel", INET_E_DOWNLOAD_FAILURE}, // would block: not a regular file
        {"file:///dev/stdin", INET_E_DOWNLOAD_FAILURE},
        {"file:///dev/zero", INET_E_DOWNLOAD_FAILURE}, // would never end
        {"file://" + Dir, INET_E_DOWNLOAD_FAILURE},
        {"file://elsewhere" + Dir + "big.qel", INET_E_DOWNLOAD_FAILURE},
        {"file://" + Dir + "big.qel", INET_E_DOWNLOAD_FAILURE},
        {"ftp://127.0.0.1/x.qel", INET_E_DOWNLOAD_FAILURE},
        {"dict://127.0.0.1/x", INET_E_DOWNLOAD_FAILURE},
        {"not a url", INET_E_DOWNLOAD_FAILURE},
        {"http://127.0.0.1:1/x.qel", INET_E_DOWNLOAD_FAILURE},
    };
    for (const auto &k : cases) {
        TDownloadResult r = DownloadToCacheFile(k.url, Options);
        EXPECT_EQ(r.Result, k.hr) << k.url;
        EXPECT_FALSE(r.Error.empty());
        EXPECT_TRUE(r.FileName.empty());
    }
    EXPECT_EQ(CacheEntries(), 0);
}

// The scheme is matched without regard to case, "localhost" is accepted as the host, and %20
// decodes to a space.
TEST_F(DownloadTest, FileUrlsCanBeTurnedOffAndNameLocalFilesOnly)
{
    std::ofstream(Dir + "a b.qel") << "payload";
    TDownloadResult r = DownloadToCacheFile("FILE://localhost" + Dir + "a%20b.qel", Options);
    ASSERT_EQ(r.Result, S_OK) << r.Error;
    EXPECT_EQ(ExtractFileName(r.FileName), "a b.qel");
    Options.AllowFileUrls = false;
    r = DownloadToCacheFile("file://" + Dir + "a%20b.qel", Options);
    EXPECT_EQ(r.Result, E_ACCESSDENIED);
    EXPECT_TRUE(r.FileName.empty());
    // Only the first, allowed download made a folder; the refused call added none.
    EXPECT_EQ(CacheEntries(), 1);
}

// Two downloads of the same file make two folders under the cache.
TEST_F(DownloadTest, DownloadFoldersAreRemovedOneByOneOrWhenOld)
{
    std::ofstream(Dir + "r.qel") << "payload";
    TDownloadResult a = DownloadToCacheFile("file://" + Dir + "r.qel", Options);
    TDownloadResult b = DownloadToCacheFile("file://" + Dir + "r.qel", Options);
    ASSERT_TRUE(Succeeded(a.Result) && Succeeded(b.Result));
    ASSERT_EQ(CacheEntries(), 2);
    // Only a download's own folder goes; files elsewhere are left alone.
    EXPECT_FALSE(RemoveDownload(Dir + "r.qel", Cache));
    // A file placed directly in the cache folder, outside any download folder, is refused just
    // like one outside the cache.
    EXPECT_FALSE(RemoveDownload(Cache + "r.qel", Cache));
    EXPECT_TRUE(FileExists(Dir + "r.qel"));
    EXPECT_TRUE(RemoveDownload(a.FileName, Cache));
    EXPECT_FALSE(FileExists(a.FileName));
    EXPECT_EQ(CacheEntries(), 1);

    // Folders older than the age given go; younger ones and other entries stay.
    ForceDirectories(Cache + "keep");
    const std::string old = ExtractFilePath(b.FileName);
    // Access and modification times are both set two days back, so this folder counts as older
    // than the one-day age passed to PruneDownloadCache below.
    struct timespec times[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    TDownloadResult c = DownloadToCacheFile("file://" + Dir + "r.qel", Options);
    ASSERT_TRUE(Succeeded(c.Result));
    // Exactly one folder goes: the aged one. The fresh download c and the just-made "keep" folder
    // are younger than a day.
    EXPECT_EQ(PruneDownloadCache(86400, Cache), 1);
    EXPECT_FALSE(DirectoryExists(old));
    EXPECT_TRUE(FileExists(c.FileName));
    EXPECT_TRUE(DirectoryExists(Cache + "keep"));
}
