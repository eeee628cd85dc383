// The CUPS backend.
#include "platform/printing/CupsPrinterBackend.h"

#include "platform/printing/JobOptions.h"
#include "platform/printing/PaperSizes.h"
#include "platform/printing/PrinterErrors.h"
#include "platform/rtl/CodePage.h"

#include <cups/cups.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace qel
{

namespace
{

//----- owners of the CUPS library's allocations

struct TDestList {
    // Owns the destination array that cupsGetDests2 fills. Count is what the library returned, and
    // the destructor hands that same count and pointer back to cupsFreeDests. Copying is deleted
    // so the array is freed once. When libcups cannot be loaded, the forwarder answers 0 and a
    // null array, so callers iterate over nothing.
    int Count = 0;
    cups_dest_t *Dests = nullptr;
    TDestList() { Count = cupsGetDests2(CUPS_HTTP_DEFAULT, &Dests); }
    ~TDestList() { cupsFreeDests(Count, Dests); }
    TDestList(const TDestList &) = delete;
    TDestList &operator=(const TDestList &) = delete;
};

// cupsGetNamedDest returns a single destination, so it is freed as an array of one.
struct TDestFree {
    void operator()(cups_dest_t *dest) const { cupsFreeDests(1, dest); }
};
using TDestPtr = std::unique_ptr<cups_dest_t, TDestFree>;

struct TDestInfoFree {
    void operator()(cups_dinfo_t *info) const { cupsFreeDestInfo(info); }
};
using TDestInfoPtr = std::unique_ptr<cups_dinfo_t, TDestInfoFree>;

// cupsAddOption takes the current count and returns the new one, possibly moving the array. Add
// therefore stores both, so the destructor frees with the right count. Without the library the
// count comes back unchanged.
struct TOptions {
    int Count = 0;
    cups_option_t *Options = nullptr;
    TOptions() = default;
    ~TOptions() { cupsFreeOptions(Count, Options); }
    TOptions(const TOptions &) = delete;
    TOptions &operator=(const TOptions &) = delete;
    void Add(const std::string &name, const std::string &value)
    {
        Count = cupsAddOption(name.c_str(), value.c_str(), Count, &Options);
    }
};

// cupsLastErrorString may answer null; the fallback keeps the exception text readable.
std::string LastError()
{
    return cupsLastErrorString() ? cupsLastErrorString() : "unknown error";
}

// The named destination with its information, or EPrinter.
struct TDest {
    TDestPtr Dest;
    TDestInfoPtr Info;
};

// The name is converted to UTF-8 before CUPS sees it. If the destination is found but its
// information cannot be copied, the second throw still frees the destination through TDestPtr. The
// returned TDest owns both pointers, and the attributes read from Info stay valid only while it
// lives.
TDest OpenDest(const AnsiString &printer)
{
    std::string name = AnsiToUtf8(printer);
    TDest d;
    d.Dest.reset(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
    if (!d.Dest)
        throw EPrinter("Printer \"" + printer + "\" is not available: " + LastError());
    d.Info.reset(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.Dest.get()));
    if (!d.Info)
        throw EPrinter("Cannot read the capabilities of printer \"" + printer +
                       "\": " + LastError());
    return d;
}

//----- reading attributes

ipp_attribute_t *Supported(const TDest &d, const char *option)
{
    // Null when the printer reports no supported values for option; every caller checks for null
    // before reading.
    return cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get(), option);
}

// The destination's own option (lpoptions), else the printer's default, as text.
std::string DefaultText(const TDest &d, const char *option)
{
    // Per-destination options, such as those set with lpoptions, win over the printer's own
    // default.
    if (const char *own = cupsGetOption(option, d.Dest->num_options, d.Dest->options))
        return own;
    ipp_attribute_t *attr =
        cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get(), option);
    if (!attr)
        return {};
    // Without the library, the ippAttributeString fallback writes an empty string, so the result
    // is empty text.
    char text[1024];
    ippAttributeString(attr, text, sizeof text);
    return text;
}

bool HasKeyword(ipp_attribute_t *attr, const char *keyword)
{
    // A missing attribute counts as not containing the keyword.
    return attr && ippContainsString(attr, keyword);
}

// Per-centimetre values are turned into per-inch, rounded to nearest. For example, 118 dots/cm
// gives (118*254+50)/100 = 300 dpi. Units default to per inch when the library leaves them unset.
TPrinterResolution Resolution(ipp_attribute_t *attr, int i)
{
    ipp_res_t units = IPP_RES_PER_INCH;
    int y = 0;
    int x = ippGetResolution(attr, i, &y, &units);
    if (units == IPP_RES_PER_CM) {
        x = (x * 254 + 50) / 100;
        y = (y * 254 + 50) / 100;
    }
    return {x, y};
}

// Lists the media with default flags. An entry is skipped when the library cannot describe it, or
// when a paper of the same media name is already in caps, so duplicates are dropped. Margins are
// copied as cups_size_t gives them.
void ReadPapers(const TDest &d, TPrinterCapabilities &caps)
{
    int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get(),
                                      CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get(), i,
                                     CUPS_MEDIA_FLAGS_DEFAULT, &size))
            continue;
        if (caps.PaperByMediaName(size.media))
            continue;
        TPrinterPaper &paper = AddPrinterPaper(caps, size.media, size.width, size.length);
        paper.MarginLeft = size.left;
        paper.MarginTop = size.top;
        paper.MarginRight = size.right;
        paper.MarginBottom = size.bottom;
    }
}

// A printer that takes sizes of its own lists them as a range (custom_min_..., custom_max_...);
// it gets the custom paper, whose size the device mode's length and width give.
void ReadCustomPaper(const TDest &d, TPrinterCapabilities &caps)
{
    // Stops at the first custom_min_ entry, so at most one custom paper is added, whatever the
    // range holds.
    ipp_attribute_t *media = Supported(d, "media");
    for (int i = 0, n = media ? ippGetCount(media) : 0; i < n; ++i) {
        const char *name = ippGetString(media, i, nullptr);
        if (name && std::string_view(name).starts_with("custom_min_")) {
            TPrinterPaper custom;
            custom.Code = DMPAPER_USER;
            custom.Name = "Custom";
            caps.Papers.push_back(custom);
            return;
        }
    }
}

void ReadBins(const TDest &d, TPrinterCapabilities &caps)
{
    // Each media-source keyword becomes a bin in the order the printer lists them; AddPrinterBin
    // decides its code.
    ipp_attribute_t *sources = Supported(d, "media-source");
    for (int i = 0, n = sources ? ippGetCount(sources) : 0; i < n; ++i)
        if (const char *keyword = ippGetString(sources, i, nullptr))
            AddPrinterBin(caps, keyword);
}

// Resolutions keep the printer's order; ReadDefaults falls back to the first one. Quality values
// other than draft, normal and high are ignored.
void ReadResolutionsAndQualities(const TDest &d, TPrinterCapabilities &caps)
{
    ipp_attribute_t *res = Supported(d, "printer-resolution");
    for (int i = 0, n = res ? ippGetCount(res) : 0; i < n; ++i)
        caps.Resolutions.push_back(Resolution(res, i));
    ipp_attribute_t *quality = Supported(d, "print-quality");
    for (int i = 0, n = quality ? ippGetCount(quality) : 0; i < n; ++i) {
        switch (ippGetInteger(quality, i)) {
        case IPP_QUALITY_DRAFT:
            caps.Qualities.push_back(DMRES_DRAFT);
            break;
        case IPP_QUALITY_NORMAL:
            caps.Qualities.push_back(DMRES_MEDIUM);
            break;
        case IPP_QUALITY_HIGH:
            caps.Qualities.push_back(DMRES_HIGH);
            break;
        default:
            break;
        }
    }
}

// The default media is matched first by name. Failing that, it is parsed as a size-carrying media
// name and matched by size. Length and width are divided by ten rounding to nearest: 29700 gives
// 2970, 29706 gives 2971. The default bin is the keyword's bin, else the first listed bin, else
// none is set.
void ReadDefaultPaper(const TDest &d, TPrinterCapabilities &caps)
{
    TDeviceMode &mode = caps.Defaults;
    mode.SetField(DM_ORIENTATION, DMORIENT_PORTRAIT);
    std::string media = DefaultText(d, "media");
    const TPrinterPaper *paper = caps.PaperByMediaName(media);
    TPwgMedia pwg;
    if (!paper && ParsePwgMedia(media, pwg))
        paper = caps.PaperBySize(pwg.Width, pwg.Length);
    // A default the list does not hold sets no paper: the report's own paper stands, or the
    // locale's (PageGeometry.h); never some other paper of the list.
    if (paper) {
        mode.SetField(DM_PAPERSIZE, paper->Code);
        mode.SetField(DM_PAPERLENGTH, (paper->Length + 5) / 10);
        mode.SetField(DM_PAPERWIDTH, (paper->Width + 5) / 10);
        mode.SetFormName(paper->Name);
    }
    const TPrinterBin *bin = caps.BinByKeyword(DefaultText(d, "media-source"));
    if (!bin && !caps.Bins.empty())
        bin = &caps.Bins.front();
    if (bin)
        mode.SetField(DM_DEFAULTSOURCE, bin->Code);
}

// Reads caps.Bins, caps.Resolutions and caps.Color, so it must run after those are filled;
// Capabilities calls it last.
void ReadDefaults(const TDest &d, TPrinterCapabilities &caps)
{
    TDeviceMode &mode = caps.Defaults;
    ReadDefaultPaper(d, caps);
    mode.SetField(DM_SCALE, 100);
    std::string copies = DefaultText(d, "copies");
    // atoi answers 0 for text that is not a number, and SetField clamps copies into the allowed
    // range, so 0 becomes 1.
    mode.SetField(DM_COPIES, copies.empty() ? 1 : std::atoi(copies.c_str()));
    if (ipp_attribute_t *res = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get(),
                                                   "printer-resolution")) {
        TPrinterResolution r = Resolution(res, 0);
        mode.SetField(DM_PRINTQUALITY, r.X);
        mode.SetField(DM_YRESOLUTION, r.Y);
    } else if (!caps.Resolutions.empty()) {
        mode.SetField(DM_PRINTQUALITY, caps.Resolutions.front().X);
        mode.SetField(DM_YRESOLUTION, caps.Resolutions.front().Y);
    }
    std::string color = DefaultText(d, "print-color-mode");
    // Monochrome wins whenever the printer cannot print colour, even if its default says colour.
    bool mono = !caps.Color || color.find("monochrome") != std::string::npos;
    mode.SetField(DM_COLOR, mono ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
    std::string sides = DefaultText(d, "sides");
    // Any other sides value, including an empty default, means one-sided.
    mode.SetField(DM_DUPLEX, sides == "two-sided-long-edge"    ? DMDUP_VERTICAL
                             : sides == "two-sided-short-edge" ? DMDUP_HORIZONTAL
                                                               : DMDUP_SIMPLEX);
    mode.SetField(DM_TTOPTION, DMTT_DOWNLOAD);
    std::string handling = DefaultText(d, "multiple-document-handling");
    // Only the exact collated-copies keyword turns collation on.
    mode.SetField(DM_COLLATE, handling == "separate-documents-collated-copies" ? DMCOLLATE_TRUE
                                                                               : DMCOLLATE_FALSE);
}

} // namespace

// The strings are copied out before the list leaves scope and frees the array. The device URI is
// kept as CUPS gives it, while name and model are converted from UTF-8.
std::vector<TPrinterDestination> TCupsPrinterBackend::Destinations()
{
    TDestList list;
    std::vector<TPrinterDestination> result;
    for (int i = 0; i < list.Count; ++i) {
        const cups_dest_t &dest = list.Dests[i];
        if (dest.instance)
            continue; // instances are option sets of a printer, not printers
        TPrinterDestination d;
        d.Name = Utf8ToAnsi(dest.name);
        d.IsDefault = dest.is_default != 0;
        if (const char *uri = cupsGetOption("device-uri", dest.num_options, dest.options))
            d.DeviceUri = uri;
        if (const char *model =
                cupsGetOption("printer-make-and-model", dest.num_options, dest.options))
            d.MakeAndModel = Utf8ToAnsi(model);
        result.push_back(std::move(d));
    }
    return result;
}

// The order matters: papers, bins and resolutions must be in caps before ReadDefaults, and Color
// must be set before it decides the colour default.
TPrinterCapabilities TCupsPrinterBackend::Capabilities(const AnsiString &printer)
{
    TDest d = OpenDest(printer);
    TPrinterCapabilities caps;
    ReadPapers(d, caps);
    ReadCustomPaper(d, caps);
    ReadBins(d, caps);
    ReadResolutionsAndQualities(d, caps);
    ipp_attribute_t *sides = Supported(d, "sides");
    caps.Duplex =
        HasKeyword(sides, "two-sided-long-edge") || HasKeyword(sides, "two-sided-short-edge");
    caps.Color = HasKeyword(Supported(d, "print-color-mode"), "color");
    if (ipp_attribute_t *copies = Supported(d, "copies")) {
        // upper stays 1 if ippGetRange does not write it, so MaxCopies is never left unset when
        // copies are supported.
        int upper = 1;
        ippGetRange(copies, 0, &upper);
        caps.MaxCopies = upper;
    }
    ReadDefaults(d, caps);
    return caps;
}

// The destination is opened here and again inside Capabilities. The options come from the job's
// device mode checked against freshly read capabilities. A missing job file throws before any job
// is created on the server.
int TCupsPrinterBackend::SubmitJob(const TPrintJob &job)
{
    TDest d = OpenDest(job.Printer);
    TPrinterCapabilities caps = Capabilities(job.Printer);
    TOptions options;
    for (const auto &[name, value] : MakeJobOptions(job.Mode, caps))
        options.Add(name, value);

    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(job.DocumentFile.c_str(), "rb"),
                                                &std::fclose);
    if (!file)
        throw EPrinter("Cannot read the print job file " + job.DocumentFile);

    std::string title = AnsiToUtf8(job.Title);
    int jobId = 0;
    // Any status past the last successful IPP status counts as a refusal; nothing needs cancelling
    // then.
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get(), &jobId, title.c_str(),
                          options.Count, options.Options) > IPP_STATUS_OK_EVENTS_COMPLETE)
        throw EPrinter("Printer \"" + job.Printer + "\" refused the job: " + LastError());

    // The error text is read before cancelling, because cancelling would replace the library's
    // last error. The job is cancelled so no partial job stays queued.
    auto fail = [&](const std::string &what) {
        std::string reason = LastError();
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, d.Dest.get(), jobId);
        throw EPrinter("Printing on \"" + job.Printer + "\" failed (" + what + "): " + reason);
    };
    // The whole file goes as one PDF document, marked as the last, with no options of its own; the
    // request must answer Continue.
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get(), jobId, title.c_str(),
                              CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE)
        fail("starting the document");
    char buffer[65536];
    size_t got;
    // fread returns 0 both at end of file and on a read error; ferror afterwards tells the two
    // apart.
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer, got) != HTTP_STATUS_CONTINUE) {
            // The open document request is closed before the job is cancelled.
            cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get());
            fail("sending the document");
        }
    }
    if (std::ferror(file.get())) {
        cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get());
        fail("reading the job file");
    }
    // A failing finish still cancels the job through fail.
    if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d.Dest.get(), d.Info.get()) >
        IPP_STATUS_OK_EVENTS_COMPLETE)
        fail("finishing the document");
    return jobId;
}

} // namespace qel
