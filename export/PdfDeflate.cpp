#include "export/PdfDeflate.h"

#include "platform/rtl/Exceptions.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qel
{

int TZqPdfDeflater::Level(TPDFCompressionMethod method)
{
    // Past 7 libdeflate's slower parsers save about 1% of a report's bytes for half again its
    // time: the maximum stays at 7, which keeps a text report at thousands of pages a second.
    switch (method) {
    case cmFastest:
        return 1;
    case cmNormal:
        return 6;
    default:
        return 7;
    }
}

TZqPdfDeflater::TZqPdfDeflater(TPDFCompressionMethod method)
    : FCompressor(libdeflate_alloc_compressor(Level(method)))
{
    // The level is always a valid one: only a lack of memory leaves no compressor.
    if (!FCompressor)
        throw std::bad_alloc();
}

TZqPdfDeflater::~TZqPdfDeflater()
{
    libdeflate_free_compressor(FCompressor);
}

void TZqPdfDeflater::Compress(const void *data, size_t size, std::vector<char> &out)
{
    out.resize(libdeflate_zlib_compress_bound(FCompressor, size));
    const size_t written =
        libdeflate_zlib_compress(FCompressor, data, size, out.data(), out.size());
    out.resize(written); // the bound always holds the stream
}

//----- PNG predictors

namespace
{

// out[i] := row[i] less filter f's prediction of it. The first bpp bytes have no pixel to
// their left (a = c = 0); the rest are one plain loop per filter, which the compiler turns
// into vector code: this runs over every byte of every picture the PDF writer writes.
void Filter(int f, const uint8_t *row, const uint8_t *prev, size_t size, size_t bpp,
            uint8_t *out)
{
    const size_t head = std::min(bpp, size);
    switch (f) {
    case 0:
        std::copy_n(row, size, out);
        return;
    case 1:
        std::copy_n(row, head, out);
        for (size_t i = head; i < size; ++i)
            out[i] = uint8_t(row[i] - row[i - bpp]);
        return;
    case 2:
        for (size_t i = 0; i < size; ++i)
            out[i] = uint8_t(row[i] - prev[i]);
        return;
    case 3:
        for (size_t i = 0; i < head; ++i)
            out[i] = uint8_t(row[i] - prev[i] / 2);
        for (size_t i = head; i < size; ++i)
            out[i] = uint8_t(row[i] - (row[i - bpp] + prev[i]) / 2);
        return;
    default:
        for (size_t i = 0; i < head; ++i)
            out[i] = uint8_t(row[i] - prev[i]); // Paeth(0, b, 0) is b
        for (size_t i = head; i < size; ++i) {
            // Paeth's choice: the one of a, b, c nearest a + b - c, ties to a, then b.
            const int a = row[i - bpp], b = prev[i], c = prev[i - bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            out[i] = uint8_t(row[i] - p);
        }
        return;
    }
}

// The sum of the bytes' sizes, each read as a signed byte.
uint64_t SignedSum(const uint8_t *bytes, size_t size)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        const int d = int8_t(bytes[i]);
        sum += uint64_t(d < 0 ? -d : d);
    }
    return sum;
}

} // namespace

void PngPredictedRow(const uint8_t *row, const uint8_t *prev, size_t size, size_t bpp, uint8_t *out)
{
    // Each filter is tried in out's room; the first of the smallest sum is kept, and written
    // again unless it was the last tried.
    int best = 0;
    uint64_t least = 0;
    for (int f = 0; f < 5; ++f) {
        Filter(f, row, prev, size, bpp, out + 1);
        const uint64_t cost = SignedSum(out + 1, size);
        if (f == 0 || cost < least) {
            best = f;
            least = cost;
        }
    }
    if (best != 4)
        Filter(best, row, prev, size, bpp, out + 1);
    out[0] = uint8_t(best);
}

//----- a stream a piece at a time

namespace
{

constexpr size_t OutChunk = size_t(64) << 10;

} // namespace

struct TZqPdfDeflateStream::TState {
    z_stream Z{};
    std::vector<unsigned char> Out = std::vector<unsigned char>(OutChunk);
};

TZqPdfDeflateStream::TZqPdfDeflateStream(TPDFCompressionMethod method, TSink sink)
    : FState(std::make_unique<TState>()), FSink(std::move(sink))
{
    const int made = deflateInit(&FState->Z, TZqPdfDeflater::Level(method));
    if (made == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (made != Z_OK)
        throw EOutOfResources("The PDF export can't make its compressor");
}

TZqPdfDeflateStream::~TZqPdfDeflateStream()
{
    deflateEnd(&FState->Z);
}

uint64_t TZqPdfDeflateStream::Bound(uint64_t size) const
{
    return deflateBound(&FState->Z, uLong(size));
}

void TZqPdfDeflateStream::Run(int flush)
{
    z_stream &z = FState->Z;
    for (;;) {
        z.next_out = FState->Out.data();
        z.avail_out = uInt(FState->Out.size());
        const int result = deflate(&z, flush);
        const size_t made = FState->Out.size() - z.avail_out;
        if (made > 0) {
            FSink(reinterpret_cast<const char *>(FState->Out.data()), made);
            FWritten += int64_t(made);
        }
        if (result == Z_STREAM_END || (z.avail_in == 0 && z.avail_out != 0 && flush != Z_FINISH))
            return;
        if (result == Z_STREAM_ERROR)
            throw EOutOfResources("The PDF export's compressor failed");
    }
}

void TZqPdfDeflateStream::Add(const void *data, size_t size)
{
    z_stream &z = FState->Z;
    const auto *p = static_cast<const unsigned char *>(data);
    while (size > 0) {
        const size_t piece = std::min<size_t>(size, size_t(1) << 30);
        z.next_in = const_cast<unsigned char *>(p);
        z.avail_in = uInt(piece);
        Run(Z_NO_FLUSH);
        p += piece;
        size -= piece;
    }
}

void TZqPdfDeflateStream::Finish()
{
    FState->Z.next_in = nullptr;
    FState->Z.avail_in = 0;
    Run(Z_FINISH);
}

} // namespace qel
