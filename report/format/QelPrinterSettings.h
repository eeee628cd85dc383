// The device-mode values of a printer setup: thirteen values and the form name, each with a
// set flag, exchanged between a TQelPrinterSetup and the printer's device mode.
//
// A TQelPrinterSettings is plain data owned by its TQelPrinterSetup. Values are indexed by
// TQelSetupTag (stOrientation .. stCollate); lengths are in tenths of a millimetre. Reading from
// and writing to the current printer live with the printer access (QelPrinterSettingsIO.cpp);
// without an installed printer they do nothing.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "report/format/QelConsts.h"

#include <array>
#include <cstdint>

namespace qel
{

inline constexpr int QelSettingValueCount = 13; // stOrientation .. stCollate

class TQelPrinterSettings
{
public:
    TQelPrinterSettings() = default;

    void Assign(const TQelPrinterSettings &other) { *this = other; }

    // Index is stOrientation .. stCollate; SetValue stores the value and sets its flag.
    int32_t GetValue(int index) const;
    void SetValue(int index, int32_t value);
    const AnsiString &FormName() const { return FFormName; }
    void SetFormName(const AnsiString &name); // sets flag stFormName
    void ClearFormName();                      // empty, flag stFormName clear

    // Index is stOrientation .. stFormName.
    bool IsSet(int index) const;
    void ClearFlags() { FSet.fill(false); }

    bool Custom() const { return FCustom; } // the paper is the driver's custom size
    void SetCustom(bool custom) { FCustom = custom; }

    friend bool operator==(const TQelPrinterSettings &, const TQelPrinterSettings &) = default;

    //----- printer access (no printer installed: nothing happens)
    void ReadFromPrinter();
    void WriteToPrinter() const;

private:
    std::array<int32_t, QelSettingValueCount> FValues{};
    AnsiString FFormName;
    std::array<bool, QelSetupValueCount> FSet{};
    bool FCustom = false;
};

// Number of installed printers, or 0 when no default printer is set. Every printer access of
// the setup and its settings is skipped when it is 0.
int PrinterCount();

} // namespace qel
