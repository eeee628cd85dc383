// Field-level readers and writers of report file records.
#include "report/format/QelFields.h"

#include "platform/classes/BinaryIO.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/QelConsts.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace qel
{

void CheckQelLength(TStream &s, int64_t length, const char *what)
{
    // The length is checked before any caller allocates or reads, so a corrupt length fails with a
    // message rather than a large allocation.
    if (length < 0)
        throw EReadError("Report file corrupt: negative " + AnsiString(what) + " (" +
                         std::to_string(length) + ")");
    const int64_t left = s.Remaining();
    if (length > left)
        throw EReadError("Report file corrupt: " + AnsiString(what) + " of " +
                         std::to_string(length) + " bytes runs past the end (" +
                         std::to_string(left < 0 ? 0 : left) + " bytes left)");
}

int32_t ReadCoord(TStream &s)
{
    // Sign-extended: the bytes of -1 (0xFFFF) come back as -1, not 65535.
    return ReadI16(s);
}

void WriteCoord(TStream &s, int32_t v)
{
    // Only the low 16 bits are stored: 70000 is written as 4464.
    WriteI16(s, Low16(v));
}

TQelRect ReadRect(TStream &s)
{
    uint8_t b[8];
    // All eight bytes come in one read, so a short read fails before any rectangle is built.
    s.ReadBuffer(b, sizeof b);
    return TQelRect{GetI16(b), GetI16(b + 2), GetI16(b + 4), GetI16(b + 6)};
}

void WriteRect(TStream &s, const TQelRect &r)
{
    uint8_t b[8];
    PutI16(b, Low16(r.Left));
    PutI16(b + 2, Low16(r.Top));
    PutI16(b + 4, Low16(r.Right));
    PutI16(b + 6, Low16(r.Bottom));
    s.WriteBuffer(b, sizeof b);
}

AnsiString ReadQelString(TStream &s, float version)
{
    // Before version 4.0 the length is an i16: version 3.0 reads two length bytes.
    const int32_t n = QelHasLongStrings(version) ? ReadI32(s) : ReadI16(s);
    // A length of 0 or less is taken as empty, and no further bytes are read.
    if (n <= 0)
        return AnsiString();
    CheckQelLength(s, n, "string length");
    return ReadBytes(s, n);
}

void WriteQelString(TStream &s, ByteView text)
{
    // The size is checked before the length is written, so an oversized string writes nothing.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EWriteError("String too long for a report file record");
    WriteI32(s, static_cast<int32_t>(text.size()));
    if (!text.empty())
        s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

static int32_t ReadStreamLength(TStream &s)
{
    const int32_t n = ReadI32(s);
    if (n <= 0)
        return 0;
    CheckQelLength(s, n, "stream length");
    return n;
}

void ReadQelStream(TStream &s, TMemoryStream &dest)
{
    const int32_t n = ReadStreamLength(s);
    // The destination is emptied even when the field is empty.
    dest.Clear();
    if (n > 0) {
        dest.SetSize(n);
        s.ReadBuffer(dest.Memory(), n);
    }
    dest.SetPosition(0);
}

AnsiString ReadQelStreamBytes(TStream &s)
{
    const int32_t n = ReadStreamLength(s);
    return n > 0 ? ReadBytes(s, n) : AnsiString();
}

void WriteQelStream(TStream &s, TStream &source)
{
    const int64_t size = source.Size();
    if (size > std::numeric_limits<int32_t>::max())
        throw EWriteError("Stream too long for a report file record");
    // The caller's position is restored after the copy, which always starts from position 0.
    const int64_t keep = source.Position();
    WriteI32(s, static_cast<int32_t>(size));
    if (size > 0) {
        source.SetPosition(0);
        // The copy goes in chunks of at most 64 KiB: a 100000-byte source is copied as 65536 and
        // then 34464 bytes.
        std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(size, 65536)));
        int64_t left = size;
        while (left > 0) {
            const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(buf.size()));
            source.ReadBuffer(buf.data(), n);
            s.WriteBuffer(buf.data(), n);
            left -= n;
        }
    }
    source.SetPosition(keep);
}

void WriteQelStreamBytes(TStream &s, ByteView bytes)
{
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EWriteError("Stream too long for a report file record");
    WriteI32(s, static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

} // namespace qel
