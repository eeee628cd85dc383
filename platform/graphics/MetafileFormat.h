// Constants of the enhanced (EMF) and Windows (WMF) metafile formats: record types, header
// fields and the placeable-metafile header. Named once here; the readers, players, the recording
// device context and the converter use them.
#pragma once

#include <cstdint>

namespace qel::emf
{

constexpr uint32_t kSignature = 0x464D4520; // " EMF"
constexpr uint32_t kVersion = 0x00010000;
// LooksLikeEmf and ParseEmf read kSignature as a 32-bit value at this offset inside the header
// record.
constexpr uint32_t kSignatureOffset = 40;
// ParseEmf refuses a buffer or a stated header size below this. The last field it always reads
// ends at byte 88.
constexpr uint32_t kMinHeaderSize = 88; // through szlMillimeters
// Micrometers, at offsets 100 and 104, is read only when the stated header size reaches this.
constexpr uint32_t kHeaderSize = 108;   // with pixel format fields and szlMicrometers
constexpr uint32_t kStockObjectFlag = 0x80000000;

// Record types.
constexpr uint32_t EMR_HEADER = 1;
constexpr uint32_t EMR_POLYBEZIER = 2;
constexpr uint32_t EMR_POLYGON = 3;
constexpr uint32_t EMR_POLYLINE = 4;
constexpr uint32_t EMR_POLYBEZIERTO = 5;
constexpr uint32_t EMR_POLYLINETO = 6;
constexpr uint32_t EMR_POLYPOLYLINE = 7;
constexpr uint32_t EMR_POLYPOLYGON = 8;
constexpr uint32_t EMR_SETWINDOWEXTEX = 9;
constexpr uint32_t EMR_SETWINDOWORGEX = 10;
constexpr uint32_t EMR_SETVIEWPORTEXTEX = 11;
constexpr uint32_t EMR_SETVIEWPORTORGEX = 12;
constexpr uint32_t EMR_SETBRUSHORGEX = 13;
// ParseEmf requires one of these and stops walking at the first; TEmfDocument::Records ends with
// it.
constexpr uint32_t EMR_EOF = 14;
constexpr uint32_t EMR_SETPIXELV = 15;
constexpr uint32_t EMR_SETMAPPERFLAGS = 16;
constexpr uint32_t EMR_SETMAPMODE = 17;
constexpr uint32_t EMR_SETBKMODE = 18;
constexpr uint32_t EMR_SETPOLYFILLMODE = 19;
constexpr uint32_t EMR_SETROP2 = 20;
constexpr uint32_t EMR_SETSTRETCHBLTMODE = 21;
constexpr uint32_t EMR_SETTEXTALIGN = 22;
constexpr uint32_t EMR_SETTEXTCOLOR = 24;
constexpr uint32_t EMR_SETBKCOLOR = 25;
constexpr uint32_t EMR_OFFSETCLIPRGN = 26;
constexpr uint32_t EMR_MOVETOEX = 27;
constexpr uint32_t EMR_EXCLUDECLIPRECT = 29;
constexpr uint32_t EMR_INTERSECTCLIPRECT = 30;
constexpr uint32_t EMR_SCALEVIEWPORTEXTEX = 31;
constexpr uint32_t EMR_SCALEWINDOWEXTEX = 32;
constexpr uint32_t EMR_SAVEDC = 33;
constexpr uint32_t EMR_RESTOREDC = 34;
constexpr uint32_t EMR_SETWORLDTRANSFORM = 35;
constexpr uint32_t EMR_MODIFYWORLDTRANSFORM = 36;
constexpr uint32_t EMR_SELECTOBJECT = 37;
constexpr uint32_t EMR_CREATEPEN = 38;
constexpr uint32_t EMR_CREATEBRUSHINDIRECT = 39;
constexpr uint32_t EMR_DELETEOBJECT = 40;
constexpr uint32_t EMR_ELLIPSE = 42;
constexpr uint32_t EMR_RECTANGLE = 43;
constexpr uint32_t EMR_ROUNDRECT = 44;
constexpr uint32_t EMR_ARC = 45;
constexpr uint32_t EMR_CHORD = 46;
constexpr uint32_t EMR_PIE = 47;
constexpr uint32_t EMR_SELECTPALETTE = 48;
constexpr uint32_t EMR_CREATEPALETTE = 49;
constexpr uint32_t EMR_REALIZEPALETTE = 52;
constexpr uint32_t EMR_LINETO = 54;
constexpr uint32_t EMR_ARCTO = 55;
constexpr uint32_t EMR_SETARCDIRECTION = 57;
constexpr uint32_t EMR_SETMITERLIMIT = 58;
constexpr uint32_t EMR_BEGINPATH = 59;
constexpr uint32_t EMR_ENDPATH = 60;
constexpr uint32_t EMR_CLOSEFIGURE = 61;
constexpr uint32_t EMR_FILLPATH = 62;
constexpr uint32_t EMR_STROKEANDFILLPATH = 63;
constexpr uint32_t EMR_STROKEPATH = 64;
constexpr uint32_t EMR_SELECTCLIPPATH = 67;
constexpr uint32_t EMR_ABORTPATH = 68;
constexpr uint32_t EMR_GDICOMMENT = 70;
constexpr uint32_t EMR_FILLRGN = 71;
constexpr uint32_t EMR_EXTSELECTCLIPRGN = 75;
constexpr uint32_t EMR_BITBLT = 76;
constexpr uint32_t EMR_STRETCHBLT = 77;
constexpr uint32_t EMR_SETDIBITSTODEVICE = 80;
constexpr uint32_t EMR_STRETCHDIBITS = 81;
constexpr uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
constexpr uint32_t EMR_EXTTEXTOUTA = 83;
constexpr uint32_t EMR_EXTTEXTOUTW = 84;
constexpr uint32_t EMR_POLYBEZIER16 = 85;
constexpr uint32_t EMR_POLYGON16 = 86;
constexpr uint32_t EMR_POLYLINE16 = 87;
constexpr uint32_t EMR_POLYBEZIERTO16 = 88;
constexpr uint32_t EMR_POLYLINETO16 = 89;
constexpr uint32_t EMR_POLYPOLYLINE16 = 90;
constexpr uint32_t EMR_POLYPOLYGON16 = 91;
constexpr uint32_t EMR_CREATEMONOBRUSH = 93;
constexpr uint32_t EMR_CREATEDIBPATTERNBRUSHPT = 94;
constexpr uint32_t EMR_EXTCREATEPEN = 95;
constexpr uint32_t EMR_SETICMMODE = 98;
constexpr uint32_t EMR_SETLAYOUT = 115;

// Fixed record sizes (bytes, with the 8-byte type and size).
constexpr uint32_t kExtTextOutFixedSize = 76; // up to the string
constexpr uint32_t kStretchDIBitsSize = 80;   // up to the bitmap info
constexpr uint32_t kBitBltSize = 100;         // up to the bitmap info
constexpr uint32_t kLogFontWSize = 92;
// Together with kLogFontWSize this makes 320 bytes.
constexpr uint32_t kExtLogFontWExtra = 228; // ELW full name, style, script after LOGFONTW

// ModifyWorldTransform modes and region modes.
constexpr uint32_t MWT_IDENTITY = 1;
constexpr uint32_t RGN_AND = 1;
constexpr uint32_t RGN_COPY = 5;

// Graphics modes of EMR_EXTTEXTOUTW.
constexpr uint32_t GM_COMPATIBLE = 1;

} // namespace qel::emf

namespace qel::wmf
{

// ParseWmf treats a buffer starting with this 32-bit value as placeable, and LooksLikePlaceableWmf
// tests it together with the checksum.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// Ten checksummed words (20 bytes) followed by the 16-bit checksum at offset 20. ParseWmf starts
// the metafile header right after it.
constexpr uint32_t kPlaceableHeaderSize = 22;
// Equals kHeaderWords times 2. A stated metafile size below this makes ParseWmf walk records to
// the end of the buffer.
constexpr uint32_t kHeaderSize = 18; // META_HEADER
// ParseWmf refuses a header whose word count differs from this.
constexpr uint16_t kHeaderWords = 9;
// ParseWmf accepts either of the two types and refuses any other.
constexpr uint16_t kTypeMemory = 1;
constexpr uint16_t kTypeDisk = 2;
// ParseWmf accepts either of the two versions and refuses any other.
constexpr uint16_t kVersion300 = 0x0300;
constexpr uint16_t kVersion100 = 0x0100;
// ParseWmf doubles the word count to get bytes and refuses any record smaller than these 6 bytes,
// so every walk step advances.
constexpr uint32_t kRecordHeaderSize = 6; // u32 size in words, u16 function

// Record functions.
constexpr uint16_t META_EOF = 0x0000;
constexpr uint16_t META_REALIZEPALETTE = 0x0035;
constexpr uint16_t META_SETPALENTRIES = 0x0037;
constexpr uint16_t META_SETBKMODE = 0x0102;
constexpr uint16_t META_SETMAPMODE = 0x0103;
constexpr uint16_t META_SETROP2 = 0x0104;
constexpr uint16_t META_SETRELABS = 0x0105;
constexpr uint16_t META_SETPOLYFILLMODE = 0x0106;
constexpr uint16_t META_SETSTRETCHBLTMODE = 0x0107;
constexpr uint16_t META_SETTEXTCHAREXTRA = 0x0108;
constexpr uint16_t META_RESTOREDC = 0x0127;
constexpr uint16_t META_RESIZEPALETTE = 0x0139;
constexpr uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
constexpr uint16_t META_SETLAYOUT = 0x0149;
constexpr uint16_t META_SETBKCOLOR = 0x0201;
constexpr uint16_t META_SETTEXTCOLOR = 0x0209;
constexpr uint16_t META_OFFSETVIEWPORTORG = 0x0211;
constexpr uint16_t META_LINETO = 0x0213;
constexpr uint16_t META_MOVETO = 0x0214;
constexpr uint16_t META_OFFSETCLIPRGN = 0x0220;
constexpr uint16_t META_FILLREGION = 0x0228;
constexpr uint16_t META_SETMAPPERFLAGS = 0x0231;
constexpr uint16_t META_SELECTPALETTE = 0x0234;
constexpr uint16_t META_POLYGON = 0x0324;
constexpr uint16_t META_POLYLINE = 0x0325;
constexpr uint16_t META_SETTEXTJUSTIFICATION = 0x020A;
constexpr uint16_t META_SETWINDOWORG = 0x020B;
constexpr uint16_t META_SETWINDOWEXT = 0x020C;
constexpr uint16_t META_SETVIEWPORTORG = 0x020D;
constexpr uint16_t META_SETVIEWPORTEXT = 0x020E;
constexpr uint16_t META_OFFSETWINDOWORG = 0x020F;
constexpr uint16_t META_SCALEWINDOWEXT = 0x0410;
constexpr uint16_t META_SCALEVIEWPORTEXT = 0x0412;
constexpr uint16_t META_EXCLUDECLIPRECT = 0x0415;
constexpr uint16_t META_INTERSECTCLIPRECT = 0x0416;
constexpr uint16_t META_ELLIPSE = 0x0418;
constexpr uint16_t META_FLOODFILL = 0x0419;
constexpr uint16_t META_FRAMEREGION = 0x0429;
constexpr uint16_t META_ANIMATEPALETTE = 0x0436;
constexpr uint16_t META_TEXTOUT = 0x0521;
constexpr uint16_t META_POLYPOLYGON = 0x0538;
constexpr uint16_t META_EXTFLOODFILL = 0x0548;
constexpr uint16_t META_RECTANGLE = 0x041B;
constexpr uint16_t META_SETPIXEL = 0x041F;
constexpr uint16_t META_ROUNDRECT = 0x061C;
constexpr uint16_t META_PATBLT = 0x061D;
constexpr uint16_t META_SAVEDC = 0x001E;
constexpr uint16_t META_PIE = 0x081A;
constexpr uint16_t META_STRETCHBLT = 0x0B23;
constexpr uint16_t META_ESCAPE = 0x0626;
constexpr uint16_t META_INVERTREGION = 0x012A;
constexpr uint16_t META_PAINTREGION = 0x012B;
constexpr uint16_t META_SELECTCLIPREGION = 0x012C;
constexpr uint16_t META_SELECTOBJECT = 0x012D;
constexpr uint16_t META_SETTEXTALIGN = 0x012E;
constexpr uint16_t META_ARC = 0x0817;
constexpr uint16_t META_CHORD = 0x0830;
constexpr uint16_t META_BITBLT = 0x0922;
constexpr uint16_t META_EXTTEXTOUT = 0x0A32;
constexpr uint16_t META_SETDIBTODEV = 0x0D33;
constexpr uint16_t META_DIBBITBLT = 0x0940;
constexpr uint16_t META_DIBSTRETCHBLT = 0x0B41;
constexpr uint16_t META_STRETCHDIB = 0x0F43;
constexpr uint16_t META_DELETEOBJECT = 0x01F0;
constexpr uint16_t META_CREATEPALETTE = 0x00F7;
constexpr uint16_t META_CREATEPATTERNBRUSH = 0x01F9;
constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr uint16_t META_CREATEFONTINDIRECT = 0x02FB;
constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr uint16_t META_CREATEREGION = 0x06FF;

// That leaves 18 bytes of fields before the face name.
constexpr uint32_t kLogFont16Size = 50; // LOGFONT16 with a 32-byte face name

} // namespace qel::wmf
