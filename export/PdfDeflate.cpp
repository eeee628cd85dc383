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

uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The predictions of the five filters for byte i of a row.
struct TPredictions {
    uint8_t Of[5];
};

inline TPredictions Predict(const uint8_t *row, const uint8_t *prev, size_t i, size_t bpp)
{
    const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
    return {{0, uint8_t(a), uint8_t(b), uint8_t((a + b) / 2), Paeth(a, b, c)}};
}

} // namespace

void PngPredictedRow(const uint8_t *row, const uint8_t *prev, size_t size, size_t bpp, uint8_t *out)
{
    uint64_t cost[5] = {};
    for (size_t i = 0; i < size; ++i) {
        const TPredictions p = Predict(row, prev, i, bpp);
        for (int f = 0; f < 5; ++f) {
            const auto d = int8_t(uint8_t(row[i] - p.Of[f]));
            cost[f] += uint64_t(d < 0 ? -d : d);
        }
    }
    const int best = int(std::min_element(cost, cost + 5) - cost);
    out[0] = uint8_t(best);
    for (size_t i = 0; i < size; ++i)
        out[i + 1] = uint8_t(row[i] - Predict(row, prev, i, bpp).Of[best]);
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
