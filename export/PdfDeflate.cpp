#include "export/PdfDeflate.h"

#include "platform/rtl/Exceptions.h"

#include <libdeflate.h>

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
    if (!FCompressor)
        throw EOutOfResources("The PDF export can't make its compressor");
}

TZqPdfDeflater::~TZqPdfDeflater()
{
    libdeflate_free_compressor(FCompressor);
}

void TZqPdfDeflater::Compress(const void *data, size_t size, std::vector<char> &out)
{
    out.resize(libdeflate_zlib_compress_bound(FCompressor, size));
    const size_t written = libdeflate_zlib_compress(FCompressor, data, size, out.data(), out.size());
    out.resize(written); // the bound always holds the stream
}

} // namespace qel
