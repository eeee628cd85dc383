// The device settings of one printer: the thirteen device-mode values and the form name, with a
// bit per field telling which of them hold a value.
//
// A TDeviceMode is a plain value. The printer object keeps one per printer (its current
// settings) and one per printed page; the backend turns it into job options. Lengths are in
// tenths of a millimetre, in portrait. The 16-bit fields keep their device-mode width, so a
// value is narrowed (clamped, never wrapped) when it is stored through SetField.
#pragma once

#include "platform/printing/PrinterCodes.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>

namespace qel
{

struct TDeviceMode {
    uint32_t dmFields = 0; // DM_* bits of the fields that hold a value
    int16_t dmOrientation = 0;
    int16_t dmPaperSize = 0;
    int16_t dmPaperLength = 0;
    int16_t dmPaperWidth = 0;
    int16_t dmScale = 0;
    int16_t dmCopies = 0;
    int16_t dmDefaultSource = 0;
    int16_t dmPrintQuality = 0;
    int16_t dmColor = 0;
    int16_t dmDuplex = 0;
    int16_t dmYResolution = 0;
    int16_t dmTTOption = 0;
    int16_t dmCollate = 0;
    AnsiString dmFormName; // at most 31 bytes in a real device mode; kept whole here

    bool Has(uint32_t field) const { return (dmFields & field) != 0; }

    // The field of one DM_* bit (the form name excepted): its value, and storing a value with
    // the bit set. Copies are kept within MinCopies..MaxCopies, other values within 16 bits.
    int32_t Field(uint32_t field) const;
    void SetField(uint32_t field, int32_t value);
    void SetFormName(const AnsiString &name);
    void Clear(uint32_t fields) { dmFields &= ~fields; }

    bool IsLandscape() const { return Has(DM_ORIENTATION) && dmOrientation == DMORIENT_LANDSCAPE; }

    bool operator==(const TDeviceMode &) const = default;
};

// The sixteen-bit value a device mode can hold nearest to value.
int16_t NarrowDeviceValue(int32_t value);
// Copies as a job may carry them: 1 to 9999.
int16_t ClampCopies(int32_t copies);

} // namespace qel
