// Picture kind detection and loading with fall-through on damaged data.
#include "report/format/QelGraphicLoader.h"

#include "platform/classes/BinaryIO.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/Dib.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileFormat.h"

#include <algorithm>
#include <exception>
#include <type_traits>

namespace qel
{

namespace
{

// The header a database field stores in front of a picture: u16 1, u16 0x0100, i32 the size
// of the picture behind it.
constexpr int64_t DatabaseHeaderSize = 8;
constexpr uint16_t DatabaseHeaderTag1 = 1;
constexpr uint16_t DatabaseHeaderTag2 = 0x0100;

// Kind tests need this many bytes ahead (strictly more for the metafiles).
constexpr int64_t EmfLeastBytes = 100;
constexpr int64_t PlaceableLeastBytes = 22;
constexpr int64_t IconLeastBytes = 4;
constexpr size_t PlaceableChecksumWords = 10;
constexpr size_t PlaceableChecksumOffset = 20;

// Skips the database header when the stream starts with one whose size matches.
void SkipDatabaseHeader(TStream &stream)
{
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    if (size < DatabaseHeaderSize)
        return;
    uint8_t h[DatabaseHeaderSize];
    stream.ReadBuffer(h, DatabaseHeaderSize);
    if (GetU16(h) == DatabaseHeaderTag1 && GetU16(h + 2) == DatabaseHeaderTag2 &&
        int64_t(GetI32(h + 4)) == size - DatabaseHeaderSize)
        return;
    stream.SetPosition(0);
}

// Up to `count` bytes from the position, the position put back.
std::vector<uint8_t> Peek(TStream &stream, int64_t count)
{
    const int64_t at = stream.Position();
    std::vector<uint8_t> bytes(size_t(std::max<int64_t>(0, std::min(count, stream.Remaining()))));
    if (!bytes.empty())
        bytes.resize(size_t(stream.Read(bytes.data(), int64_t(bytes.size()))));
    stream.SetPosition(at);
    return bytes;
}

bool IsEnhancedMetafile(const std::vector<uint8_t> &head, int64_t left)
{
    return left > EmfLeastBytes && head.size() >= emf::kSignatureOffset + 4 &&
           GetU32(head.data()) == emf::EMR_HEADER &&
           GetU32(head.data() + emf::kSignatureOffset) == emf::kSignature;
}

bool IsPlaceableMetafile(const std::vector<uint8_t> &head, int64_t left)
{
    if (left <= PlaceableLeastBytes || head.size() < PlaceableChecksumOffset + 2 ||
        GetU32(head.data()) != wmf::kPlaceableKey)
        return false;
    uint16_t sum = 0;
    for (size_t i = 0; i < PlaceableChecksumWords; ++i)
        sum ^= GetU16(head.data() + 2 * i);
    return sum == GetU16(head.data() + PlaceableChecksumOffset);
}

bool IsIcon(const std::vector<uint8_t> &head, int64_t left)
{
    if (left < IconLeastBytes || head.size() < 4)
        return false;
    const uint16_t type = GetU16(head.data() + 2);
    return type == 0 || type == 1;
}

// Loads a picture of kind T from the stream at `at`; on failure the stream goes back to `at`.
template <class T> std::unique_ptr<TGraphic> TryLoad(TStream &stream, int64_t at)
{
    try {
        auto graphic = std::make_unique<T>();
        stream.SetPosition(at);
        graphic->LoadFromStream(stream); // a JPEG is read through: damaged data fails here
        return graphic;
    } catch (const std::exception &) {
        stream.SetPosition(at);
        return nullptr;
    }
}

} // namespace

std::unique_ptr<TGraphic> LoadGraphicFromStream(TStream &stream)
{
    SkipDatabaseHeader(stream);
    const int64_t at = stream.Position();
    const int64_t left = stream.Remaining();
    const std::vector<uint8_t> head = Peek(stream, emf::kSignatureOffset + 4);

    std::unique_ptr<TGraphic> graphic;
    if (head.size() >= 2 && GetU16(head.data()) == BITMAP_FILE_TYPE)
        graphic = TryLoad<TBitmap>(stream, at);
    if (!graphic && (IsEnhancedMetafile(head, left) || IsPlaceableMetafile(head, left)))
        graphic = TryLoad<TMetafile>(stream, at);
    if (!graphic && IsIcon(head, left))
        graphic = TryLoad<TIcon>(stream, at);
    if (!graphic)
        graphic = TryLoad<TJPEGImage>(stream, at);
    return graphic;
}

} // namespace qel
