// Constants of the report file format (.qel): signature, magic number, versions, sizes of the
// fixed parts, record codes, setup-record tags and object kinds.
//
// Every number that the file format fixes is named here once; readers, writers and the page
// player take them from this header. Nothing here owns anything.
#pragma once

#include <cstdint>

namespace qel
{

//----- header and counts block
inline constexpr char QelSignature[3] = {'Q', 'E', 'L'}; // no terminator in the file
inline constexpr int32_t QelMagic = 101071;              // 0x00018ACF
inline constexpr int QelMagicOffset = 3;                 // after the signature
inline constexpr int QelHeaderSize = 116;                // signature .. description
inline constexpr int QelCountsSize = 10;                 // pages, objects, pixels per inch x/y
inline constexpr int QelDescriptionSize = 101;           // NUL-terminated, the rest zero
inline constexpr int QelDescriptionMax = 100;            // characters kept of a description

//----- format versions
inline constexpr float QelVersion1 = 1.0f;
inline constexpr float QelVersion2 = 2.0f;
inline constexpr float QelVersion3 = 3.0f;
inline constexpr float QelVersion4 = 4.0f;
inline constexpr float QelVersionWritten = QelVersion4; // what this system writes

// What a version changes in the bytes.
inline bool QelHasTaggedSetup(float version)
{
    return version >= QelVersion4;
}
inline bool QelHasCollateByte(float version)
{
    return version >= QelVersion3;
}
inline bool QelHasLongStrings(float version)
{
    return version >= QelVersion4;
} // i32 lengths
inline bool QelHasJustifiedClip(float version)
{
    return version > QelVersion1;
}

//----- page record codes (an i16 code, then the fields; records carry no length)
enum TQelRecordCode : int16_t {
    rcSelectObject = 4,
    rcStartPage = 5,
    rcEndPage = 6,
    rcTextAlign = 20,
    rcTextOut = 21,
    rcMoveTo = 23,
    rcLineTo = 24,
    rcTextOutCount = 25,
    rcExtTextOut = 26,
    rcTextRect = 27,
    rcFillRect = 28,
    rcRectangle = 29,
    rcRoundRect = 30,
    rcEllipse = 31,
    rcDrawGraphic = 32,
    rcStretchGraphic = 33,
    rcShadeRect = 34,
    rcBkColor = 35,
    rcJustifiedText = 37,
    rcDrawBitmap = 38,
    rcStretchBitmap = 39,
    rcRichText = 40,
    rcCheckMark = 41,
    rcArc = 42,
    rcPolygon = 43,
    rcBarCode3of9 = 44,
    rcBarCode2of5 = 45,
    rcPageSetupFixed = 100,
    rcPageSetup = 101,
};

//----- setup records
inline constexpr int QelFixedSetupSize = 37;    // versions 3.x and record 100
inline constexpr int QelOldFixedSetupSize = 36; // below 3.0: no collate byte (collate 1)
inline constexpr int QelFormNameMax = 255;
inline constexpr double QelTenthsMmPerInch = 254.0;

// Tags of the tagged setup record, in the order they are written; also the indexes of the
// setup's change flags and of the printer settings' values.
enum TQelSetupTag : int16_t {
    stOrientation = 0,
    stPaperSize = 1,
    stPaperLength = 2, // i32, tenths of a millimetre
    stPaperWidth = 3,  // i32, tenths of a millimetre
    stScale = 4,
    stCopies = 5,
    stBin = 6,
    stPrintQuality = 7,
    stColor = 8,
    stDuplex = 9,
    stYResolution = 10,
    stTrueTypeOption = 11,
    stCollate = 12,  // u8
    stFormName = 13, // i16 n, then n bytes
};
inline constexpr int QelSetupValueCount = 14;

//----- object table (kind numbers as stored in the file)
enum TQelObjectKind : int16_t {
    okFont = 1,
    okPen = 2,
    okBrush = 3,
};
inline constexpr int QelFontBodySize = 50;
inline constexpr int QelPenBodySize = 8;
inline constexpr int QelBrushBodySize = 5;
inline constexpr int QelFaceNameSize = 32; // face name field of a font body, NUL included

//----- record stream and page list
inline constexpr int64_t QelStreamThreshold = 512000; // memory part moved to a file beyond it
inline constexpr int64_t QelStreamCacheSize = 10000;  // least read-cache fill below the boundary
inline constexpr char QelTempPrefix[] = "Qel";        // temporary record files
inline constexpr int QelListBlockSize = 1000;

} // namespace qel
