// TZqPdfDeflater: the PDF writer's /FlateDecode data, a zlib stream of a whole buffer at the
// level a compression method names (libdeflate, whole-buffer compression: fast, for the page
// contents, which the writer holds whole anyway).
// TZqPdfDeflateStream: a zlib stream of data given a piece at a time (zlib's deflate), for
// pictures: their samples are compressed as their rows are converted, never held whole.
// PngPredictedRow: one row of samples under the PNG predictor that suits it best, for a
// /FlateDecode stream with /Predictor 15.
//
// Ownership: the deflater owns its compressor; the caller owns the output buffer, which
// Compress resizes to the compressed bytes. The stream owns its zlib state and hands what it
// makes to its sink as it goes. Order for a stream: Add for every piece, then Finish once.
// Both raise std::bad_alloc when there is no memory for a compressor (so a memory bound ends
// the export with its own message), EOutOfResources when one can't be made otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct libdeflate_compressor;

namespace qel
{

enum TPDFCompressionMethod { cmFastest, cmNormal, cmMaxCompress };

// out := the filter byte (0 none, 1 sub, 2 up, 3 average, 4 Paeth) and the size bytes of row
// as that filter predicts them from the pixel to the left (bpp bytes before) and the row above
// (prev; zeros above the first row). The filter taken is the one whose differences are the
// smallest in sum (read as signed bytes), which deflate then packs best.
void PngPredictedRow(const uint8_t *row, const uint8_t *prev, size_t size, size_t bpp,
                     uint8_t *out);

class TZqPdfDeflater
{
public:
    explicit TZqPdfDeflater(TPDFCompressionMethod method);
    ~TZqPdfDeflater();
    TZqPdfDeflater(const TZqPdfDeflater &) = delete;
    TZqPdfDeflater &operator=(const TZqPdfDeflater &) = delete;

    // The compression level a method names.
    static int Level(TPDFCompressionMethod method);
    // out := the zlib stream of size bytes at data.
    void Compress(const void *data, size_t size, std::vector<char> &out);

private:
    libdeflate_compressor *FCompressor;
};

class TZqPdfDeflateStream
{
public:
    using TSink = std::function<void(const char *data, size_t size)>;

    TZqPdfDeflateStream(TPDFCompressionMethod method, TSink sink);
    ~TZqPdfDeflateStream();
    TZqPdfDeflateStream(const TZqPdfDeflateStream &) = delete;
    TZqPdfDeflateStream &operator=(const TZqPdfDeflateStream &) = delete;

    // The most bytes the stream of size input bytes (given in any pieces) can take.
    uint64_t Bound(uint64_t size) const;
    void Add(const void *data, size_t size);
    void Finish();
    // Compressed bytes handed to the sink so far.
    int64_t Written() const { return FWritten; }

private:
    struct TState;
    void Run(int flush);

    std::unique_ptr<TState> FState;
    TSink FSink;
    int64_t FWritten = 0;
};

} // namespace qel
