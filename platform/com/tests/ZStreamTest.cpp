/*
 * Tests DeflateStream and InflateStream on memory streams. Deflated output must carry zlib's
 * default header and decode with zlib's own uncompress. Inflating must hand the output stream
 * writes of at most 4096 bytes, and an empty input must survive a round trip. Truncated, damaged
 * and oversized input must raise EZlibError, with the optional size cap letting output reach
 * exactly the cap.
 */
#include "platform/com/ZStream.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace qel;

namespace
{

// Returns a repeatable sample from a fixed-seed linear congruential generator. Every 7th byte
// takes high bits of the generator state and the rest cycle through 'a' to 'm', so the data
// compresses but is not trivial.
std::vector<uint8_t> Sample(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245 + 12345;
        v[i] = static_cast<uint8_t>(i % 7 == 0 ? x >> 16 : 'a' + i % 13);
    }
    return v;
}

// Counts the largest single write into it.
class TStepStream : public TMemoryStream
{
public:
    // Remembers the largest single write so a test can check how big the inflater's output steps
    // are.
    int64_t Write(const void *b, int64_t n) override
    {
        Largest = std::max(Largest, n);
        return TMemoryStream::Write(b, n);
    }
    int64_t Largest = 0;
};

std::vector<uint8_t> Deflated(const std::vector<uint8_t> &plain)
{
    TMemoryStream in(plain), out;
    DeflateStream(in, out);
    return out.Bytes();
}

} // namespace

TEST(ZStream, RoundTripInStepsOf4096)
{
    auto plain = Sample(100000);
    auto packed = Deflated(plain);
    // The default compression level's header, and a stream zlib itself reads back.
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0x9C);
    std::vector<uint8_t> check(plain.size());
    uLongf len = check.size();
    // uncompress must decode into a buffer exactly the size of the plain data, which proves the
    // output is a standard zlib stream.
    ASSERT_EQ(uncompress(check.data(), &len, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(check, plain);

    TMemoryStream in(packed);
    TStepStream out;
    InflateStream(in, out);
    EXPECT_EQ(out.Bytes(), plain);
    EXPECT_LE(out.Largest, 4096);

    TMemoryStream empty, emptyPacked, back;
    DeflateStream(empty, emptyPacked);
    // Rewinds the stream just written, so InflateStream reads from its first byte.
    emptyPacked.Seek(0, soBeginning);
    InflateStream(emptyPacked, back);
    EXPECT_EQ(back.Size(), 0);
}

TEST(ZStream, DamagedTruncatedAndOversizedStreamsFail)
{
    auto plain = Sample(50000);
    auto packed = Deflated(plain);
    // The cases are: half the stream; the stream without its last 4 bytes (the Adler-32 trailer);
    // bytes that aren't zlib at all; and one byte inverted in the middle.
    std::vector<uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    std::vector<uint8_t> noTrailer(packed.begin(), packed.end() - 4);
    std::vector<uint8_t> garbage = {'Q', 'E', 'L', 0, 1, 2, 3};
    std::vector<uint8_t> flipped = packed;
    flipped[flipped.size() / 2] ^= 0xFF;
    for (const auto *bytes : {&truncated, &noTrailer, &garbage, &flipped}) {
        TMemoryStream in(*bytes), out;
        EXPECT_THROW(InflateStream(in, out), EZlibError);
    }
    TMemoryStream in(packed), out;
    // The cap of 40000 is below the 50000 plain bytes, so inflating must fail. A cap equal to the
    // plain size must pass.
    EXPECT_THROW(InflateStream(in, out, 40000), EZlibError);
    TMemoryStream in2(packed), out2;
    EXPECT_NO_THROW(InflateStream(in2, out2, 50000));
}
