// The printer codes of the device-mode world: field bits, orientations, paper sizes, paper
// bins, print qualities, colour, duplex, TrueType and collate values.
//
// Reports store and exchange these numbers, so they keep their Windows values. The CUPS backend
// translates them to IPP keywords (PaperSizes.h, PaperBins.h); everything above it speaks them.
#pragma once

#include <cstdint>

namespace qel
{

//----- which fields of a device mode hold a value (TDeviceMode::dmFields)
inline constexpr uint32_t DM_ORIENTATION = 0x00000001;
inline constexpr uint32_t DM_PAPERSIZE = 0x00000002;
inline constexpr uint32_t DM_PAPERLENGTH = 0x00000004;
inline constexpr uint32_t DM_PAPERWIDTH = 0x00000008;
inline constexpr uint32_t DM_SCALE = 0x00000010;
inline constexpr uint32_t DM_COPIES = 0x00000100;
inline constexpr uint32_t DM_DEFAULTSOURCE = 0x00000200;
inline constexpr uint32_t DM_PRINTQUALITY = 0x00000400;
inline constexpr uint32_t DM_COLOR = 0x00000800;
inline constexpr uint32_t DM_DUPLEX = 0x00001000;
inline constexpr uint32_t DM_YRESOLUTION = 0x00002000;
inline constexpr uint32_t DM_TTOPTION = 0x00004000;
inline constexpr uint32_t DM_COLLATE = 0x00008000;
inline constexpr uint32_t DM_FORMNAME = 0x00010000;

//----- values
inline constexpr int16_t DMORIENT_PORTRAIT = 1;
inline constexpr int16_t DMORIENT_LANDSCAPE = 2;

inline constexpr int16_t DMPAPER_LETTER = 1;
inline constexpr int16_t DMPAPER_LEGAL = 5;
inline constexpr int16_t DMPAPER_A3 = 8;
inline constexpr int16_t DMPAPER_A4 = 9;
inline constexpr int16_t DMPAPER_A5 = 11;
inline constexpr int16_t DMPAPER_ENV_10 = 20;
inline constexpr int16_t DMPAPER_USER = 256; // custom size: length and width say how big

inline constexpr int16_t DMBIN_UPPER = 1;
inline constexpr int16_t DMBIN_LOWER = 2;
inline constexpr int16_t DMBIN_MIDDLE = 3;
inline constexpr int16_t DMBIN_MANUAL = 4;
inline constexpr int16_t DMBIN_ENVELOPE = 5;
inline constexpr int16_t DMBIN_ENVMANUAL = 6;
inline constexpr int16_t DMBIN_AUTO = 7;
inline constexpr int16_t DMBIN_TRACTOR = 8;
inline constexpr int16_t DMBIN_SMALLFMT = 9;
inline constexpr int16_t DMBIN_LARGEFMT = 10;
inline constexpr int16_t DMBIN_LARGECAPACITY = 11;
inline constexpr int16_t DMBIN_CASSETTE = 14;
inline constexpr int16_t DMBIN_FORMSOURCE = 15;
inline constexpr int16_t DMBIN_USER = 256; // first code of a printer's own bins

// Print quality: these negative codes, or a positive value in dots per inch.
inline constexpr int16_t DMRES_DRAFT = -1;
inline constexpr int16_t DMRES_LOW = -2;
inline constexpr int16_t DMRES_MEDIUM = -3;
inline constexpr int16_t DMRES_HIGH = -4;

inline constexpr int16_t DMCOLOR_MONOCHROME = 1;
inline constexpr int16_t DMCOLOR_COLOR = 2;

inline constexpr int16_t DMDUP_SIMPLEX = 1;
inline constexpr int16_t DMDUP_VERTICAL = 2;   // long edge
inline constexpr int16_t DMDUP_HORIZONTAL = 3; // short edge

inline constexpr int16_t DMTT_BITMAP = 1;
inline constexpr int16_t DMTT_DOWNLOAD = 2;
inline constexpr int16_t DMTT_SUBDEV = 3;

inline constexpr int16_t DMCOLLATE_FALSE = 0;
inline constexpr int16_t DMCOLLATE_TRUE = 1;

// The copies a job may ask for.
inline constexpr int MinCopies = 1;
inline constexpr int MaxCopies = 9999;

} // namespace qel
