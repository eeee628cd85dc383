/*
 * Tests for temporary files, splitting paths and creating nested folders on a POSIX file system.
 */
#include "platform/rtl/Files.h"
#include "platform/rtl/Exceptions.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace qel;

TEST(Files, TempFileIsCreatedWithPrefix)
{
    // The new file is empty and its name starts with the prefix. A second delete answers false,
    // and a folder that does not exist raises EFCreateError.
    AnsiString path = CreateTempFile("Qel");
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ExtractFileName(path).substr(0, 3), "Qel");
    EXPECT_EQ(FileSize(path), 0);
    EXPECT_TRUE(DeleteFile(path));
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(DeleteFile(path));
    EXPECT_THROW(CreateTempFile("Qel", "/nonexistent-folder"), EFCreateError);
}

TEST(Files, PathPieces)
{
    EXPECT_EQ(ExtractFilePath("/a/b/c.qel"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.qel"), "c.qel");
    // A dot in a folder name is no extension; only the last dot of the file name counts.
    EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
    EXPECT_EQ(ExtractFileExt("c.tar.qez"), ".qez");
    EXPECT_EQ(LowerFileExt("/A.QEL/B.QeZ"), ".qez");
    EXPECT_EQ(LowerFileExt("/A.QEL/B"), "");
    EXPECT_EQ(LowerFileExt("\xA4\xA4.QEL"), ".qel"); // Big5 bytes of the name are left alone
    EXPECT_EQ(ChangeFileExt("/a.b/c.qel", ".pdf"), "/a.b/c.pdf");
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".pdf"), "/a.b/c.pdf");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
}

TEST(Files, ProgramPathAndFolders)
{
    EXPECT_TRUE(FileExists(ProgramFileName()));
    EXPECT_TRUE(DirectoryExists(ProgramFolder()));
    // The unique temp name is reused as a folder path once the file is gone. ForceDirectories
    // makes both levels, and rm -rf removes the tree.
    AnsiString base = CreateTempFile("QelDir");
    DeleteFile(base);
    EXPECT_TRUE(ForceDirectories(base + "/x/y"));
    EXPECT_TRUE(DirectoryExists(base + "/x/y"));
    std::system(("rm -rf " + base).c_str());
}
