// The capabilities of the current printer and the unit's cache of them.
#include "report/format/QelPrinterInfo.h"

#include "platform/printing/Printer.h"
#include "platform/printing/PrinterErrors.h"
#include "report/format/QelPrinterSettingsIO.h"

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <utility>

namespace qel
{

namespace
{

// One entry per printer name, filled lazily and kept for the process (or until the print system
// is replaced); Filling blocks re-entry while an entry is being made.
struct TInfoCache {
    // The cache owns its entries. TakeFromCache adds at most one entry per distinct printer name
    // within one generation.
    std::vector<std::unique_ptr<TQelPrinterInfo>> Entries;
    // The printer generation that the entries were read under. When the printer reports a
    // different value, every entry is dropped before the lookup.
    unsigned Generation = 0;
    // Set while TakeFromCache builds an entry. The new entry's own constructor calls TakeFromCache
    // again, and this flag makes that nested call return at once, so the entry starts empty and
    // only Query fills it.
    bool Filling = false;
};

TInfoCache &Cache()
{
    static TInfoCache cache;
    return cache;
}

int &Platform()
{
    // WindowsPlatform returns this stored value until SetWindowsPlatform replaces it.
    static int platform = 2;
    return platform;
}

char Lower(char c)
{
    // Only ASCII A–Z are lowered. Every other byte, including non-ASCII ones, is left unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

AnsiString LowerCase(const AnsiString &s)
{
    AnsiString lower = s;
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

// Case-insensitive for ASCII letters only, so "letter" equals "Letter".
bool SameText(const AnsiString &a, const AnsiString &b)
{
    return LowerCase(a) == LowerCase(b);
}

std::vector<AnsiString> Words(const AnsiString &text)
{
    std::vector<AnsiString> words;
    // Lowers the text first, then splits it on whitespace, so "Envelope Manual" gives "envelope"
    // and "manual".
    std::istringstream in(LowerCase(text));
    AnsiString word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// The first item whose name holds every word; none for a text without words.
template <typename T> const T *FindByWords(const std::vector<T> &items, const AnsiString &text)
{
    std::vector<AnsiString> words = Words(text);
    if (words.empty())
        return nullptr;
    // Items are tried in list order. Words may sit anywhere in the name and in any order, so
    // "manual envelope" matches "Envelope Manual". "manual" alone matches whichever name
    // containing it comes first.
    for (const T &item : items) {
        AnsiString name = LowerCase(item.Name);
        if (std::all_of(words.begin(), words.end(),
                        [&name](const AnsiString &w) { return name.find(w) != AnsiString::npos; }))
            return &item;
    }
    return nullptr;
}

int32_t HmmToTenths(int32_t hmm)
{
    // Divides by ten, rounding halves up for non-negative input: 21005 gives 2101 and 21004 gives
    // 2100.
    return (hmm + 5) / 10;
}

} // namespace

//----- routines of the unit

int PrinterCount()
{
    TPrinter &printer = Printer();
    // Without a default printer this reports zero, even if the printer list is not empty.
    if (printer.DefaultPrinterIndex() < 0)
        return 0;
    return static_cast<int>(printer.Printers().size());
}

void RefreshPrinter()
{
    TPrinter &printer = Printer();
    // Does nothing when there is no printer or a job is running. Otherwise it selects the same
    // index again and resets the device mode.
    if (PrinterCount() == 0 || printer.Printing())
        return;
    int index = printer.PrinterIndex();
    printer.SetPrinterIndex(-1);
    printer.SetPrinterIndex(index);
    printer.ResetDeviceMode();
}

int WindowsPlatform()
{
    return Platform();
}
void SetWindowsPlatform(int platform)
{
    Platform() = platform;
}

//----- TQelPrinterInfo

TQelPrinterInfo::TQelPrinterInfo()
{
    TakeFromCache();
}

void TQelPrinterInfo::TakeFromCache()
{
    TInfoCache &cache = Cache();
    // Returns with the fields untouched in two cases: when called from inside a fill that is
    // already running, or when there is no printer.
    if (cache.Filling || PrinterCount() == 0)
        return;
    cache.Filling = true;
    try {
        TPrinter &printer = Printer();
        if (cache.Generation != printer.Generation()) {
            cache.Entries.clear();
            cache.Generation = printer.Generation();
        }
        AnsiString name = printer.PrinterName();
        // Names are compared exactly, case included, unlike the paper lookups that use SameText.
        auto it = std::find_if(cache.Entries.begin(), cache.Entries.end(),
                               [&name](const auto &e) { return e->FPrinterName == name; });
        if (it != cache.Entries.end()) {
            Assign(**it);
        } else {
            // This constructor sees Filling already set, so the entry starts out empty.
            auto entry = std::make_unique<TQelPrinterInfo>();
            entry->Query();
            ReadSettingsFromPrinter(entry->FSettings, *entry);
            Assign(*entry);
            if (!entry->FPrinterName.empty()) // a printer that could not be asked is asked again
                cache.Entries.push_back(std::move(entry));
        }
    } catch (...) {
        // Clears the flag before rethrowing so that later calls are not blocked for good.
        cache.Filling = false;
        throw;
    }
    cache.Filling = false;
}

void TQelPrinterInfo::Assign(const TQelPrinterInfo &other)
{
    // The self-assignment guard. Only the capabilities, the name and the settings are copied, so
    // each object keeps its own device, driver, port, device mode and handle.
    if (&other == this)
        return;
    FBins = other.FBins;
    FMaxCopies = other.FMaxCopies;
    FDuplex = other.FDuplex;
    FResolutions = other.FResolutions;
    FPapers = other.FPapers;
    FPrinterName = other.FPrinterName;
    FTrueType = other.FTrueType;
    FSettings.Assign(other.FSettings);
}

void TQelPrinterInfo::Query()
{
    // Without an open device mode nothing is queried and every field keeps its value.
    if (!LockDevMode(false))
        return;
    try {
        TPrinter &printer = Printer();
        const TPrinterCapabilities &caps = printer.Capabilities();
        FMaxCopies = caps.MaxCopies;
        FBins.clear();
        for (const TPrinterBin &b : caps.Bins)
            FBins.push_back({b.Name, static_cast<uint16_t>(b.Code)});
        FDuplex = caps.Duplex;
        FResolutions.clear();
        for (const TPrinterResolution &r : caps.Resolutions)
            FResolutions.push_back({r.X, r.Y});
        FPapers.clear();
        for (const TPrinterPaper &p : caps.Papers)
            FPapers.push_back({p.Name, static_cast<uint16_t>(p.Code), HmmToTenths(p.Width),
                               HmmToTenths(p.Length)});
        // The name is set last. An EPrinter thrown earlier therefore leaves a fresh entry
        // nameless, which keeps it out of the cache so that it is asked again.
        FPrinterName = printer.PrinterName();
    } catch (const EPrinter &) {
        // A printer that does not answer offers nothing; its copies count as 0.
        FMaxCopies = 0;
    }
    UnlockDevMode();
}

void TQelPrinterInfo::OpenDevice(bool refresh)
{
    if (refresh)
        RefreshPrinter();
    TPrinter &printer = Printer();
    TPrinterDestination dest = printer.Destination();
    FDevice = dest.Name;
    FDriver = dest.MakeAndModel;
    FPort = dest.DeviceUri;
    // Keeps pointers to the printer's own device mode and handle. UnlockDevMode only clears these
    // pointers.
    FDevMode = &printer.DeviceMode();
    FDC = &printer.Handle();
}

bool TQelPrinterInfo::LockDevMode(bool refresh)
{
    // Opens the device only when it is not already locked and a printer exists. An EPrinter while
    // opening clears the pointers, so the caller sees false instead of an exception.
    if (!Locked() && PrinterCount() > 0) {
        try {
            OpenDevice(refresh);
        } catch (const EPrinter &) {
            UnlockDevMode();
        }
    }
    return Locked();
}

void TQelPrinterInfo::UnlockDevMode()
{
    FDevMode = nullptr;
    FDC = nullptr;
}

//----- lookups

const TQelPaper *TQelPrinterInfo::FindPaperByCode(int code) const
{
    auto it = std::find_if(FPapers.begin(), FPapers.end(),
                           [code](const TQelPaper &p) { return p.Code == code; });
    // Returns the first paper with that code. The pointer points into FPapers, which Query and
    // Assign replace.
    return it == FPapers.end() ? nullptr : &*it;
}

const TQelPaper *TQelPrinterInfo::FindPaperByName(const AnsiString &name) const
{
    auto it = std::find_if(FPapers.begin(), FPapers.end(),
                           [&name](const TQelPaper &p) { return SameText(p.Name, name); });
    return it == FPapers.end() ? nullptr : &*it;
}

const TQelPaper *TQelPrinterInfo::FindPaperByWords(const AnsiString &words) const
{
    return FindByWords(FPapers, words);
}

const TQelBinInfo *TQelPrinterInfo::FindBinByCode(int code) const
{
    auto it = std::find_if(FBins.begin(), FBins.end(),
                           [code](const TQelBinInfo &b) { return b.Code == code; });
    return it == FBins.end() ? nullptr : &*it;
}

const TQelBinInfo *TQelPrinterInfo::FindBinByWords(const AnsiString &words) const
{
    return FindByWords(FBins, words);
}

const TQelBinInfo *TQelPrinterInfo::FindBin(int code) const
{
    // Tries the exact code first, then the words of the standard bin name. For example, code 4
    // falls back to the first bin whose name contains "manual". A code without a standard name
    // gives no words and so null.
    if (const TQelBinInfo *bin = FindBinByCode(code))
        return bin;
    return FindBinByWords(BinName(code));
}

//----- standard names

AnsiString TQelPrinterInfo::PaperName(int code)
{
    // Only codes 1 to 26 and 256 have names here. Any other code gives an empty string.
    static const std::array<std::pair<int, const char *>, 27> names{{
        {1, "Letter"},    {2, "LETTER SMALL"}, {3, "TABLOID"}, {4, "LEDGER"},   {5, "Legal"},
        {6, "STATEMENT"}, {7, "Executive"},    {8, "A3"},      {9, "A4"},       {10, "A4 SMALL"},
        {11, "A5"},       {12, "B4"},          {13, "B5"},     {14, "FOLIO"},   {15, "QUARTO"},
        {16, "10 14"},    {17, "11 17"},       {18, "NOTE"},   {19, "ENV 9"},   {20, "ENV 10"},
        {21, "ENV 11"},   {22, "ENV 12"},      {23, "ENV 14"}, {24, "C SHEET"}, {25, "D SHEET"},
        {26, "E SHEET"},  {256, "Custom"},
    }};
    for (const auto &[c, name] : names)
        if (c == code)
            return name;
    return {};
}

AnsiString TQelPrinterInfo::BinName(int code)
{
    // Codes 12 and 13 are absent, so they get an empty name and FindBin can match them only by
    // code.
    static const std::array<std::pair<int, const char *>, 13> names{{
        {1, "Upper"},
        {2, "Lower"},
        {3, "Middle"},
        {4, "Manual"},
        {5, "Envelope"},
        {6, "Envelope Manual"},
        {7, "Auto"},
        {8, "Tractor"},
        {9, "Small Format"},
        {10, "Large Format"},
        {11, "Large Capacity"},
        {14, "Cassette"},
        {15, "Form Source"},
    }};
    for (const auto &[c, name] : names)
        if (c == code)
            return name;
    return {};
}

} // namespace qel
