// Values, flags, comparisons, settings exchange and setup records of TQelPrinterSetup.
#include "report/format/QelPrinterSetup.h"

#include "platform/classes/BinaryIO.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MathUtil.h"
#include "report/format/QelFields.h"

#include <cmath>
#include <limits>
#include <string>

namespace qel
{

int32_t InchesToTenthsMm(double inches)
{
    const double x = inches * QelTenthsMmPerInch;
    // This is checked first because every comparison with NaN is false, so NaN would otherwise
    // reach the cast below.
    if (std::isnan(x))
        return 0;
    // Values at or beyond the int32 limits clamp here, since casting them would be undefined.
    if (x >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (x <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    // Halves go to even: a product of 12.5 gives 12, and 13.5 gives 14.
    return static_cast<int32_t>(RoundHalfEven(x));
}

void TQelPrinterSetup::Assign(const TQelPrinterSetup &other)
{
    // Self-assignment returns early. The unprintable margins are not copied, so each setup keeps
    // those of its own last printer read.
    if (&other == this)
        return;
    FOrientation = other.FOrientation;
    FPaperSize = other.FPaperSize;
    FPaperLength = other.FPaperLength;
    FPaperWidth = other.FPaperWidth;
    FScale = other.FScale;
    FCopies = other.FCopies;
    FBin = other.FBin;
    FPrintQuality = other.FPrintQuality;
    FColor = other.FColor;
    FDuplex = other.FDuplex;
    FYResolution = other.FYResolution;
    FTrueTypeOption = other.FTrueTypeOption;
    FCollate = other.FCollate;
    FFormName = other.FFormName;
    // Flags are copied with the values, so the copy writes the same entries into its records.
    FChanged = other.FChanged;
    FSettings.Assign(other.FSettings);
}

//----- setters: a value and its flag change only when the value differs

template <typename T> void TQelPrinterSetup::Set(T &field, const T &value, int tag)
{
    // Comparing first keeps a write of the current value from flagging it: SetCopies(1) on a new
    // setup flags nothing, since copies is already 1. Doubles compare exactly.
    if (field != value) {
        field = value;
        Mark(tag);
    }
}

void TQelPrinterSetup::SetOrientation(int32_t v)
{
    Set(FOrientation, v, stOrientation);
}
void TQelPrinterSetup::SetPaperSize(int32_t v)
{
    Set(FPaperSize, v, stPaperSize);
}
void TQelPrinterSetup::SetPaperLength(double v)
{
    Set(FPaperLength, v, stPaperLength);
}
void TQelPrinterSetup::SetPaperWidth(double v)
{
    Set(FPaperWidth, v, stPaperWidth);
}
void TQelPrinterSetup::SetScale(int32_t v)
{
    Set(FScale, v, stScale);
}
void TQelPrinterSetup::SetCopies(int32_t v)
{
    Set(FCopies, v, stCopies);
}
void TQelPrinterSetup::SetBin(int32_t v)
{
    Set(FBin, v, stBin);
}
void TQelPrinterSetup::SetPrintQuality(int32_t v)
{
    Set(FPrintQuality, v, stPrintQuality);
}
void TQelPrinterSetup::SetColor(int32_t v)
{
    Set(FColor, v, stColor);
}
void TQelPrinterSetup::SetDuplex(int32_t v)
{
    Set(FDuplex, v, stDuplex);
}
void TQelPrinterSetup::SetYResolution(int32_t v)
{
    Set(FYResolution, v, stYResolution);
}
void TQelPrinterSetup::SetTrueTypeOption(int32_t v)
{
    Set(FTrueTypeOption, v, stTrueTypeOption);
}
void TQelPrinterSetup::SetCollate(uint8_t v)
{
    Set(FCollate, v, stCollate);
}
void TQelPrinterSetup::SetFormName(const AnsiString &v)
{
    Set(FFormName, v, stFormName);
}

// The margins carry no flag and take no part in records or comparisons.
void TQelPrinterSetup::SetUnprintableMargins(double left, double top, double right, double bottom)
{
    FUnprintableLeft = left;
    FUnprintableTop = top;
    FUnprintableRight = right;
    FUnprintableBottom = bottom;
}

bool TQelPrinterSetup::Changed(int tag) const
{
    if (tag < 0 || tag >= QelSetupValueCount)
        throw EListError("Setup value index out of bounds (" + std::to_string(tag) + ")");
    return FChanged[static_cast<size_t>(tag)];
}

//----- comparisons

bool TQelPrinterSetup::IsSamePage(const TQelPrinterSetup &o) const
{
    // Scale, print quality, colour, Y resolution and TrueType option are left out; IsEqual adds
    // them.
    return FOrientation == o.FOrientation && FPaperSize == o.FPaperSize &&
           FPaperLength == o.FPaperLength && FPaperWidth == o.FPaperWidth && FCopies == o.FCopies &&
           FBin == o.FBin && FDuplex == o.FDuplex && FCollate == o.FCollate &&
           FFormName == o.FFormName;
}

bool TQelPrinterSetup::IsEqual(const TQelPrinterSetup &o) const
{
    return IsSamePage(o) && FScale == o.FScale && FPrintQuality == o.FPrintQuality &&
           FColor == o.FColor && FYResolution == o.FYResolution &&
           FTrueTypeOption == o.FTrueTypeOption;
}

//----- fixed record

void TQelPrinterSetup::ReadFixed(const uint8_t *p)
{
    // Layout: 16-bit values sit at even offsets, the two lengths are f64 inches at 4 and 12, and
    // collate is the byte at 36. Print quality alone is read signed, so its negative levels
    // survive.
    FOrientation = GetU16(p + 0);
    FPaperSize = GetU16(p + 2);
    FPaperLength = GetF64(p + 4);
    FPaperWidth = GetF64(p + 12);
    FScale = GetU16(p + 20);
    FCopies = GetU16(p + 22);
    FBin = GetU16(p + 24);
    FPrintQuality = GetI16(p + 26);
    FColor = GetU16(p + 28);
    FDuplex = GetU16(p + 30);
    FYResolution = GetU16(p + 32);
    FTrueTypeOption = GetU16(p + 34);
    FCollate = p[36];
    // Every flag is set, the form name's too, while the form name itself is left as it was.
    FChanged.fill(true);
}

void TQelPrinterSetup::WriteFixed(uint8_t *p) const
{
    // Low16 keeps only the low 16 bits, so a value beyond that range does not round-trip through
    // ReadFixed.
    PutI16(p + 0, Low16(FOrientation));
    PutI16(p + 2, Low16(FPaperSize));
    PutF64(p + 4, FPaperLength);
    PutF64(p + 12, FPaperWidth);
    PutI16(p + 20, Low16(FScale));
    PutI16(p + 22, Low16(FCopies));
    PutI16(p + 24, Low16(FBin));
    PutI16(p + 26, Low16(FPrintQuality));
    PutI16(p + 28, Low16(FColor));
    PutI16(p + 30, Low16(FDuplex));
    PutI16(p + 32, Low16(FYResolution));
    PutI16(p + 34, Low16(FTrueTypeOption));
    p[36] = FCollate;
}

//----- tagged record

namespace
{

// Collects the entries in memory so that the length is known before anything is written.
class TEntryWriter
{
public:
    // Each entry is an i16 tag followed by its value; this one stores the value's low 16 bits.
    void I16(int16_t tag, int32_t v)
    {
        Tag(tag);
        Put16(Low16(v));
    }
    void I32(int16_t tag, int32_t v)
    {
        Tag(tag);
        uint8_t b[4];
        PutI32(b, v);
        FBytes.append(reinterpret_cast<const char *>(b), 4);
    }
    void U8(int16_t tag, uint8_t v)
    {
        Tag(tag);
        FBytes.push_back(static_cast<char>(v));
    }
    void Str(int16_t tag, ByteView s)
    {
        Tag(tag);
        // The length goes out as i16 before the bytes; WriteRecord keeps it at 255 or less.
        Put16(static_cast<int16_t>(s.size()));
        FBytes.append(s);
    }
    const AnsiString &Bytes() const { return FBytes; }

private:
    void Tag(int16_t tag) { Put16(tag); }
    void Put16(int16_t v)
    {
        uint8_t b[2];
        PutI16(b, v);
        FBytes.append(reinterpret_cast<const char *>(b), 2);
    }
    AnsiString FBytes;
};

} // namespace

void TQelPrinterSetup::WriteRecord(TStream &s) const
{
    // Orientation, paper size, bin and duplex go into every record whether flagged or not; the
    // rest go in only when changed.
    auto wanted = [this](int tag) {
        return tag == stOrientation || tag == stPaperSize || tag == stBin || tag == stDuplex ||
               FChanged[static_cast<size_t>(tag)];
    };
    TEntryWriter w;
    if (wanted(stOrientation))
        w.I16(stOrientation, FOrientation);
    if (wanted(stPaperSize))
        w.I16(stPaperSize, FPaperSize);
    // Records hold lengths in tenths of a millimetre, so inches are converted with clamping and
    // half-even rounding.
    if (wanted(stPaperLength))
        w.I32(stPaperLength, InchesToTenthsMm(FPaperLength));
    if (wanted(stPaperWidth))
        w.I32(stPaperWidth, InchesToTenthsMm(FPaperWidth));
    if (wanted(stScale))
        w.I16(stScale, FScale);
    if (wanted(stCopies))
        w.I16(stCopies, FCopies);
    if (wanted(stBin))
        w.I16(stBin, FBin);
    if (wanted(stPrintQuality))
        w.I16(stPrintQuality, FPrintQuality);
    if (wanted(stColor))
        w.I16(stColor, FColor);
    if (wanted(stDuplex))
        w.I16(stDuplex, FDuplex);
    if (wanted(stYResolution))
        w.I16(stYResolution, FYResolution);
    if (wanted(stTrueTypeOption))
        w.I16(stTrueTypeOption, FTrueTypeOption);
    if (wanted(stCollate))
        w.U8(stCollate, FCollate);
    if (wanted(stFormName)) { // a longer name is cut to 255 bytes, never in half a character
        ByteView name = FFormName;
        if (name.size() > QelFormNameMax)
            name = name.substr(0, CharBoundary(name, QelFormNameMax));
        w.Str(stFormName, name);
    }

    // The length counts the entry bytes only, which is why they were gathered first.
    WriteI16(s, rcPageSetup);
    WriteI32(s, static_cast<int32_t>(w.Bytes().size()));
    s.WriteBuffer(w.Bytes().data(), static_cast<int64_t>(w.Bytes().size()));
}

namespace
{

[[noreturn]] void EntryPastEnd(int tag)
{
    throw EReadError("Report file corrupt: setup record entry " + std::to_string(tag) +
                     " runs past the record");
}

} // namespace

bool TQelPrinterSetup::ReadRecord(TStream &s)
{
    const int32_t length = ReadI32(s);
    if (length <= 0)
        return false;
    CheckQelLength(s, length, "setup record length");
    // Every entry read is bounded by this end through need, so a short entry throws instead of
    // reading into whatever follows the record.
    const int64_t end = s.Position() + length;
    // need(n, tag) throws when fewer than n bytes remain, for example one byte left before end
    // when a tag is due; tag -1 marks the tag itself.
    auto need = [&](int64_t n, int tag) {
        if (end - s.Position() < n)
            EntryPastEnd(tag);
    };

    while (s.Position() < end) {
        need(2, -1);
        const int16_t tag = ReadI16(s);
        if (tag < 0 || tag >= QelSetupValueCount)
            break; // unknown tag: the rest of the record is skipped below
        switch (tag) {
        case stPaperLength:
        case stPaperWidth: {
            need(4, tag);
            // Lengths go through the setters, so a value equal to the one held is not flagged.
            const double inches = TenthsMmToInches(ReadI32(s));
            if (tag == stPaperLength)
                SetPaperLength(inches);
            else
                SetPaperWidth(inches);
            break;
        }
        case stCollate:
            need(1, tag);
            // Collate and the form name are stored directly and flagged even when unchanged,
            // unlike the values set through setters.
            FCollate = ReadU8(s);
            Mark(stCollate);
            break;
        case stFormName: {
            need(2, tag);
            const int16_t n = ReadI16(s);
            // Lengths outside 0 .. QelFormNameMax are rejected before any byte of the name is
            // read.
            if (n < 0 || n > QelFormNameMax)
                throw EReadError("Report file corrupt: form name length " + std::to_string(n) +
                                 " in a setup record");
            need(n, tag);
            FFormName = ReadBytes(s, n);
            Mark(stFormName);
            break;
        }
        default: {
            need(2, tag);
            // The i16 widens with its sign, so 0xFFFF arrives as -1, as the negative print quality
            // levels need.
            const int32_t v = ReadI16(s);
            switch (tag) {
            case stOrientation:
                SetOrientation(v);
                break;
            case stPaperSize:
                SetPaperSize(v);
                break;
            case stScale:
                SetScale(v);
                break;
            case stCopies:
                SetCopies(v);
                break;
            case stBin:
                SetBin(v);
                break;
            case stPrintQuality:
                SetPrintQuality(v);
                break;
            case stColor:
                SetColor(v);
                break;
            case stDuplex:
                SetDuplex(v);
                break;
            case stYResolution:
                SetYResolution(v);
                break;
            case stTrueTypeOption:
                SetTrueTypeOption(v);
                break;
            }
        }
        }
    }
    // Moves to the record's end, which skips the entries after an unknown tag; after the last
    // known entry the position is already there.
    s.SetPosition(end);
    return true;
}

//----- settings exchange

void TQelPrinterSetup::FromSettings()
{
    const TQelPrinterSettings &st = FSettings;
    // Every value is read whether or not the settings flag it, so an unflagged one comes in as
    // whatever the settings hold, 0 for one never set.
    FOrientation = st.GetValue(stOrientation);
    FPaperSize = st.GetValue(stPaperSize);
    FPaperLength = TenthsMmToInches(st.GetValue(stPaperLength));
    FPaperWidth = TenthsMmToInches(st.GetValue(stPaperWidth));
    // A missing or non-positive dimension resets both to 11 by 8.5 inches, the defaults, so a page
    // never has a zero side.
    if (FPaperLength <= 0 || FPaperWidth <= 0) {
        FPaperLength = 11.0;
        FPaperWidth = 8.5;
    }
    FScale = st.GetValue(stScale);
    FCopies = st.GetValue(stCopies);
    FBin = st.GetValue(stBin);
    FPrintQuality = st.GetValue(stPrintQuality);
    FColor = st.GetValue(stColor);
    FDuplex = st.GetValue(stDuplex);
    FYResolution = st.GetValue(stYResolution);
    FTrueTypeOption = st.GetValue(stTrueTypeOption);
    FFormName = st.FormName();
}

void TQelPrinterSetup::ToSettings()
{
    // Ordered by tag from stOrientation to stTrueTypeOption, so values[tag] below is that tag's
    // value; collate has no entry.
    const int32_t values[] = {FOrientation,
                              FPaperSize,
                              InchesToTenthsMm(FPaperLength),
                              InchesToTenthsMm(FPaperWidth),
                              FScale,
                              FCopies,
                              FBin,
                              FPrintQuality,
                              FColor,
                              FDuplex,
                              FYResolution,
                              FTrueTypeOption};
    // A form name read from the printer named the paper read with it; once the setup sets
    // another paper (a page's record carries the code, not the form) it names that no more.
    if (FChanged[stPaperSize] && !FChanged[stFormName] && FSettings.IsSet(stFormName) &&
        (!FSettings.IsSet(stPaperSize) || FSettings.GetValue(stPaperSize) != FPaperSize))
        FSettings.ClearFormName();
    // Only flagged values are copied; the others keep their earlier value and flag in the
    // settings.
    for (int tag = stOrientation; tag <= stTrueTypeOption; ++tag)
        if (FChanged[static_cast<size_t>(tag)])
            FSettings.SetValue(tag, values[tag]);
    if (FChanged[stFormName])
        FSettings.SetFormName(FFormName);
}

} // namespace qel
