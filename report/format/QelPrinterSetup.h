// The page and printer setup that travels with a report, and its setup records.
//
// A TQelPrinterSetup holds fourteen values (orientation .. form name) with a changed flag each,
// the unprintable margins last read from a printer, and owns its TQelPrinterSettings. Setters
// set a value and its flag only when the value differs, so the flags mark what a report set;
// only flagged values (and orientation, paper size, bin and duplex) go into a tagged setup
// record or onto a printer.
//
// Order of use: set values through the setters -> ApplyToPrinter (push flagged values, read
// back what the printer took) -> WriteRecord before every page; a reader applies a page's
// record to a setup holding the previous values with ReadRecord. Lengths are in inches here and
// in tenths of a millimetre in records and settings.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"
#include "report/format/QelConsts.h"
#include "report/format/QelPrinterSettings.h"

#include <array>
#include <cstdint>

namespace qel
{

// Inches to tenths of a millimetre, rounded to the nearest integer with halves to even; values
// beyond the i32 range are clamped, a value that is not a number gives 0.
int32_t InchesToTenthsMm(double inches);
inline double TenthsMmToInches(int32_t tenths)
{
    return tenths / QelTenthsMmPerInch;
}

class TQelPrinterSetup
{
public:
    TQelPrinterSetup() = default;
    TQelPrinterSetup(const TQelPrinterSetup &) = delete;
    TQelPrinterSetup &operator=(const TQelPrinterSetup &) = delete;

    // Copies the fourteen values, their flags and the settings; not the unprintable margins.
    void Assign(const TQelPrinterSetup &other);

    //----- values
    int32_t Orientation() const { return FOrientation; } // 1 portrait, 2 landscape
    int32_t PaperSize() const { return FPaperSize; }     // device-mode paper code
    double PaperLength() const { return FPaperLength; }  // inches
    double PaperWidth() const { return FPaperWidth; }    // inches
    int32_t Scale() const { return FScale; }             // percent
    int32_t Copies() const { return FCopies; }
    int32_t Bin() const { return FBin; }
    int32_t PrintQuality() const { return FPrintQuality; } // -1 .. -4, or dots per inch
    int32_t Color() const { return FColor; }               // 1 monochrome, 2 colour
    int32_t Duplex() const { return FDuplex; }             // 1 simplex, 2 vertical, 3 horizontal
    int32_t YResolution() const { return FYResolution; }
    int32_t TrueTypeOption() const { return FTrueTypeOption; }
    uint8_t Collate() const { return FCollate; }
    const AnsiString &FormName() const { return FFormName; }

    void SetOrientation(int32_t v);
    void SetPaperSize(int32_t v);
    void SetPaperLength(double v);
    void SetPaperWidth(double v);
    void SetScale(int32_t v);
    void SetCopies(int32_t v);
    void SetBin(int32_t v);
    void SetPrintQuality(int32_t v);
    void SetColor(int32_t v);
    void SetDuplex(int32_t v);
    void SetYResolution(int32_t v);
    void SetTrueTypeOption(int32_t v);
    void SetCollate(uint8_t v);
    void SetFormName(const AnsiString &v);

    // Margins the printer can't print on, in inches, as last read from the printer.
    double UnprintableLeft() const { return FUnprintableLeft; }
    double UnprintableRight() const { return FUnprintableRight; }
    double UnprintableTop() const { return FUnprintableTop; }
    double UnprintableBottom() const { return FUnprintableBottom; }
    void SetUnprintableMargins(double left, double top, double right, double bottom);

    TQelPrinterSettings &Settings() { return FSettings; }
    const TQelPrinterSettings &Settings() const { return FSettings; }

    //----- change flags, indexed by TQelSetupTag
    bool Changed(int tag) const;
    void ClearChanged() { FChanged.fill(false); }

    //----- comparisons
    bool IsEqual(const TQelPrinterSetup &other) const; // all fourteen values
    // Values that need a new device mode for a page: orientation, paper size, length, width,
    // copies, bin, duplex, collate and form name.
    bool IsSamePage(const TQelPrinterSetup &other) const;

    //----- records
    // Sets every value but the form name from a 37-byte fixed setup record and flags all
    // fourteen values.
    void ReadFixed(const uint8_t *record);
    // Stores every value but the form name as a 37-byte fixed setup record (lengths as f64
    // inches, the other values as their low 16 bits).
    void WriteFixed(uint8_t *record) const;
    // Writes the tagged record at the stream's position: i16 code 101, i32 length, entries.
    void WriteRecord(TStream &s) const;
    // Reads a tagged record after its code. A length of 0 or less reads nothing and gives false.
    // A record that runs past the data, an entry that runs past the record or a form name
    // longer than 255 raises EReadError. An unknown tag ends the entries; the stream is left
    // after the record.
    bool ReadRecord(TStream &s);

    //----- settings exchange
    void FromSettings(); // settings -> values (not collate, flags untouched)
    void ToSettings();   // flagged values -> settings (not collate)
    static int PrinterCount();
    void ApplyToPrinter();  // ToSettings, write to the printer, ReadFromPrinter
    void ReadFromPrinter(); // printer -> settings -> values, and the margins

private:
    void Mark(int tag) { FChanged[static_cast<size_t>(tag)] = true; }
    template <typename T> void Set(T &field, const T &value, int tag);

    int32_t FOrientation = 1;
    int32_t FPaperSize = 1;
    double FPaperLength = 11.0;
    double FPaperWidth = 8.5;
    int32_t FScale = 100;
    int32_t FCopies = 1;
    int32_t FBin = 1;
    int32_t FPrintQuality = -4;
    int32_t FColor = 2;
    int32_t FDuplex = 1;
    int32_t FYResolution = 0;
    int32_t FTrueTypeOption = 2;
    uint8_t FCollate = 1;
    AnsiString FFormName;
    double FUnprintableLeft = 0;
    double FUnprintableRight = 0;
    double FUnprintableTop = 0;
    double FUnprintableBottom = 0;
    TQelPrinterSettings FSettings;
    std::array<bool, QelSetupValueCount> FChanged{};
};

} // namespace qel
