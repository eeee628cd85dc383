// zlib streams for compressed report files: one zlib stream per file.
//
// InflateStream reads all of source from its position and writes the inflated bytes to dest,
// taking at most 4096 inflated bytes per step. It raises EZlibError when the data is not a zlib
// stream, when it ends before the stream does (a truncated file), or when the inflated size
// would pass maxSize; dest may then hold part of the data and the caller drops it.
// DeflateStream compresses all of source from its position into dest at the default level.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/Exceptions.h"

namespace qel
{

class EZlibError : public Exception
{
public:
    using Exception::Exception;
};

inline constexpr int64_t DefaultInflateCap = int64_t(1) << 30; // 1 GiB

void InflateStream(TStream &source, TStream &dest, int64_t maxSize = DefaultInflateCap);
void DeflateStream(TStream &source, TStream &dest);

} // namespace qel
