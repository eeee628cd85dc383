/*
 * Tests of the stream classes: seeking, short reads, creating and reopening files, copying between
 * streams, and that a save stopped by the process file size limit raises and leaves no file
 * behind.
 */
#include "platform/classes/Stream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace qel;

TEST(MemoryStream, ReadWriteSeek)
{
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    // Writing advances the position together with the size.
    EXPECT_EQ(m.Size(), 5);
    EXPECT_EQ(m.Position(), 5);
    m.Seek(10, soBeginning); // past the end: a write there extends the stream
    m.WriteBuffer("!", 1);
    EXPECT_EQ(m.Size(), 11);
    // From the end of the 11-byte stream, -11 lands at offset 0.
    m.Seek(-11, soEnd);
    char buf[5];
    m.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // A zero-length read returns 0 and does not raise.
    EXPECT_EQ(m.Read(buf, 0), 0);
    EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);
}

TEST(MemoryStream, ShortReadRaises)
{
    TMemoryStream m;
    m.WriteBuffer("abc", 3);
    m.SetPosition(1);
    char buf[4];
    // Read returns the short count, here the two bytes after position 1.
    EXPECT_EQ(m.Read(buf, 4), 2);
    m.SetPosition(1);
    // ReadBuffer raises instead when fewer bytes than asked for remain.
    EXPECT_THROW(m.ReadBuffer(buf, 4), EReadError);
}

TEST(FileStream, CreateWriteReopen)
{
    AnsiString path = CreateTempFile("QelTest");
    {
        TFileStream f(path, fmCreate);
        f.WriteBuffer("0123456789", 10);
        // SetSize cuts the open file to its first four bytes.
        f.SetSize(4);
        EXPECT_EQ(f.Size(), 4);
    }
    TMemoryStream m;
    m.LoadFromFile(path);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(m.Memory()), 4), "0123");
    DeleteFile(path);
    // Opening a deleted file raises EFOpenError, and creating one in a missing folder raises
    // EFCreateError.
    EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream("/nonexistent-folder/x", fmCreate), EFCreateError);
}

TEST(Stream, CopyFrom)
{
    TMemoryStream a, b;
    std::string big(200000, 'x');
    a.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
    // A count of 0 copies the whole source, here 200000 bytes, even though its position stood at
    // the end after writing.
    EXPECT_EQ(b.CopyFrom(a, 0), 200000);
    EXPECT_EQ(b.Bytes(), a.Bytes());
    a.SetPosition(199999);
    // Only one byte is left after position 199999, so asking for two raises, and so does a
    // negative count.
    EXPECT_THROW(b.CopyFrom(a, 2), EReadError);
    EXPECT_THROW(b.CopyFrom(a, -1), EReadError);
}

// A save that cannot be completed (here: the file size limit of the process is reached)
// raises and leaves no cut-short file under the name.
TEST(MemoryStream, FailedSaveLeavesNoFile)
{
    AnsiString path = CreateTempFile("QelTest");
    TMemoryStream m;
    std::string big(100000, 'x');
    m.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns passing the limit into a failed write instead of ending the process.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(m.SaveToFile(path), EWriteError);
    // The limit and the handler are put back before the file check.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(FileExists(path));
    DeleteFile(path);
}
