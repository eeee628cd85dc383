// TZqPdfDeflater: the PDF writer's /FlateDecode data, a zlib stream of a whole buffer at the
// level a compression method names (libdeflate, whole-buffer compression: fast, and the writer
// holds each stream whole anyway).
//
// Ownership: the deflater owns its compressor; the caller owns the output buffer, which
// Compress resizes to the compressed bytes. Raises EOutOfResources when no compressor can be made.
#pragma once

#include <cstddef>
#include <vector>

struct libdeflate_compressor;

namespace qel
{

enum TPDFCompressionMethod { cmFastest, cmNormal, cmMaxCompress };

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

} // namespace qel
