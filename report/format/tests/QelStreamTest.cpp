// The record stream: the move to a temporary file, writes and reads on both sides of the
// boundary, the read cache and the temporary file's lifetime.
#include "report/format/QelStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>

using namespace qel;

namespace
{

std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 0)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + seed);
    return v;
}

std::vector<uint8_t> ReadAll(TQelStream &s)
{
    std::vector<uint8_t> v(static_cast<size_t>(s.Size()));
    s.SetPosition(0);
    s.ReadBuffer(v.data(), static_cast<int64_t>(v.size()));
    return v;
}

// Runs each test with TMPDIR pointing at a folder of its own, to see what files are left.
class QelStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        FDir = std::filesystem::temp_directory_path() /
               (std::string("qelstream-") + info->name() + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
        const char *old = std::getenv("TMPDIR");
        FOldTmp = old ? old : "";
        FHadTmp = old != nullptr;
        setenv("TMPDIR", FDir.c_str(), 1);
    }
    void TearDown() override
    {
        if (FHadTmp)
            setenv("TMPDIR", FOldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::filesystem::remove_all(FDir);
    }
    size_t FilesLeft() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(FDir),
                                                 std::filesystem::directory_iterator()));
    }

    std::filesystem::path FDir;
    std::string FOldTmp;
    bool FHadTmp = false;
};

TEST_F(QelStreamTest, MovesToAFileOnTheWriteThatFindsMemoryPastTheThreshold)
{
    TQelStream s(100);
    const auto data = Pattern(200);
    s.WriteBuffer(data.data(), 60);
    s.WriteBuffer(data.data() + 60, 40); // 100 in memory: not past the threshold
    s.WriteBuffer(data.data() + 100, 1);
    EXPECT_FALSE(s.HasFile());
    s.WriteBuffer(data.data() + 101, 99); // finds 101 bytes in memory
    ASSERT_TRUE(s.HasFile());
    EXPECT_EQ(s.Boundary(), 101);
    EXPECT_EQ(FilesLeft(), 0u); // the file has no name: no exit path can leave it behind
    EXPECT_EQ(s.Size(), 200);
    EXPECT_EQ(ReadAll(s), data);
}

TEST_F(QelStreamTest, StaysInMemoryBelowTheDefaultThreshold)
{
    TQelStream s;
    EXPECT_EQ(s.Threshold(), 512000);
    const auto data = Pattern(512000);
    s.WriteBuffer(data.data(), 512000);
    s.WriteBuffer(data.data(), 1);
    EXPECT_FALSE(s.HasFile());
    EXPECT_EQ(FilesLeft(), 0u);
}

TEST_F(QelStreamTest, DefaultThresholdIsUnitWide)
{
    TQelStream::SetDefaultThreshold(10);
    TQelStream s;
    TQelStream::SetDefaultThreshold(QelStreamThreshold);
    EXPECT_EQ(s.Threshold(), 10);
    EXPECT_EQ(TQelStream().Threshold(), QelStreamThreshold);
}

TEST_F(QelStreamTest, BackPatchBelowTheBoundaryLandsInTheFile)
{
    TQelStream s(100);
    auto model = Pattern(300);
    for (size_t i = 0; i < 300; i += 30)
        s.WriteBuffer(model.data() + i, 30);
    ASSERT_TRUE(s.HasFile());
    const uint8_t length[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    s.SetPosition(10);
    s.WriteBuffer(length, 4);
    EXPECT_EQ(s.Position(), 14);
    std::copy(length, length + 4, model.begin() + 10);
    s.Seek(0, soEnd);
    s.WriteBuffer(model.data(), 5);
    model.insert(model.end(), model.begin(), model.begin() + 5);
    EXPECT_EQ(ReadAll(s), model);
}

TEST_F(QelStreamTest, WriteAcrossTheBoundaryMovesIt)
{
    TQelStream s(100);
    auto model = Pattern(150);
    s.WriteBuffer(model.data(), 101);
    s.WriteBuffer(model.data() + 101, 49); // moves 101 bytes to the file, 49 stay in memory
    ASSERT_EQ(s.Boundary(), 101);
    const auto patch = Pattern(200, 99);
    s.SetPosition(95);
    s.WriteBuffer(patch.data(), 60); // from below the boundary over the memory part and the end
    model.resize(155);
    std::copy(patch.begin(), patch.begin() + 60, model.begin() + 95);
    EXPECT_EQ(s.Boundary(), 155);
    EXPECT_EQ(s.Size(), 155);
    EXPECT_EQ(s.Position(), 155);
    s.WriteBuffer(patch.data() + 60, 7); // at the end: memory part after the new boundary
    model.insert(model.end(), patch.begin() + 60, patch.begin() + 67);
    EXPECT_EQ(ReadAll(s), model);
}

TEST_F(QelStreamTest, WriteBelowTheBoundaryRefreshesWhatTheCacheHeld)
{
    TQelStream s(100);
    const auto data = Pattern(400);
    for (size_t i = 0; i < 400; i += 50)
        s.WriteBuffer(data.data() + i, 50);
    uint8_t got[8];
    s.SetPosition(200);
    s.ReadBuffer(got, 8); // fills the cache around 200
    const uint8_t patch[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    s.SetPosition(202);
    s.WriteBuffer(patch, 8);
    s.SetPosition(200);
    s.ReadBuffer(got, 8);
    const uint8_t expected[8] = {data[200], data[201], 1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(std::equal(got, got + 8, expected));
}

TEST_F(QelStreamTest, LargeReadThenSmallReadAcrossTheCache)
{
    TQelStream s(1000);
    const auto data = Pattern(45000);
    for (size_t i = 0; i < data.size(); i += 500)
        s.WriteBuffer(data.data() + i, 500);
    std::vector<uint8_t> big(20000);
    s.SetPosition(3);
    ASSERT_EQ(s.Read(big.data(), 20000), 20000);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), data.begin() + 3));
    uint8_t two[2];
    ASSERT_EQ(s.Read(two, 2), 2);
    EXPECT_EQ(two[0], data[20003]);
    EXPECT_EQ(two[1], data[20004]);
    s.SetPosition(1);
    ASSERT_EQ(s.Read(two, 2), 2); // before the cache start
    EXPECT_EQ(two[0], data[1]);
    EXPECT_EQ(s.Boundary(), 45000); // a read below the boundary moved everything to the file
}

TEST_F(QelStreamTest, SeekToTheEndAndShortReads)
{
    TQelStream s(10);
    const auto data = Pattern(30);
    s.WriteBuffer(data.data(), 15);
    s.WriteBuffer(data.data() + 15, 15);
    EXPECT_EQ(s.Seek(0, soEnd), 30);
    uint8_t buf[8];
    EXPECT_EQ(s.Read(buf, 8), 0);
    EXPECT_EQ(s.Position(), 30);
    // Past the end the position is free, and reads return nothing.
    EXPECT_EQ(s.Seek(5, soEnd), 35);
    EXPECT_EQ(s.Read(buf, 8), 0);
    // A read that runs past the end returns what there is and moves by that much.
    s.SetPosition(26);
    EXPECT_EQ(s.Read(buf, 8), 4);
    EXPECT_EQ(s.Position(), 30);
    s.SetPosition(10); // below the boundary
    EXPECT_EQ(s.Read(buf, 8), 8);
    s.SetPosition(27);
    EXPECT_THROW(s.ReadBuffer(buf, 8), EReadError);
}

TEST_F(QelStreamTest, NegativePositionIsRefused)
{
    TQelStream s;
    s.WriteBuffer("abcd", 4);
    EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
    EXPECT_THROW(s.Seek(-5, soCurrent), EStreamError);
    EXPECT_THROW(s.Seek(-5, soEnd), EStreamError);
    EXPECT_THROW(s.Seek(INT64_MAX, soEnd), EStreamError);
    EXPECT_EQ(s.Position(), 4);
}

TEST_F(QelStreamTest, TemporaryFileGoesWithTheStream)
{
    {
        TQelStream s(10);
        const auto data = Pattern(40);
        s.WriteBuffer(data.data(), 20);
        s.WriteBuffer(data.data(), 20);
        ASSERT_TRUE(s.HasFile());
        EXPECT_EQ(FilesLeft(), 0u);
    }
    EXPECT_EQ(FilesLeft(), 0u);

    TQelStream s(10);
    s.GetFileStream();
    ASSERT_TRUE(s.HasFile());
    s.Reset();
    EXPECT_FALSE(s.HasFile());
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(FilesLeft(), 0u);
}

TEST_F(QelStreamTest, SetSizeCutsEitherPart)
{
    TQelStream s(10);
    const auto data = Pattern(40);
    s.WriteBuffer(data.data(), 20);
    s.WriteBuffer(data.data() + 20, 20); // boundary 20
    s.SetSize(30);
    EXPECT_EQ(ReadAll(s), std::vector<uint8_t>(data.begin(), data.begin() + 30));
    s.SetSize(12);
    EXPECT_EQ(s.Boundary(), 12);
    EXPECT_EQ(ReadAll(s), std::vector<uint8_t>(data.begin(), data.begin() + 12));
}

// Random writes, reads and seeks against a plain byte vector, with a tiny threshold so that
// every path (memory, file, cache, the moves between them) is taken many times.
TEST_F(QelStreamTest, BehavesLikeAPlainByteStream)
{
    std::mt19937 rng(12345);
    for (int64_t threshold : {0, 7, 64, 5000}) {
        TQelStream s(threshold);
        std::vector<uint8_t> model;
        int64_t pos = 0;
        for (int step = 0; step < 3000; ++step) {
            const int op = static_cast<int>(rng() % 10);
            if (op < 5) { // write, mostly at the end
                const size_t n = 1 + rng() % (op == 0 ? 30000 : 40);
                const auto bytes = Pattern(n, static_cast<uint8_t>(rng()));
                if (model.size() < static_cast<size_t>(pos) + n)
                    model.resize(static_cast<size_t>(pos) + n);
                std::copy(bytes.begin(), bytes.end(), model.begin() + pos);
                s.WriteBuffer(bytes.data(), static_cast<int64_t>(n));
                pos += static_cast<int64_t>(n);
            } else if (op < 8) { // read
                const size_t n = 1 + rng() % (op == 5 ? 25000 : 30);
                std::vector<uint8_t> got(n);
                const int64_t read = s.Read(got.data(), static_cast<int64_t>(n));
                const int64_t expected = std::clamp<int64_t>(
                    static_cast<int64_t>(model.size()) - pos, 0, static_cast<int64_t>(n));
                ASSERT_EQ(read, expected) << "step " << step;
                ASSERT_TRUE(std::equal(got.begin(), got.begin() + read, model.begin() + pos))
                    << "step " << step;
                pos += read;
            } else { // seek, sometimes to the end
                pos = op == 8 ? static_cast<int64_t>(model.size())
                              : static_cast<int64_t>(rng() % (model.size() + 1));
                s.SetPosition(pos);
            }
            ASSERT_EQ(s.Position(), pos);
            ASSERT_EQ(s.Size(), static_cast<int64_t>(model.size()));
        }
        ASSERT_EQ(ReadAll(s), model) << threshold;
    }
    EXPECT_EQ(FilesLeft(), 0u);
}

} // namespace
