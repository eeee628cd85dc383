// The capabilities of the current printer, cached per printer name, and the printer routines
// of the setup: PrinterCount, RefreshPrinter, WindowsPlatform.
//
// A TQelPrinterInfo is made when needed and copies its lists from the unit's cache: the first
// one made for a printer name asks the printer once (Query) and keeps the answers, with the
// printer's own settings, until the program ends (or the print system is replaced). While its
// device mode is locked it points at the printer object's settings and device context; it owns
// nothing of the printer's. All printer access is skipped when PrinterCount() is 0.
//
// Order of use: construct -> LockDevMode(refresh) -> read or change DevMode() -> UnlockDevMode
// (or let the destructor do it).
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/printing/DeviceMode.h"
#include "platform/rtl/AnsiString.h"
#include "report/format/QelPrinterSettings.h"

#include <cstdint>
#include <vector>

namespace qel
{

struct TQelBinInfo {
    AnsiString Name;
    uint16_t Code = 0;
};

struct TQelResolution {
    int32_t X = 0; // dots per inch
    int32_t Y = 0;
};

struct TQelPaper {
    AnsiString Name;
    uint16_t Code = 0;
    int32_t Width = 0;  // tenths of a millimetre, portrait
    int32_t Height = 0; // tenths of a millimetre, portrait
};

class TQelPrinterInfo
{
public:
    // Takes the current printer's capabilities from the cache, asking the printer first when
    // its name is not cached yet. Without printers the lists stay empty.
    TQelPrinterInfo();
    ~TQelPrinterInfo() { UnlockDevMode(); }
    TQelPrinterInfo(const TQelPrinterInfo &) = delete;
    TQelPrinterInfo &operator=(const TQelPrinterInfo &) = delete;

    // Copies the lists, copies, duplex, name, TrueType capability and settings.
    void Assign(const TQelPrinterInfo &other);

    // Reads the capabilities of the current printer (an empty answer when it cannot be asked).
    void Query();

    //----- the printer's device mode
    // Points at the current printer's settings and device context; RefreshPrinter first when
    // refresh is set. False without printers.
    bool LockDevMode(bool refresh);
    void UnlockDevMode();
    bool Locked() const { return FDevMode != nullptr; }
    TDeviceMode *DevMode() const { return FDevMode; }
    TDeviceContext *DC() const { return FDC; }

    //----- capabilities
    const std::vector<TQelBinInfo> &Bins() const { return FBins; }
    const std::vector<TQelPaper> &Papers() const { return FPapers; }
    const std::vector<TQelResolution> &Resolutions() const { return FResolutions; }
    int32_t MaxCopies() const { return FMaxCopies; }
    bool DuplexCapable() const { return FDuplex; }
    int32_t TrueTypeCapability() const { return FTrueType; } // always 0
    const AnsiString &PrinterName() const { return FPrinterName; }
    const AnsiString &Device() const { return FDevice; }
    const AnsiString &Driver() const { return FDriver; }
    const AnsiString &Port() const { return FPort; }
    // The printer's own settings as first read.
    const TQelPrinterSettings &Settings() const { return FSettings; }
    TQelPrinterSettings &Settings() { return FSettings; }

    //----- lookups (null when nothing matches)
    const TQelPaper *FindPaperByCode(int code) const;
    const TQelPaper *FindPaperByName(const AnsiString &name) const; // ignoring case
    // The first paper whose name holds every blank-separated word (ignoring case); none for a
    // text without words.
    const TQelPaper *FindPaperByWords(const AnsiString &words) const;
    const TQelBinInfo *FindBinByCode(int code) const;
    const TQelBinInfo *FindBinByWords(const AnsiString &words) const;
    // By code, else by the words of the standard name of that code.
    const TQelBinInfo *FindBin(int code) const;

    // The standard names used to match a code against a printer's own list: an empty name for
    // a code without one, so it matches nothing.
    static AnsiString PaperName(int code);
    static AnsiString BinName(int code);

private:
    void TakeFromCache();
    void OpenDevice(bool refresh);

    std::vector<TQelBinInfo> FBins;
    int32_t FMaxCopies = 0;
    bool FDuplex = false;
    std::vector<TQelResolution> FResolutions;
    std::vector<TQelPaper> FPapers;
    AnsiString FPrinterName;
    int32_t FTrueType = 0;
    AnsiString FDevice, FDriver, FPort;
    TDeviceContext *FDC = nullptr;
    TDeviceMode *FDevMode = nullptr;
    TQelPrinterSettings FSettings;
};

// Lets the next use of the current printer start from the printer's own settings (nothing
// while it prints).
void RefreshPrinter();

// 2: the NT line, which takes form names; 1: the consumer line, which takes paper codes only.
// This system behaves as the NT line; tests may say otherwise.
int WindowsPlatform();
void SetWindowsPlatform(int platform);

} // namespace qel
