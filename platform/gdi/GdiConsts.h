// GDI constants: the numbers the drawing code, the stored records and the metafile records use.
//
// Values are those of the Windows headers, named once here. Nothing else in the tree repeats
// these numbers.
#pragma once

#include <cstdint>

namespace qel
{

//----- text alignment (SetTextAlign)
inline constexpr uint32_t TA_NOUPDATECP = 0;
inline constexpr uint32_t TA_UPDATECP = 1; // draw at and advance the current position
// TA_LEFT, TA_TOP and TA_NOUPDATECP are all 0, so left, top and no-update mean the absence of
// bits; test them by comparing the masked field with the value, as in (align & TA_HORZMASK) ==
// TA_LEFT, never with a plain AND.
inline constexpr uint32_t TA_LEFT = 0;
inline constexpr uint32_t TA_RIGHT = 2;
// TA_CENTER contains the TA_RIGHT bit, so (align & TA_RIGHT) is non-zero for centred text too: for
// align = TA_CENTER | TA_BASELINE = 30, align & TA_HORZMASK is 6 (centre), while align & TA_RIGHT
// is 2.
inline constexpr uint32_t TA_CENTER = 6;
inline constexpr uint32_t TA_TOP = 0;
inline constexpr uint32_t TA_BOTTOM = 8;
// TA_BASELINE contains TA_BOTTOM (24 = 16 + 8), so compare align & TA_VERTMASK with TA_BASELINE
// rather than testing the TA_BOTTOM bit, which baseline alignment also sets.
inline constexpr uint32_t TA_BASELINE = 24;
inline constexpr uint32_t TA_RTLREADING = 256;
inline constexpr uint32_t TA_HORZMASK = TA_LEFT | TA_RIGHT | TA_CENTER;   // 6
inline constexpr uint32_t TA_VERTMASK = TA_TOP | TA_BOTTOM | TA_BASELINE; // 24
// The four parts use disjoint bits, so the sum equals their OR: 24 + 6 + 1 + 256 = 287 (0x11F),
// every bit an alignment value can use.
inline constexpr uint32_t TA_MASK = TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING;
// All 32 bits are set; read as a signed 32-bit int it is -1.
inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFF;

//----- ExtTextOut options
inline constexpr uint32_t ETO_OPAQUE = 0x0002;  // fill the rectangle with the background colour
inline constexpr uint32_t ETO_CLIPPED = 0x0004; // clip the text to the rectangle
inline constexpr uint32_t ETO_GLYPH_INDEX = 0x0010;
inline constexpr uint32_t ETO_RTLREADING = 0x0080;
inline constexpr uint32_t ETO_PDY = 0x2000;

//----- device capability indexes (GetDeviceCaps)
inline constexpr int DRIVERVERSION = 0;
inline constexpr int TECHNOLOGY = 2;
inline constexpr int HORZSIZE = 4; // millimetres
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8; // printable pixels
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMBRUSHES = 16;
inline constexpr int NUMPENS = 18;
inline constexpr int NUMFONTS = 22;
inline constexpr int NUMCOLORS = 24;
inline constexpr int CURVECAPS = 28;
inline constexpr int LINECAPS = 30;
inline constexpr int POLYGONALCAPS = 32;
inline constexpr int TEXTCAPS = 34;
inline constexpr int CLIPCAPS = 36;
inline constexpr int RASTERCAPS = 38;
inline constexpr int ASPECTX = 40;
inline constexpr int ASPECTY = 42;
inline constexpr int ASPECTXY = 44;
// Pixels per logical inch; a point size converts to pixels as points * LOGPIXELSY / 72, so 12
// points at 96 gives 16 pixels.
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int NUMRESERVED = 106;
inline constexpr int COLORRES = 108;
inline constexpr int PHYSICALWIDTH = 110; // whole paper, pixels
inline constexpr int PHYSICALHEIGHT = 111;
// The printable area, HORZRES pixels wide, starts PHYSICALOFFSETX pixels from the left paper edge
// inside the PHYSICALWIDTH of the sheet; the vertical case works the same way with VERTRES,
// PHYSICALOFFSETY and PHYSICALHEIGHT.
inline constexpr int PHYSICALOFFSETX = 112; // unprintable margin, pixels
inline constexpr int PHYSICALOFFSETY = 113;
inline constexpr int SCALINGFACTORX = 114;
inline constexpr int SCALINGFACTORY = 115;
inline constexpr int VREFRESH = 116;
inline constexpr int DESKTOPVERTRES = 117;
inline constexpr int DESKTOPHORZRES = 118;

// TECHNOLOGY values. Odd numbers are the devices that show pixels on a screen or record them.
inline constexpr int DT_PLOTTER = 0;
inline constexpr int DT_RASDISPLAY = 1;
inline constexpr int DT_RASPRINTER = 2;
inline constexpr int DT_RASCAMERA = 3;
inline constexpr int DT_CHARSTREAM = 4;
inline constexpr int DT_METAFILE = 5;
inline constexpr int DT_DISPFILE = 6;

// RASTERCAPS bits.
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_BANDING = 0x0002;
inline constexpr int RC_SCALING = 0x0004;
inline constexpr int RC_BITMAP64 = 0x0008;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_DIBTODEV = 0x0200;
inline constexpr int RC_STRETCHBLT = 0x0800;
inline constexpr int RC_STRETCHDIB = 0x2000;

//----- pen styles (PS_*)
inline constexpr uint32_t PS_SOLID = 0;
inline constexpr uint32_t PS_DASH = 1;       // 18 on, 6 off (device pixels, one-pixel pens)
inline constexpr uint32_t PS_DOT = 2;        // 3 on, 3 off
inline constexpr uint32_t PS_DASHDOT = 3;    // 9, 6, 3, 6
inline constexpr uint32_t PS_DASHDOTDOT = 4; // 9, 3, 3, 3, 3, 3
inline constexpr uint32_t PS_NULL = 5;
inline constexpr uint32_t PS_INSIDEFRAME = 6; // wide pens of closed shapes stay inside the box
// Style, end cap, join and pen type sit in separate bit fields combined with OR: PS_GEOMETRIC |
// PS_ENDCAP_FLAT | PS_JOIN_MITER | PS_DASH is 0x12201, and 0x12201 & PS_STYLE_MASK gives 1, the
// dash style, as TGdiPen::Style computes.
inline constexpr uint32_t PS_STYLE_MASK = 0x0000000F;
// Round caps, round joins and cosmetic pens are 0 within their fields, so a pen gets them when
// those bits are left clear.
inline constexpr uint32_t PS_ENDCAP_ROUND = 0x00000000;
inline constexpr uint32_t PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr uint32_t PS_ENDCAP_FLAT = 0x00000200;
inline constexpr uint32_t PS_ENDCAP_MASK = 0x00000F00;
inline constexpr uint32_t PS_JOIN_ROUND = 0x00000000;
inline constexpr uint32_t PS_JOIN_BEVEL = 0x00001000;
inline constexpr uint32_t PS_JOIN_MITER = 0x00002000;
inline constexpr uint32_t PS_JOIN_MASK = 0x0000F000;
inline constexpr uint32_t PS_COSMETIC = 0x00000000;
// This is the only bit of the pen type field; a pen without it is cosmetic.
inline constexpr uint32_t PS_GEOMETRIC = 0x00010000;

//----- brush styles (BS_*) and hatches (HS_*)
inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;
inline constexpr uint32_t BS_HOLLOW = BS_NULL;
inline constexpr uint32_t BS_HATCHED = 2;
inline constexpr uint32_t BS_PATTERN = 3;
// CreateBrushIndirect turns this style and BS_PATTERN into BS_SOLID; a pattern brush comes only
// from CreatePatternBrush.
inline constexpr uint32_t BS_DIBPATTERN = 5;
// Hatch numbers index the table in HatchPattern, which maps any number above HS_DIAGCROSS to
// HS_DIAGCROSS.
inline constexpr uint32_t HS_HORIZONTAL = 0; // -----
inline constexpr uint32_t HS_VERTICAL = 1;   // |||||
inline constexpr uint32_t HS_FDIAGONAL = 2;  // \\\\\ (down from left to right)
inline constexpr uint32_t HS_BDIAGONAL = 3;  // ///// (up from left to right)
inline constexpr uint32_t HS_CROSS = 4;      // +++++
inline constexpr uint32_t HS_DIAGCROSS = 5;  // xxxxx

//----- stock objects (GetStockObject)
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
// Index 9 has no stock object, so GetStockObject(9) returns null.
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int DEFAULT_PALETTE = 15;
inline constexpr int SYSTEM_FIXED_FONT = 16;
// The highest stock index; it sizes the table in GetStockObject to 18 slots.
inline constexpr int DEFAULT_GUI_FONT = 17;

//----- GDI object types (GetObjectType)
inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_PAL = 5;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_BITMAP = 7;

//----- map modes
inline constexpr int MM_TEXT = 1;      // one logical unit = one device pixel, y down
inline constexpr int MM_LOMETRIC = 2;  // 0.1 mm, y up
inline constexpr int MM_HIMETRIC = 3;  // 0.01 mm, y up
inline constexpr int MM_LOENGLISH = 4; // 0.01 inch, y up
inline constexpr int MM_HIENGLISH = 5; // 0.001 inch, y up
inline constexpr int MM_TWIPS = 6;     // 1/1440 inch, y up
// In the two scalable modes the window and viewport extents set the scale; MM_ISOTROPIC keeps one
// unit the same physical length on both axes, while MM_ANISOTROPIC scales each axis on its own.
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

//----- background modes
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

//----- binary raster operations for pens and brushes (SetROP2)
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

//----- ternary raster operations for block transfers
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;  // OR
inline constexpr uint32_t SRCAND = 0x008800C6;    // AND
inline constexpr uint32_t SRCINVERT = 0x00660046; // XOR
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t MERGECOPY = 0x00C000CA;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATPAINT = 0x00FB0A09;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

//----- stretch modes (SetStretchBltMode)
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
// Each STRETCH_ name shares its value with the older name beside it, so either may be passed.
inline constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
inline constexpr int STRETCH_ORSCANS = WHITEONBLACK;
inline constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
inline constexpr int STRETCH_HALFTONE = HALFTONE;

//----- polygon fill modes
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

//----- arc directions (SetArcDirection)
inline constexpr int AD_COUNTERCLOCKWISE = 1;
inline constexpr int AD_CLOCKWISE = 2;

//----- clipping results and region combination
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

//----- DIB colour usage and compression
inline constexpr uint32_t DIB_RGB_COLORS = 0;
// With DIB_PAL_COLORS the colour table of a DIB holds 16-bit indexes into the selected palette
// instead of RGB entries.
inline constexpr uint32_t DIB_PAL_COLORS = 1;
inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;
inline constexpr uint32_t BI_JPEG = 4;
inline constexpr uint32_t BI_PNG = 5;

//----- font weights
inline constexpr int FW_DONTCARE = 0;
inline constexpr int FW_THIN = 100;
inline constexpr int FW_LIGHT = 300;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_MEDIUM = 500;
inline constexpr int FW_SEMIBOLD = 600;
inline constexpr int FW_BOLD = 700;
inline constexpr int FW_HEAVY = 900;

//----- character sets (lfCharSet)
inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;
inline constexpr uint8_t HANGEUL_CHARSET = 129;
inline constexpr uint8_t GB2312_CHARSET = 134;
inline constexpr uint8_t CHINESEBIG5_CHARSET = 136;
inline constexpr uint8_t OEM_CHARSET = 255;

//----- precision, quality, pitch and family
inline constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
inline constexpr uint8_t OUT_TT_PRECIS = 4;
inline constexpr uint8_t OUT_TT_ONLY_PRECIS = 7;
inline constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr uint8_t DEFAULT_QUALITY = 0;
inline constexpr uint8_t DRAFT_QUALITY = 1;
inline constexpr uint8_t PROOF_QUALITY = 2;
inline constexpr uint8_t NONANTIALIASED_QUALITY = 3;
inline constexpr uint8_t ANTIALIASED_QUALITY = 4;
inline constexpr uint8_t CLEARTYPE_QUALITY = 5;
// Pitch takes the low two bits and family the bits from 0x10 up, so they combine with OR:
// FIXED_PITCH | FF_MODERN is 0x31, as the fixed-pitch stock fonts use.
inline constexpr uint8_t DEFAULT_PITCH = 0;
inline constexpr uint8_t FIXED_PITCH = 1;
inline constexpr uint8_t VARIABLE_PITCH = 2;
inline constexpr uint8_t FF_DONTCARE = 0x00;
inline constexpr uint8_t FF_ROMAN = 0x10;
inline constexpr uint8_t FF_SWISS = 0x20;
inline constexpr uint8_t FF_MODERN = 0x30;
inline constexpr uint8_t FF_SCRIPT = 0x40;
inline constexpr uint8_t FF_DECORATIVE = 0x50;

// tmPitchAndFamily bits of text metrics.
inline constexpr uint8_t TMPF_FIXED_PITCH = 0x01; // set: variable pitch (the name is historical)
inline constexpr uint8_t TMPF_VECTOR = 0x02;
inline constexpr uint8_t TMPF_TRUETYPE = 0x04;
inline constexpr uint8_t TMPF_DEVICE = 0x08;

//----- system colour indexes (GetSysColor)
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;
inline constexpr int COLOR_ENDCOLORS = COLOR_MENUBAR;

} // namespace qel
