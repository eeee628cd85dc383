/*
 * Tests the JqlUtil helpers: the module path and file name, generated names, creating a file under
 * a fresh name, file times as UTC day numbers, and character counts in a multibyte code page. Each
 * test that touches files works in its own scratch folder under /tmp, removed with all its
 * contents when the test ends.
 */
#include "web/util/JqlUtil.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <utime.h>

namespace qel
{

namespace
{

// A folder made fresh by mkdtemp for one test. Its path ends with "/" so file names append
// directly, and the destructor removes it whole.
class Scratch
{
public:
    Scratch()
    {
        char tmpl[] = "/tmp/qel-jql-XXXXXX";
        FPath = std::string(::mkdtemp(tmpl)) + "/";
    }
    ~Scratch() { std::filesystem::remove_all(FPath); }
    const AnsiString &Path() const { return FPath; }

private:
    AnsiString FPath;
};

// True when s holds only upper-case hexadecimal digits. An empty s also passes, so callers check
// the size separately.
bool IsUpperHex(const AnsiString &s)
{
    return s.find_first_not_of("0123456789ABCDEF") == AnsiString::npos;
}

} // namespace

TEST(JqlUtil, ModulePathEndsWithSeparator)
{
    AnsiString file = ModuleFileName();
    AnsiString path = ModulePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), '/');
    EXPECT_EQ(path + ExtractFileName(file), file);
    EXPECT_EQ(ExtractFileName(file), "webutil_tests");
}

TEST(JqlUtil, GuidNames)
{
    AnsiString a = NewGuidName(), b = NewGuidName();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_TRUE(IsUpperHex(a));
    EXPECT_NE(a, b);
    AnsiString s = NewShortName();
    EXPECT_EQ(s.size(), 11u);
    EXPECT_EQ(s.substr(0, 3), "WBX");
    EXPECT_TRUE(IsUpperHex(s.substr(3)));
}

TEST(JqlUtil, UniqueFileSkipsTakenNames)
{
    Scratch dir;
    std::ofstream(dir.Path() + "WBXTAKEN.txt") << "another request's file";
    int calls = 0;
    // The generator names the taken file twice, then a free one. CreateUniqueFile tries again
    // after each taken name and creates the free file empty. The other request's 22 bytes stay
    // untouched.
    AnsiString name = CreateUniqueFile(dir.Path(), [&] {
        return ++calls < 3 ? AnsiString("WBXTAKEN") : AnsiString("WBXFREE");
    }, ".txt");
    EXPECT_EQ(name, "WBXFREE.txt");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(FileSize(dir.Path() + "WBXTAKEN.txt"), 22);
    EXPECT_EQ(FileSize(dir.Path() + "WBXFREE.txt"), 0);
    // A generator that only ever names the taken file ends in EFCreateError, as does a folder that
    // doesn't exist.
    EXPECT_THROW(CreateUniqueFile(dir.Path(), [] { return AnsiString("WBXTAKEN"); }, ".txt", 4),
                 EFCreateError);
    EXPECT_THROW(CreateUniqueFile(dir.Path() + "missing", NewShortName, ".txt"), EFCreateError);
}

TEST(JqlUtil, UniqueFileNeverFollowsALink)
{
    Scratch dir;
    // The link's target never exists. Opening LINK.txt through the link would create that target,
    // so its absence shows the link was passed over for a second name.
    std::filesystem::create_symlink("/tmp/qel-jql-target-never", dir.Path() + "LINK.txt");
    int calls = 0;
    AnsiString name = CreateUniqueFile(dir.Path(), [&] {
        return ++calls == 1 ? AnsiString("LINK") : AnsiString("OTHER");
    }, ".txt");
    EXPECT_EQ(name, "OTHER.txt");
    EXPECT_FALSE(std::filesystem::exists("/tmp/qel-jql-target-never"));
}

TEST(JqlUtil, FileDateTimeIsUtc)
{
    Scratch dir;
    AnsiString f = dir.Path() + "f";
    std::ofstream(f) << "x";
    utimbuf times{};
    times.actime = times.modtime = 0; // 1970-01-01 00:00 UTC
    ASSERT_EQ(::utime(f.c_str(), &times), 0);
    // Day numbers put 1970-01-01 at 25569. Adding 86400 + 43200 seconds, one and a half days,
    // gives 25570.5.
    EXPECT_DOUBLE_EQ(FileDateTime(f), 25569.0);
    times.modtime = 86400 + 43200;
    ASSERT_EQ(::utime(f.c_str(), &times), 0);
    EXPECT_DOUBLE_EQ(FileDateTime(f), 25570.5);
    EXPECT_EQ(FileDateTime(dir.Path() + "missing"), 0);
    EXPECT_NEAR(NowUTC(), FileDateTime(dir.Path()), 1.0); // the folder was made just now
}

TEST(JqlUtil, MbcsLength)
{
    // In code page 950 a lead byte and the byte after it count as one character. In 1252 every
    // byte counts as one.
    SetAnsiCodePage(950);
    EXPECT_EQ(MbcsLength(""), 0);
    EXPECT_EQ(MbcsLength("abc"), 3);
    EXPECT_EQ(MbcsLength("\xA4\xA4\xA4\xE5" "a"), 3); // two Big5 characters and "a"
    EXPECT_EQ(MbcsLength("a\xA4"), 2);                 // a lead byte at the end counts once
    SetAnsiCodePage(1252);
    EXPECT_EQ(MbcsLength("\xA4\xA4\xA4\xE5" "a"), 5);
    SetAnsiCodePage(950);
}

} // namespace qel
