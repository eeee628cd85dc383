/*
 * Maps a report's page setup to and from a printer setup, and gives both settings classes their
 * stored form. The enum name tables give each enum value its stream name. The paper table and bin
 * list turn paper sizes and sources into device codes, and the VynDevMode functions translate the
 * other values both ways, each unknown code falling back to a fixed value. TVynPageSetup keeps
 * sizes and margins in its own units and converts the printer's inch values in and out.
 * WriteToSetup pushes its values, skipping those set to use-current, into its owned
 * TQelPrinterSetup, and ReadFromSetup takes them back; ApplyToPrinter and ReadFromPrinter add the
 * step between that setup and the printer.
 */
#include "report/engine/VynPageSetup.h"

#include "platform/classes/Filer.h"

#include <algorithm>
#include <utility>

namespace qel
{

// Each name list runs in the ordinal order of its enum, since a value is streamed by the name at
// its ordinal. A new enum value needs its name at the same place in the list.
const TEnumInfo VynPaperOrientationInfo{"TVynPaperOrientation", {"poPortrait", "poLandscape", "poUseCurrent"}};
const TEnumInfo VynPaperSizeInfo{
    "TVynPaperSize",
    {"zqLetter", "zqExecutive", "zqLegal", "zqA4", "zqCustom", "zqLetterSmall", "zqTabloid", "zqLedger",
     "zqStatement", "zqA3", "zqA4Small", "zqA5", "zqB4", "zqB5", "zqFolio", "zqQuarto", "zq10x14", "zq11x17",
     "zqNote", "zqEnv_9", "zqEnv_10", "zqEnv_11", "zqEnv_12", "zqEnv_14", "zqCSheet", "zqDSheet", "zqESheet",
     "zqUseCurrent"}};
const TEnumInfo VynPaperSourceInfo{"TVynPaperSource",
                                   {"zqUpper", "zqLower", "zqAuto", "zqManual", "zqEnvelope", "zqEnvelopeManual",
                                    "zqCassette", "zqMiddle", "zqSmallFmt", "zqLargeCapacity", "zqTractor",
                                    "zqLargeFmt", "ppsUseCurrent"}};
const TEnumInfo VynPaperDuplexInfo{"TVynPaperDuplex", {"pdSimplex", "pdDuplexLongEdge", "pdDuplexShortEdge", "pdUseCurrent"}};
const TEnumInfo VynPrintQualityInfo{"TVynPrintQuality", {"pqHigh", "pqMedium", "pqLow", "pqDraft", "pqCustom", "pqUseCurrent"}};
const TEnumInfo VynTrueTypeOptionInfo{"TVynTrueTypeOption",
                                      {"ttBitmap", "ttDownLoad", "ttSubDev", "ttDownLoadOutline", "ttUseCurrent"}};
const TEnumInfo VynDestinationInfo{"TVynDestination", {"destPrinter", "destScreen", "destFile"}};
const TEnumInfo VynModalPreviewInfo{"TVynModalPreview", {"mpModal", "mpNonModal", "mpDefault"}};
const TEnumInfo VynPreviewOwnerInfo{"TVynPreviewOwner", {"poFormOwned", "poAppOwned", "poDefault"}};
const TEnumInfo VynFormStyleInfo{"TVynFormStyle", {"pfsNormal", "pfsMDIChild", "pfsStayOnTop", "pfsDefault"}};
const TEnumInfo WindowStateInfo{"TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}};
// Ten names for TVynZoom's ordinals 0 to 9, so the preview settings' default of 2 streams as
// az100.
const TEnumInfo QelZoomInfo{"TQelZoom", {"az200", "az150", "az100", "az75", "az50", "az25", "az10", "azWidth",
                                         "azHeight", "azPage"}};

namespace
{

// One row per paper size: the device code, then the sheet's width and height, in millimetres when
// Millimetres is set and in inches otherwise.
struct TPaper {
    int Code;
    double Width, Height;
    bool Millimetres;
};

// By TVynPaperSize ordinal; custom and use-current have no size (width 0).
const TPaper Papers[] = {
    {1, 8.5, 11, false},     {7, 7.25, 10.5, false},   {5, 8.5, 14, false},      {9, 210, 297, true},
    {256, 0, 0, false},      {2, 8.5, 11, false},      {3, 11, 17, false},       {4, 17, 11, false},
    {6, 5.5, 8.5, false},    {8, 297, 420, true},      {10, 210, 297, true},     {11, 148, 210, true},
    {12, 250, 354, true},    {13, 182, 257, true},     {14, 8.5, 13, false},     {15, 215, 275, true},
    {16, 10, 14, false},     {17, 11, 17, false},      {18, 8.5, 11, false},     {19, 3.875, 8.875, false},
    {20, 4.125, 9.5, false}, {21, 4.5, 10.375, false}, {22, 4.75, 11, false},    {23, 5, 11.5, false},
    {24, 17, 22, false},     {25, 22, 34, false},      {26, 34, 44, false},      {1, 0, 0, false},
};
// Keeps the table at one row per TVynPaperSize value, so indexing by a size in range never runs
// past its end.
static_assert(std::size(Papers) == zqUseCurrent + 1);

// Upper bound for copies, used both when copies are set and when they are read from the printer.
constexpr int MaxCopies = 9999;

// Device bin codes by TVynPaperSource ordinal, the last entry for ppsUseCurrent. Code 7 appears
// for both zqAuto and ppsUseCurrent, so Bin(ppsUseCurrent) gives 7 and BinOf(7) answers zqAuto.
const int BinCodes[] = {1, 2, 7, 4, 5, 6, 14, 3, 9, 11, 8, 10, 7};

// x in `from` answered in `to`, by the conversion of the unit x is in: millimetres and
// centimetres convert by ten, never through inches.
double Convert(const TVynUnitMaster &units, TVynUnits from, TVynUnits to, double x)
{
    switch (from) {
    case unitMiliMeters: return units.FromMillimetres(to, x);
    case unitCentiMeters: return units.FromCentimetres(to, x);
    // Inches and any unit other than millimetres or centimetres are converted as inches.
    default: return units.FromInches(to, x);
    }
}

} // namespace

namespace VynDevMode
{
int Orientation(TVynPaperOrientation v)
{
    // Any value but landscape, poUseCurrent included, gives the portrait code 1, and OrientationOf
    // likewise reads any code but 2 as portrait.
    return v == poLandscape ? 2 : 1;
}
TVynPaperOrientation OrientationOf(int code)
{
    return code == 2 ? poLandscape : poPortrait;
}
int PaperSize(TVynPaperSize v)
{
    // An out-of-range value reads the use-current row, whose code 1 is the same as zqLetter's.
    return Papers[v <= zqUseCurrent ? v : zqUseCurrent].Code;
}
TVynPaperSize PaperSizeOf(int code)
{
    // Searches only the real sizes, stopping before zqUseCurrent, and returns the first match, so
    // code 1 answers zqLetter rather than zqUseCurrent. An unknown code answers zqUseCurrent.
    for (int i = 0; i < zqUseCurrent; ++i)
        if (Papers[i].Code == code)
            return static_cast<TVynPaperSize>(i);
    return zqUseCurrent;
}
int Bin(TVynPaperSource v)
{
    return BinCodes[v <= ppsUseCurrent ? v : ppsUseCurrent];
}
TVynPaperSource BinOf(int code)
{
    // The first match wins and the use-current entry is never searched; an unknown code gives
    // ppsUseCurrent.
    for (int i = 0; i < ppsUseCurrent; ++i)
        if (BinCodes[i] == code)
            return static_cast<TVynPaperSource>(i);
    return ppsUseCurrent;
}
int Duplex(TVynPaperDuplex v)
{
    // Simplex and use-current both give 1, and DuplexOf reads any code but 2 or 3 as simplex.
    return v == pdDuplexLongEdge ? 2 : v == pdDuplexShortEdge ? 3 : 1;
}
TVynPaperDuplex DuplexOf(int code)
{
    return code == 2 ? pdDuplexLongEdge : code == 3 ? pdDuplexShortEdge : pdSimplex;
}
int Quality(TVynPrintQuality v)
{
    // pqHigh and pqUseCurrent share -4. QualityOf reads -4 back as pqHigh and any code outside -4
    // to -1 as pqCustom, so a positive printer code comes back as pqCustom.
    switch (v) {
    case pqMedium: return -3;
    case pqLow: return -2;
    case pqDraft: return -1;
    case pqCustom: return 0;
    default: return -4;
    }
}
TVynPrintQuality QualityOf(int code)
{
    switch (code) {
    case -4: return pqHigh;
    case -3: return pqMedium;
    case -2: return pqLow;
    case -1: return pqDraft;
    default: return pqCustom;
    }
}
int Color(bool v)
{
    return v ? 2 : 1;
}
bool ColorOf(int code)
{
    // Any code but 2 reads back as no colour.
    return code == 2;
}
int TrueType(TVynTrueTypeOption v)
{
    // ttDownLoad and ttUseCurrent both give 2, and TrueTypeOf answers ttDownLoad both for 2 and
    // for any code it does not know.
    switch (v) {
    case ttBitmap: return 1;
    case ttSubDev: return 3;
    case ttDownLoadOutline: return 4;
    default: return 2;
    }
}
TVynTrueTypeOption TrueTypeOf(int code)
{
    switch (code) {
    case 1: return ttBitmap;
    case 3: return ttSubDev;
    case 4: return ttDownLoadOutline;
    default: return ttDownLoad;
    }
}
} // namespace VynDevMode

//----- preview settings

const TClassInfo &TVynPreviewSettings::StaticClassInfo()
{
    using T = TVynPreviewSettings;
    // Each default given here equals the field's initial value in the class, and Zoom's default of
    // 2 is az100 in QelZoomInfo.
    static const TClassInfo info = TClassBuilder<T>("TVynPreviewSettings", &TPersistent::StaticClassInfo())
                                       .Enum("ModalPreview", &T::ModalPreview, &T::ModalPreview, VynModalPreviewInfo, mpDefault)
                                       .Enum("PreviewOwner", &T::PreviewOwner, &T::PreviewOwner, VynPreviewOwnerInfo, poDefault)
                                       .Enum("FormStyle", &T::FormStyle, &T::FormStyle, VynFormStyleInfo, pfsDefault)
                                       .Enum("WindowState", &T::WindowState, &T::WindowState, WindowStateInfo, wsMaximized)
                                       .Enum("Zoom", &T::Zoom, &T::Zoom, QelZoomInfo, 2)
                                       .Build();
    return info;
}

void TVynPreviewSettings::Assign(const TPersistent &source)
{
    // Any source that is not a preview settings object goes to the base Assign.
    auto *p = dynamic_cast<const TVynPreviewSettings *>(&source);
    if (!p) {
        TPersistent::Assign(source);
        return;
    }
    ModalPreview = p->ModalPreview;
    PreviewOwner = p->PreviewOwner;
    FormStyle = p->FormStyle;
    WindowState = p->WindowState;
}

//----- page setup

const TClassInfo &TVynPageSetup::StaticClassInfo()
{
    using T = TVynPageSetup;
    // The enum, Copies, Height, Width, Color and Units properties are given setters, so reading a
    // stored page setup goes through SetSize, SetOrientation, SetUnits and the clamp in SetCopies,
    // while the rest set their fields directly. The margins are not listed here; DefineProperties
    // streams them.
    static const TClassInfo info =
        TClassBuilder<T>("TVynPageSetup", &TPersistent::StaticClassInfo())
            .Enum("Orientation", &T::Orientation, &T::SetOrientation, VynPaperOrientationInfo, poUseCurrent)
            .Enum("Size", &T::Size, &T::SetSize, VynPaperSizeInfo, zqUseCurrent)
            .Enum("Source", &T::Source, &T::SetSource, VynPaperSourceInfo, ppsUseCurrent)
            .Enum("Duplex", &T::Duplex, &T::SetDuplex, VynPaperDuplexInfo, pdUseCurrent)
            .Integer("Copies", &T::Copies, &T::SetCopies, 1)
            .Float("Height", &T::Height, &T::SetHeight)
            .Float("Width", &T::Width, &T::SetWidth)
            .Enum("PrintQuality", &T::PrintQuality, &T::SetPrintQuality, VynPrintQualityInfo, pqUseCurrent)
            .Enum("TrueTypeOption", &T::TrueTypeOption, &T::SetTrueTypeOption, VynTrueTypeOptionInfo, ttUseCurrent)
            .Boolean("Color", &T::Color, &T::SetColor, true)
            .Enum("Units", &T::Units, &T::SetUnits, VynUnitsInfo, unitInches)
            .Integer("RangeStart", &T::RangeStart, &T::RangeStart, 0)
            .Integer("RangeEnd", &T::RangeEnd, &T::RangeEnd, 0)
            .Enum("Destination", &T::Destination, &T::Destination, VynDestinationInfo, destScreen)
            .Boolean("AdjustMargin", &T::AdjustMargin, &T::AdjustMargin, true)
            .Nested("PreviewSettings", [](T &o) { return &o.PreviewSettings(); })
            .Boolean("TextDriverCompatibility", &T::TextDriverCompatibility, &T::TextDriverCompatibility, false)
            .Boolean("DirectPrinter", &T::DirectPrinter, &T::DirectPrinter, false)
            .Boolean("CollatedCopies", &T::CollatedCopies, &T::CollatedCopies, true)
            .String("FormName", &T::FormName, &T::FormName)
            .Build();
    return info;
}

// The owned printer setup starts from the current printer's settings, but this object's sizes and
// margins keep their class defaults until ReadFromSetup runs.
TVynPageSetup::TVynPageSetup() : FPrinterSetup(std::make_unique<TQelPrinterSetup>())
{
    FPrinterSetup->ReadFromPrinter();
}

TVynPageSetup::~TVynPageSetup() = default;

void TVynPageSetup::SetSize(TVynPaperSize v)
{
    // Setting the size it already has changes nothing, so width and height edited after choosing a
    // size survive setting that size again.
    if (v == FSize)
        return;
    FSize = v;
    // Custom and use-current rows have width 0, so those sizes keep the current width and height.
    // For zqA4 with FUnits in inches, 210 by 297 is converted from millimetres into inches; under
    // poLandscape the two are then swapped, so the width becomes the longer side.
    const TPaper &p = Papers[v <= zqUseCurrent ? v : zqUseCurrent];
    if (p.Width > 0) {
        TVynUnits from = p.Millimetres ? unitMiliMeters : unitInches;
        FWidth = Convert(FUnitMaster, from, FUnits, p.Width);
        FHeight = Convert(FUnitMaster, from, FUnits, p.Height);
        if (FOrientation == poLandscape)
            std::swap(FWidth, FHeight);
    }
}

void TVynPageSetup::SetCopies(int v)
{
    // For example, -5 becomes 1, 12000 becomes 9999 and 0 stays 0.
    FCopies = v == 0 ? 0 : std::clamp(v, 1, MaxCopies);
}

void TVynPageSetup::SetOrientation(TVynPaperOrientation v)
{
    if (v == FOrientation)
        return;
    // A custom size keeps its own width and height whatever the orientation. Any other size takes
    // the paper dimensions from the owned printer setup, converted from inches into FUnits.
    if (FSize != zqCustom) {
        FHeight = FromInches(FPrinterSetup->PaperLength());
        FWidth = FromInches(FPrinterSetup->PaperWidth());
        // The printer setup's dimensions follow its own orientation, so they are swapped only when
        // the requested one differs. A portrait printer setup with 8.5 by 11 inch paper set to
        // poLandscape gives width 11 and height 8.5, and poUseCurrent keeps the printer's
        // dimensions as they are.
        if (v != poUseCurrent && VynDevMode::Orientation(v) != (FPrinterSetup->Orientation() == 2 ? 2 : 1))
            std::swap(FHeight, FWidth);
    }
    FOrientation = v;
}

void TVynPageSetup::SetUnits(TVynUnits v)
{
    if (v == FUnits)
        return;
    // Only a setup attached to a page that is not being read converts its lengths. With no Page,
    // or while the page loads, the numbers stay as they are and only their unit changes.
    if (Page && !PageLoading()) {
        auto conv = [&](double &x) { x = Convert(FUnitMaster, FUnits, v, x); };
        // All ten lengths move together, the printer's unprintable margins too, so they stay
        // comparable for the margin checks in ReadFromSetup.
        for (double *x : {&FWidth, &FHeight, &FLeftMargin, &FRightMargin, &FTopMargin, &FBottomMargin,
                          &PrinterLeftMargin, &PrinterTopMargin, &PrinterBottomMargin, &PrinterRightMargin})
            conv(*x);
    }
    FUnits = v;
}

bool TVynPageSetup::HasPrinter() const
{
    // Counts installed printers through TQelPrinterSetup rather than this object's own setup, so
    // the answer is the same for every page setup.
    return TQelPrinterSetup::PrinterCount() > 0;
}

void TVynPageSetup::WriteToSetup()
{
    TQelPrinterSetup &s = *FPrinterSetup;
    bool printer = HasPrinter();
    // With no printer, use-current paper becomes Letter. This changes FSize itself, not only what
    // is written.
    if (!printer && FSize == zqUseCurrent)
        FSize = zqLetter;
    if (FOrientation != poUseCurrent)
        s.SetOrientation(VynDevMode::Orientation(FOrientation));
    // A table size is sent as its code. Its dimensions go along, converted from FUnits into
    // inches, only for zqCustom or when no printer exists.
    if (FSize != zqUseCurrent) {
        s.SetPaperSize(VynDevMode::PaperSize(FSize));
        if (FSize == zqCustom) {
            s.SetPaperLength(ToInches(FHeight));
            s.SetPaperWidth(ToInches(FWidth));
        } else if (!printer) {
            s.SetPaperLength(1.0);
            s.SetPaperWidth(1.0);
            s.SetPaperLength(ToInches(FHeight));
            s.SetPaperWidth(ToInches(FWidth));
        }
    }
    // Copies 0 leaves the printer's own count.
    if (FCopies != 0)
        s.SetCopies(FCopies);
    if (FSource != ppsUseCurrent)
        s.SetBin(VynDevMode::Bin(FSource));
    if (FTrueTypeOption != ttUseCurrent)
        s.SetTrueTypeOption(VynDevMode::TrueType(FTrueTypeOption));
    // Collation and colour are always written, since they have no use-current value; an empty
    // FormName leaves the setup's form name as it is.
    s.SetCollate(CollatedCopies ? 1 : 0);
    if (!FormName.empty())
        s.SetFormName(FormName);
    if (FPrintQuality != pqUseCurrent)
        s.SetPrintQuality(VynDevMode::Quality(FPrintQuality));
    s.SetColor(VynDevMode::Color(FColor));
    if (FDuplex != pdUseCurrent)
        s.SetDuplex(VynDevMode::Duplex(FDuplex));
}

void TVynPageSetup::ReadFromSetup()
{
    const TQelPrinterSetup &s = *FPrinterSetup;
    if (!HasPrinter() && FSize == zqUseCurrent)
        FSize = zqLetter;
    // Only fields already set to a real value take the printer's value; a use-current orientation,
    // size, source, duplex, quality or TrueType option stays use-current.
    if (FOrientation != poUseCurrent)
        FOrientation = VynDevMode::OrientationOf(s.Orientation());
    if (FSize != zqUseCurrent) {
        // A printer code with no table row leaves FSize as it was, and code 1 reads back as
        // zqLetter.
        TVynPaperSize read = VynDevMode::PaperSizeOf(s.PaperSize());
        if (read != zqUseCurrent)
            FSize = read;
    }
    // Width and height are read again for every size but custom, converted into FUnits.
    if (FSize != zqCustom) {
        FHeight = FromInches(s.PaperLength());
        FWidth = FromInches(s.PaperWidth());
    }
    if (FSource != ppsUseCurrent)
        FSource = VynDevMode::BinOf(s.Bin());
    if (FDuplex != pdUseCurrent)
        FDuplex = VynDevMode::DuplexOf(s.Duplex());
    if (FPrintQuality != pqUseCurrent)
        FPrintQuality = VynDevMode::QualityOf(s.PrintQuality());
    if (FTrueTypeOption != ttUseCurrent)
        FTrueTypeOption = VynDevMode::TrueTypeOf(s.TrueTypeOption());
    FColor = VynDevMode::ColorOf(s.Color());
    // Copies 0 stays 0; any other count is taken from the printer and held to 1 through 9999.
    if (FCopies != 0)
        FCopies = std::clamp(static_cast<int>(s.Copies()), 1, MaxCopies);
    CollatedCopies = s.Collate() != 0;
    FormName = s.FormName();
    // The unprintable margins are converted into FUnits, the units of the page margins they are
    // compared with below.
    PrinterLeftMargin = FromInches(s.UnprintableLeft());
    PrinterTopMargin = FromInches(s.UnprintableTop());
    PrinterRightMargin = FromInches(s.UnprintableRight());
    PrinterBottomMargin = FromInches(s.UnprintableBottom());
    // Margins are raised through the virtual setters, and only when AdjustMargin is on and the
    // size is not custom. A left margin of 0.1 with a printer limit of 0.25 becomes 0.25, while a
    // larger margin is kept.
    if (AdjustMargin && FSize != zqCustom) {
        if (FLeftMargin < PrinterLeftMargin)
            SetLeftMargin(PrinterLeftMargin);
        if (FRightMargin < PrinterRightMargin)
            SetRightMargin(PrinterRightMargin);
        if (FTopMargin < PrinterTopMargin)
            SetTopMargin(PrinterTopMargin);
        if (FBottomMargin < PrinterBottomMargin)
            SetBottomMargin(PrinterBottomMargin);
    }
}

void TVynPageSetup::ApplyToPrinter()
{
    // The setup must be written before it is applied, or the printer would receive the previous
    // values.
    WriteToSetup();
    FPrinterSetup->ApplyToPrinter();
}

void TVynPageSetup::ReadFromPrinter()
{
    // The reverse order of ApplyToPrinter: the printer's values must reach the owned setup before
    // this object reads them.
    FPrinterSetup->ReadFromPrinter();
    ReadFromSetup();
}

void TVynPageSetup::CopyToPrinterSetup(TQelPrinterSetup &setup) const
{
    // Copies the owned printer setup, not this object's fields; for those to be in it,
    // WriteToSetup must run first.
    setup.Assign(*FPrinterSetup);
}

void TVynPageSetup::CopyFromPrinterSetup(const TQelPrinterSetup &setup)
{
    // Assigning the owned setup to itself is skipped, and ReadFromSetup runs either way.
    if (&setup != FPrinterSetup.get())
        FPrinterSetup->Assign(setup);
    ReadFromSetup();
}

void TVynPageSetup::Assign(const TPersistent &source)
{
    auto *o = dynamic_cast<const TVynPageSetup *>(&source);
    if (!o) {
        TPersistent::Assign(source);
        return;
    }
    if (o == this)
        return;
    // The printer setup is copied first because CopyFromPrinterSetup runs ReadFromSetup, which
    // rewrites sizes, margins and options; the copies that follow then replace those with the
    // source's values. TrueTypeOption, AdjustMargin and TextDriverCompatibility are not among
    // them, and the printer margins keep what ReadFromSetup read.
    CopyFromPrinterSetup(*o->FPrinterSetup);
    FOrientation = o->FOrientation;
    FSize = o->FSize;
    FSource = o->FSource;
    FCopies = o->FCopies;
    FDuplex = o->FDuplex;
    FHeight = o->FHeight;
    FWidth = o->FWidth;
    FPrintQuality = o->FPrintQuality;
    FColor = o->FColor;
    FLeftMargin = o->FLeftMargin;
    FRightMargin = o->FRightMargin;
    FTopMargin = o->FTopMargin;
    FBottomMargin = o->FBottomMargin;
    FUnits = o->FUnits;
    RangeStart = o->RangeStart;
    RangeEnd = o->RangeEnd;
    Destination = o->Destination;
    CollatedCopies = o->CollatedCopies;
    DirectPrinter = o->DirectPrinter;
    FormName = o->FormName;
    FPreviewSettings.Assign(o->FPreviewSettings);
    // Page is not owned, so after the copy both setups point at the same page.
    Page = o->Page;
}

void TVynPageSetup::DefineProperties(TFiler &filer)
{
    // The field is captured by reference in both the reader and the writer, so the filer reads
    // into and writes from this object's own margins.
    auto margin = [&](const char *name, double &field) {
        filer.DefineProperty(
            name, [&field](TReader &r) { field = r.ReadFloat(); }, [&field](TWriter &w) { w.WriteFloat(field); },
            field != 0.5);
    };
    margin("LeftMargin", FLeftMargin);
    margin("RightMargin", FRightMargin);
    margin("TopMargin", FTopMargin);
    margin("BottomMargin", FBottomMargin);
    // Its writer does nothing, and the false flag means it is never asked to write.
    filer.DefineProperty(
        "PixelsPerUnit", [](TReader &r) { (void)r.ReadFloat(); }, [](TWriter &) {}, false);
}

} // namespace qel
