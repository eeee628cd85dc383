// Reading the printer settings from the current printer's device mode and writing them into it,
// matching papers and bins against the printer's own lists.
#include "report/format/QelPrinterSettingsIO.h"

#include "platform/printing/Printer.h"
#include "report/format/QelPrinterInfo.h"

#include <optional>

namespace qel
{

namespace
{

// Clears the device mode's lock when it leaves scope.
struct TDevModeLock {
    TQelPrinterInfo &Info;
    // The lock's result is not kept; each user asks Info.Locked() afterwards, and the destructor
    // unlocks on every path, early returns included.
    TDevModeLock(TQelPrinterInfo &info, bool refresh) : Info(info) { Info.LockDevMode(refresh); }
    ~TDevModeLock() { Info.UnlockDevMode(); }
    TDevModeLock(const TDevModeLock &) = delete;
    TDevModeLock &operator=(const TDevModeLock &) = delete;
};

// The device-mode field of each settings value, stOrientation .. stCollate.
constexpr uint32_t ValueFields[QelSettingValueCount] = {
    DM_ORIENTATION, DM_PAPERSIZE,     DM_PAPERLENGTH,  DM_PAPERWIDTH, DM_SCALE,
    DM_COPIES,      DM_DEFAULTSOURCE, DM_PRINTQUALITY, DM_COLOR,      DM_DUPLEX,
    DM_YRESOLUTION, DM_TTOPTION,      DM_COLLATE};

} // namespace

void ReadSettingsFromPrinter(TQelPrinterSettings &settings, TQelPrinterInfo &info)
{
    TDevModeLock lock(info, false);
    if (!info.Locked())
        return;
    const TDeviceMode &dm = *info.DevMode();
    const TQelPaper *paper = nullptr;
    for (int i = 0; i < QelSettingValueCount; ++i) {
        // Length and width follow from the paper below, not from the fields as they stand.
        if (i == stPaperLength || i == stPaperWidth || !dm.Has(ValueFields[i]))
            continue;
        // Each field the device mode marks as present sets its value and flag; absent fields leave
        // the settings as they were.
        settings.SetValue(i, dm.Field(ValueFields[i]));
        if (i == stPaperSize)
            paper = info.FindPaperByCode(dm.dmPaperSize);
    }
    if (dm.Has(DM_FORMNAME)) {
        settings.SetFormName(dm.dmFormName);
        // The form names the paper; a form the printer's list lacks names none.
        paper = info.FindPaperByName(dm.dmFormName);
    }
    // With no known paper, length and width keep whatever the settings held before.
    if (!paper)
        return;
    // The driver's custom size carries its own dimensions, so they come from the device-mode
    // fields rather than from the list.
    if (paper->Code == DMPAPER_USER) {
        settings.SetCustom(true);
        if (dm.Has(DM_PAPERLENGTH))
            settings.SetValue(stPaperLength, dm.dmPaperLength);
        if (dm.Has(DM_PAPERWIDTH))
            settings.SetValue(stPaperWidth, dm.dmPaperWidth);
    } else if (settings.GetValue(stOrientation) == DMORIENT_PORTRAIT) {
        // The list holds portrait sizes, so the length is the height here and the two swap below:
        // a paper listed 2100 wide and 2970 high gives length 2970 and width 2100 in portrait, and
        // the reverse otherwise.
        settings.SetValue(stPaperLength, paper->Height);
        settings.SetValue(stPaperWidth, paper->Width);
    } else {
        settings.SetValue(stPaperLength, paper->Width);
        settings.SetValue(stPaperWidth, paper->Height);
    }
}

void TQelPrinterSettings::ReadFromPrinter()
{
    TQelPrinterInfo info;
    ReadSettingsFromPrinter(*this, info);
}

void TQelPrinterSettings::WriteToPrinter() const
{
    TQelPrinterInfo info;
    // Refresh makes the device mode start from the printer's own settings before these values go
    // in.
    TDevModeLock lock(info, true);
    if (!info.Locked())
        return;
    TDeviceMode &dm = *info.DevMode();
    const TQelPrinterSettings &own = info.Settings();
    // A value this setup flagged wins, else the printer's own first-read value, else nothing, and
    // the field is left as the device mode has it.
    auto value = [&](int index) -> std::optional<int32_t> {
        if (IsSet(index))
            return GetValue(index);
        if (own.IsSet(index))
            return own.GetValue(index);
        return std::nullopt;
    };

    if (auto v = value(stOrientation); v && (*v == DMORIENT_PORTRAIT || *v == DMORIENT_LANDSCAPE))
        dm.SetField(DM_ORIENTATION, *v);

    // The paper fields are rewritten only when this setup names a form or a paper size.
    if (IsSet(stFormName) || IsSet(stPaperSize)) {
        AnsiString name = IsSet(stFormName) ? FormName() : own.FormName();
        const TQelPaper *paper = nullptr;
        // Lookup order: the set form name exactly, then the paper code, then the words of that
        // code's standard name, then the fallback form name.
        if (IsSet(stFormName) && !FormName().empty())
            paper = info.FindPaperByName(FormName());
        std::optional<int32_t> code = value(stPaperSize);
        if (!paper && code) {
            paper = info.FindPaperByCode(*code);
            if (!paper)
                paper = info.FindPaperByWords(TQelPrinterInfo::PaperName(*code));
        }
        if (!paper && !name.empty())
            paper = info.FindPaperByName(name);
        // Both are cleared first, so a paper the printer does not list leaves neither size nor
        // form in the device mode.
        dm.Clear(DM_PAPERSIZE | DM_FORMNAME);
        if (paper) {
            // Only the NT line takes form names, and only a form this setup set is written.
            if (WindowsPlatform() == 2 && IsSet(stFormName))
                dm.SetFormName(paper->Name);
            dm.SetField(DM_PAPERSIZE, paper->Code);
            if (paper->Code == DMPAPER_USER || Custom()) {
                if (auto length = value(stPaperLength))
                    dm.SetField(DM_PAPERLENGTH, *length);
                if (auto width = value(stPaperWidth))
                    dm.SetField(DM_PAPERWIDTH, *width);
            }
        }
    }

    if (auto v = value(stScale))
        dm.SetField(DM_SCALE, *v);
    if (auto v = value(stCopies))
        dm.SetField(DM_COPIES, *v); // kept within 1 .. 9999
    // The bin code is matched to the printer's own bins; a bin it lacks leaves the source
    // unchanged.
    if (auto v = value(stBin))
        if (const TQelBinInfo *bin = info.FindBin(*v))
            dm.SetField(DM_DEFAULTSOURCE, bin->Code);
    // Only the named quality levels pass; a dots-per-inch value is not written.
    if (auto v = value(stPrintQuality); v && *v >= DMRES_HIGH && *v <= DMRES_DRAFT)
        dm.SetField(DM_PRINTQUALITY, *v);
    if (auto v = value(stColor); v && (*v == DMCOLOR_MONOCHROME || *v == DMCOLOR_COLOR))
        dm.SetField(DM_COLOR, *v);
    if (auto v = value(stDuplex))
        dm.SetField(DM_DUPLEX, *v);
    if (auto v = value(stTrueTypeOption); v && info.TrueTypeCapability() > 0)
        dm.SetField(DM_TTOPTION, *v);
    if (auto v = value(stCollate))
        dm.SetField(DM_COLLATE, *v);
    // While a job prints, the printer's page device context takes the changed settings from
    // its next page on.
}

} // namespace qel
