// The engine's page setup and preview settings.
//
// A TVynPageSetup holds a report's paper, orientation, margins, printer options, page range,
// destination and preview settings in its own units (inches, millimetres or centimetres). It owns
// a TQelPrinterSetup through which it reaches the printer: WriteToSetup / ApplyToPrinter push its
// values (the "use current" values never), ReadFromSetup / ReadFromPrinter take the printer's
// back. Page is the report page that owns the setup (not owned); while that page is being read
// from a stream (csLoading), changing Units converts nothing and changing Size sets no sizes
// from a table of the page's own.
//
// Stored form: the published properties, PreviewSettings nested, and the margins as the custom
// properties "LeftMargin", "RightMargin", "TopMargin", "BottomMargin" written only when not 0.5;
// "PixelsPerUnit" is read and dropped.
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"
#include "platform/classes/WindowState.h"
#include "report/engine/VynUtil.h"
#include "report/format/QelPrinterSetup.h"

#include <memory>

namespace qel
{

enum TVynPaperOrientation : uint8_t { poPortrait, poLandscape, poUseCurrent };
enum TVynPaperSize : uint8_t {
    zqLetter, zqExecutive, zqLegal, zqA4, zqCustom, zqLetterSmall, zqTabloid, zqLedger, zqStatement,
    zqA3, zqA4Small, zqA5, zqB4, zqB5, zqFolio, zqQuarto, zq10x14, zq11x17, zqNote, zqEnv_9,
    zqEnv_10, zqEnv_11, zqEnv_12, zqEnv_14, zqCSheet, zqDSheet, zqESheet, zqUseCurrent
};
enum TVynPaperSource : uint8_t {
    zqUpper, zqLower, zqAuto, zqManual, zqEnvelope, zqEnvelopeManual, zqCassette, zqMiddle,
    zqSmallFmt, zqLargeCapacity, zqTractor, zqLargeFmt, ppsUseCurrent
};
enum TVynPaperDuplex : uint8_t { pdSimplex, pdDuplexLongEdge, pdDuplexShortEdge, pdUseCurrent };
enum TVynPrintQuality : uint8_t { pqHigh, pqMedium, pqLow, pqDraft, pqCustom, pqUseCurrent };
enum TVynTrueTypeOption : uint8_t { ttBitmap, ttDownLoad, ttSubDev, ttDownLoadOutline, ttUseCurrent };
enum TVynDestination : uint8_t { destPrinter, destScreen, destFile };
enum TVynModalPreview : uint8_t { mpModal, mpNonModal, mpDefault };
enum TVynPreviewOwner : uint8_t { poFormOwned, poAppOwned, poDefault };
enum TVynFormStyle : uint8_t { pfsNormal, pfsMDIChild, pfsStayOnTop, pfsDefault };
// The viewer's starting zoom, by the ordinals of the preview's TQelZoom (az200 .. azPage).
using TVynZoom = uint8_t;

extern const TEnumInfo VynPaperOrientationInfo, VynPaperSizeInfo, VynPaperSourceInfo, VynPaperDuplexInfo,
    VynPrintQualityInfo, VynTrueTypeOptionInfo, VynDestinationInfo, VynModalPreviewInfo, VynPreviewOwnerInfo,
    VynFormStyleInfo, WindowStateInfo, QelZoomInfo;

// Device-mode codes of the page setup's values, both ways.
namespace VynDevMode
{
int Orientation(TVynPaperOrientation v);
TVynPaperOrientation OrientationOf(int code);
int PaperSize(TVynPaperSize v);
TVynPaperSize PaperSizeOf(int code);
int Bin(TVynPaperSource v);
TVynPaperSource BinOf(int code);
int Duplex(TVynPaperDuplex v);
TVynPaperDuplex DuplexOf(int code);
int Quality(TVynPrintQuality v);
TVynPrintQuality QualityOf(int code);
int Color(bool v);
bool ColorOf(int code);
int TrueType(TVynTrueTypeOption v);
TVynTrueTypeOption TrueTypeOf(int code);
} // namespace VynDevMode

class TVynPreviewSettings : public TPersistent
{
    QEL_CLASS_INFO()
public:
    TVynModalPreview ModalPreview = mpDefault;
    TVynPreviewOwner PreviewOwner = poDefault;
    TVynFormStyle FormStyle = pfsDefault;
    TWindowState WindowState = wsMaximized;
    TVynZoom Zoom = 2; // az100
    // Copies everything but Zoom from other preview settings.
    void Assign(const TPersistent &source) override;
};

class TVynPageSetup : public TPersistent
{
    QEL_CLASS_INFO()
public:
    TVynPageSetup(); // reads the current printer into its own printer setup
    ~TVynPageSetup() override;

    //----- published values
    TVynPaperOrientation Orientation() const { return FOrientation; }
    virtual void SetOrientation(TVynPaperOrientation v);
    TVynPaperSize Size() const { return FSize; }
    virtual void SetSize(TVynPaperSize v);
    TVynPaperSource Source() const { return FSource; }
    virtual void SetSource(TVynPaperSource v) { FSource = v; }
    TVynPaperDuplex Duplex() const { return FDuplex; }
    virtual void SetDuplex(TVynPaperDuplex v) { FDuplex = v; }
    // 1 to 9999 (more is 9999, less is 1), or 0: the printer's own number of copies.
    int Copies() const { return FCopies; }
    virtual void SetCopies(int v);
    double Height() const { return FHeight; }
    virtual void SetHeight(double v) { FHeight = v; }
    double Width() const { return FWidth; }
    virtual void SetWidth(double v) { FWidth = v; }
    TVynPrintQuality PrintQuality() const { return FPrintQuality; }
    virtual void SetPrintQuality(TVynPrintQuality v) { FPrintQuality = v; }
    TVynTrueTypeOption TrueTypeOption() const { return FTrueTypeOption; }
    virtual void SetTrueTypeOption(TVynTrueTypeOption v) { FTrueTypeOption = v; }
    double LeftMargin() const { return FLeftMargin; }
    virtual void SetLeftMargin(double v) { FLeftMargin = v; }
    double RightMargin() const { return FRightMargin; }
    virtual void SetRightMargin(double v) { FRightMargin = v; }
    double TopMargin() const { return FTopMargin; }
    virtual void SetTopMargin(double v) { FTopMargin = v; }
    double BottomMargin() const { return FBottomMargin; }
    virtual void SetBottomMargin(double v) { FBottomMargin = v; }
    bool Color() const { return FColor; }
    virtual void SetColor(bool v) { FColor = v; }
    TVynUnits Units() const { return FUnits; }
    virtual void SetUnits(TVynUnits v);
    int RangeStart = 0;
    int RangeEnd = 0;
    TVynDestination Destination = destScreen;
    bool AdjustMargin = true;
    bool TextDriverCompatibility = false;
    bool DirectPrinter = false;
    bool CollatedCopies = true;
    AnsiString FormName;
    TVynPreviewSettings &PreviewSettings() { return FPreviewSettings; }
    const TVynPreviewSettings &PreviewSettings() const { return FPreviewSettings; }

    //----- other fields
    TComponent *Page = nullptr; // the owning page, not owned
    TQelPrinterSetup &PrinterSetup() { return *FPrinterSetup; }
    const TVynUnitMaster &UnitMaster() const { return FUnitMaster; }
    double PrinterLeftMargin = 0, PrinterTopMargin = 0, PrinterBottomMargin = 0, PrinterRightMargin = 0;

    //----- printer exchange
    void ApplyToPrinter();  // WriteToSetup, then the own printer setup onto the printer
    void ReadFromPrinter(); // printer into the own printer setup, then ReadFromSetup
    void WriteToSetup();
    void ReadFromSetup();
    void CopyToPrinterSetup(TQelPrinterSetup &setup) const;
    void CopyFromPrinterSetup(const TQelPrinterSetup &setup);
    bool HasPrinter() const;
    double PrintableHeight() const { return FHeight - FTopMargin - FBottomMargin; }
    double PrintableWidth() const { return FWidth - FLeftMargin - FRightMargin; }

    void Assign(const TPersistent &source) override;
    void DefineProperties(TFiler &filer) override;

private:
    bool PageLoading() const { return Page && (Page->ComponentState() & csLoading); }
    double FromInches(double v) const { return FUnitMaster.FromInches(FUnits, v); }
    double ToInches(double v) const { return FUnitMaster.ToInches(FUnits, v); }

    TVynPaperOrientation FOrientation = poUseCurrent;
    TVynPaperSize FSize = zqUseCurrent;
    TVynPaperSource FSource = ppsUseCurrent;
    TVynPaperDuplex FDuplex = pdUseCurrent;
    int FCopies = 1;
    double FHeight = 11.0;
    double FWidth = 8.5;
    TVynPrintQuality FPrintQuality = pqUseCurrent;
    TVynTrueTypeOption FTrueTypeOption = ttUseCurrent;
    double FLeftMargin = 0.5, FRightMargin = 0.5, FTopMargin = 0.5, FBottomMargin = 0.5;
    bool FColor = true;
    TVynUnits FUnits = unitInches;
    TVynPreviewSettings FPreviewSettings;
    std::unique_ptr<TQelPrinterSetup> FPrinterSetup;
    TVynUnitMaster FUnitMaster;
};

} // namespace qel
