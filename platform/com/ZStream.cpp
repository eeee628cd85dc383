/*
 * Moves data between two TStreams through zlib, using 4096-byte input and output buffers on the
 * stack. TInflater and TDeflater each own one z_stream for a single call and end it when
 * destroyed, so every throw path releases the zlib state. InflateStream refills input only once
 * zlib has consumed all of it and checks the running output total before writing each chunk.
 * DeflateStream feeds one read per outer round and keeps draining output while deflate fills the
 * whole buffer.
 */
#include "platform/com/ZStream.h"

#include <zlib.h>

#include <memory>

namespace qel
{

namespace
{

constexpr int StepSize = 4096;

// The constructor throws when initialisation fails, so the destructor only ever ends a stream that
// was started.
struct TInflater {
    z_stream Z{};
    TInflater()
    {
        if (inflateInit(&Z) != Z_OK)
            throw EZlibError("zlib: cannot start inflating");
    }
    ~TInflater() { inflateEnd(&Z); }
};

struct TDeflater {
    z_stream Z{};
    TDeflater()
    {
        if (deflateInit(&Z, Z_DEFAULT_COMPRESSION) != Z_OK)
            throw EZlibError("zlib: cannot start deflating");
    }
    ~TDeflater() { deflateEnd(&Z); }
};

AnsiString ZMessage(const z_stream &z, int code)
{
    if (z.msg)
        return AnsiString("zlib: ") + z.msg;
    return "zlib: error " + std::to_string(code);
}

void WriteAll(TStream &dest, const void *data, int64_t count)
{
    if (dest.Write(data, count) != count)
        throw EWriteError("Stream write error");
}

} // namespace

void InflateStream(TStream &source, TStream &dest, int64_t maxSize)
{
    TInflater inf;
    unsigned char in[StepSize];
    unsigned char out[StepSize];
    int64_t total = 0;
    bool ended = false;
    int64_t got = 0;
    while (!ended) {
        // A read of zero or fewer bytes stops the loop; the check after it decides whether zlib
        // saw the end of its stream.
        if (inf.Z.avail_in == 0) {
            got = source.Read(in, StepSize);
            if (got <= 0)
                break;
            inf.Z.next_in = in;
            inf.Z.avail_in = static_cast<uInt>(got);
        }
        inf.Z.next_out = out;
        inf.Z.avail_out = StepSize;
        int rc = inflate(&inf.Z, Z_NO_FLUSH);
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            throw EZlibError(ZMessage(inf.Z, rc));
        int64_t produced = StepSize - inf.Z.avail_out;
        total += produced;
        // Checked before the write, so dest never exceeds maxSize: with maxSize 5000, the first
        // 4096 bytes are written and the next full chunk brings the total to 8192, which throws
        // with 4096 bytes in dest.
        if (total > maxSize)
            throw EZlibError("zlib: inflated data passes the size limit of " +
                             std::to_string(maxSize) + " bytes");
        WriteAll(dest, out, produced);
        // Z_BUF_ERROR with input left over means zlib cannot progress; with no input left the loop
        // reads more instead.
        if (rc == Z_STREAM_END)
            ended = true;
        else if (rc == Z_BUF_ERROR && inf.Z.avail_in != 0)
            throw EZlibError(ZMessage(inf.Z, rc));
    }
    if (!ended)
        throw EZlibError("zlib: the compressed data ends before its stream does");
}

void DeflateStream(TStream &source, TStream &dest)
{
    TDeflater def;
    unsigned char in[StepSize];
    unsigned char out[StepSize];
    int flush = Z_NO_FLUSH;
    do {
        int64_t got = source.Read(in, StepSize);
        if (got < 0)
            got = 0;
        // A read shorter than StepSize is taken as the end of source and finishes the stream; a
        // source of exactly 4096 bytes needs one more read returning 0 to finish.
        flush = got < StepSize ? Z_FINISH : Z_NO_FLUSH;
        def.Z.next_in = in;
        def.Z.avail_in = static_cast<uInt>(got);
        // A completely filled output buffer may leave output pending, so deflate runs again with
        // the same flush until a round leaves space.
        do {
            def.Z.next_out = out;
            def.Z.avail_out = StepSize;
            int rc = deflate(&def.Z, flush);
            if (rc == Z_STREAM_ERROR)
                throw EZlibError(ZMessage(def.Z, rc));
            WriteAll(dest, out, StepSize - def.Z.avail_out);
        } while (def.Z.avail_out == 0);
    } while (flush != Z_FINISH);
}

} // namespace qel
