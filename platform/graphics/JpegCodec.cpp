#include "platform/graphics/JpegCodec.h"

#include "platform/graphics/GraphicsError.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace qel
{

namespace
{

constexpr const char *kKind = "JPEG";
// The decoder's own memory (progressive pictures keep every coefficient: 2 bytes a sample).
// Enough for a colour picture at the pixel limit with the usual 4:2:0 sampling (192 MB); a
// picture needing more is refused rather than held next to its pixels.
constexpr long kMaxLibraryMemory = 256L * 1024 * 1024;
constexpr int kMaxScans = 1000; // progressive files with endless scans are refused

// Everything the C-style frames touch: plain data only, so that longjmp skips no destructor.
struct TJpegError {
    jpeg_error_mgr Manager;
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool DataEndedEarly;
};

extern "C" void JpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<TJpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->Message);
    longjmp(err->Jump, 1);
}

extern "C" void JpegEmitMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<TJpegError *>(cinfo->err);
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        err->DataEndedEarly = true;
}

extern "C" void JpegProgress(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans)
            ERREXIT(cinfo, JERR_NOT_COMPILED); // any fatal code; the message is replaced
    }
}

void InitError(TJpegError &err)
{
    std::memset(&err, 0, sizeof err);
    jpeg_std_error(&err.Manager);
    err.Manager.error_exit = JpegErrorExit;
    err.Manager.emit_message = JpegEmitMessage;
}

struct TDecoder {
    jpeg_decompress_struct Info;
    TJpegError Error;
    jpeg_progress_mgr Progress;
    bool Created;
};

// C-style frame: reads the header and starts decompression. Returns false with Error.Message.
bool DecoderStart(TDecoder *d, const uint8_t *data, size_t size)
{
    if (setjmp(d->Error.Jump))
        return false;
    jpeg_create_decompress(&d->Info);
    d->Created = true;
    d->Info.mem->max_memory_to_use = kMaxLibraryMemory;
    d->Progress.progress_monitor = JpegProgress;
    d->Info.progress = &d->Progress;
    jpeg_mem_src(&d->Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->Info, TRUE);
    return true;
}

bool DecoderSetOutput(TDecoder *d, unsigned scale)
{
    if (setjmp(d->Error.Jump))
        return false;
    d->Info.scale_num = 1;
    d->Info.scale_denom = scale;
    switch (d->Info.jpeg_color_space) {
    case JCS_CMYK:
    case JCS_YCCK:
        d->Info.out_color_space = JCS_CMYK;
        break;
    default:
        d->Info.out_color_space = JCS_EXT_BGRA;
        break;
    }
    jpeg_start_decompress(&d->Info);
    return true;
}

// Decodes up to `rows` more scan lines into `pixels`, which holds the rows from `first` on
// (width * 4 bytes each). The last call (all lines read) also finishes the decompression.
bool DecoderRead(TDecoder *d, uint8_t *pixels, size_t rowBytes, JDIMENSION first, JDIMENSION rows)
{
    // Nothing that changes after setjmp may be read after a jump back, so the loop runs to a
    // fixed stop line instead of counting `rows` down.
    const JDIMENSION stop = d->Info.output_height - d->Info.output_scanline > rows
                                ? d->Info.output_scanline + rows
                                : d->Info.output_height;
    if (setjmp(d->Error.Jump))
        return false;
    while (d->Info.output_scanline < stop) {
        JSAMPROW row = pixels + size_t(d->Info.output_scanline - first) * rowBytes;
        jpeg_read_scanlines(&d->Info, &row, 1);
        if (d->Error.DataEndedEarly)
            return false;
    }
    if (d->Info.output_scanline == d->Info.output_height)
        jpeg_finish_decompress(&d->Info);
    return true;
}

class TDecoderHolder
{
public:
    TDecoderHolder()
    {
        std::memset(&D, 0, sizeof D);
        InitError(D.Error);
        D.Info.err = &D.Error.Manager;
    }
    ~TDecoderHolder()
    {
        if (D.Created)
            jpeg_destroy_decompress(&D.Info);
    }
    TDecoderHolder(const TDecoderHolder &) = delete;
    TDecoderHolder &operator=(const TDecoderHolder &) = delete;
    [[noreturn]] void Fail() const
    {
        if (D.Error.DataEndedEarly)
            RaiseInvalidGraphic(kKind, "the data ends before the last scan line");
        RaiseInvalidGraphic(kKind, D.Error.Message);
    }
    TDecoder D;
};

TJpegInfo InfoOf(const jpeg_decompress_struct &c)
{
    TJpegInfo info;
    info.Width = int32_t(c.image_width);
    info.Height = int32_t(c.image_height);
    info.Components = c.num_components;
    info.Progressive = c.progressive_mode;
    if (c.saw_JFIF_marker && c.density_unit == 1) {
        info.DotsPerInchX = c.X_density;
        info.DotsPerInchY = c.Y_density;
    } else if (c.saw_JFIF_marker && c.density_unit == 2) {
        info.DotsPerInchX = int32_t(c.X_density * 254 / 100);
        info.DotsPerInchY = int32_t(c.Y_density * 254 / 100);
    }
    return info;
}

void StartDecoder(TDecoderHolder &h, std::span<const uint8_t> data)
{
    if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8)
        RaiseInvalidGraphic(kKind, "no start-of-image marker");
    if (!DecoderStart(&h.D, data.data(), data.size()))
        h.Fail();
    const auto &c = h.D.Info;
    if (c.image_width == 0 || c.image_height == 0)
        RaiseInvalidGraphic(kKind, "picture of " + std::to_string(c.image_width) + " x " +
                                       std::to_string(c.image_height) + " pixels is refused");
    if (!WithinPicturePixelLimit(c.image_width, c.image_height))
        RaiseInvalidGraphic(kKind, PictureLimitDetail(c.image_width, c.image_height));
}

} // namespace

TJpegInfo ReadJpegInfo(std::span<const uint8_t> data)
{
    TDecoderHolder h;
    StartDecoder(h, data);
    return InfoOf(h.D.Info);
}

int JpegScaleFor(int32_t width, int32_t height, int64_t targetWidth, int64_t targetHeight)
{
    int scale = 1;
    for (int s : {2, 4, 8})
        if ((int64_t(width) + s - 1) / s >= targetWidth &&
            (int64_t(height) + s - 1) / s >= targetHeight)
            scale = s;
    return scale;
}

TPixelBuffer DecodeJpeg(std::span<const uint8_t> data, TJpegInfo *info, int scale)
{
    TDecoderHolder h;
    StartDecoder(h, data);
    if (info)
        *info = InfoOf(h.D.Info);
    if (scale != 2 && scale != 4 && scale != 8)
        scale = 1;
    if (!DecoderSetOutput(&h.D, unsigned(scale)))
        h.Fail();
    const auto &c = h.D.Info;
    if (c.output_components != 4)
        RaiseInvalidGraphic(kKind, "unexpected output layout");
    // The rows are read in bands and the buffer grows with them, so that a picture whose data
    // ends early is refused before memory for all of its stated size is taken.
    TPixelBuffer out;
    out.Width = int32_t(c.output_width);
    out.Height = int32_t(c.output_height);
    const size_t width = c.output_width;
    // Reserved, not touched: the memory becomes resident only as rows arrive, and the buffer
    // never moves (growing it would hold two copies at once).
    out.Pixels.reserve(width * c.output_height);
    constexpr JDIMENSION kBand = 64;
    while (c.output_scanline < c.output_height) {
        JDIMENSION first = c.output_scanline;
        JDIMENSION rows = std::min<JDIMENSION>(kBand, c.output_height - first);
        out.Pixels.resize((size_t(first) + rows) * width);
        auto *band = reinterpret_cast<uint8_t *>(out.Pixels.data() + size_t(first) * width);
        if (!DecoderRead(&h.D, band, width * 4, first, rows))
            h.Fail();
    }
    if (c.out_color_space == JCS_CMYK) {
        // Adobe writes CMYK inverted: each byte is already 255 - ink.
        for (uint32_t &p : out.Pixels) {
            const uint8_t *b = reinterpret_cast<const uint8_t *>(&p);
            uint8_t cc = b[0], m = b[1], y = b[2], k = b[3];
            p = MakeArgb(uint8_t(cc * k / 255), uint8_t(m * k / 255), uint8_t(y * k / 255));
        }
    } else {
        for (uint32_t &p : out.Pixels)
            p |= 0xFF000000u;
    }
    return out;
}

namespace
{

// A growing malloc'd output buffer (plain data, owned by TEncoder's holder).
struct TMemoryDestination {
    jpeg_destination_mgr Pub;
    unsigned char *Data;
    size_t Capacity;
    size_t Size;
};

constexpr size_t kFirstOutputBlock = 64 * 1024;

extern "C" void DestinationInit(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<TMemoryDestination *>(cinfo->dest);
    d->Data = static_cast<unsigned char *>(std::malloc(kFirstOutputBlock));
    if (!d->Data)
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d->Capacity = kFirstOutputBlock;
    d->Pub.next_output_byte = d->Data;
    d->Pub.free_in_buffer = d->Capacity;
}

extern "C" boolean DestinationGrow(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<TMemoryDestination *>(cinfo->dest);
    size_t used = d->Capacity; // the whole buffer is full when this is called
    auto *grown = static_cast<unsigned char *>(std::realloc(d->Data, d->Capacity * 2));
    if (!grown)
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d->Data = grown;
    d->Capacity *= 2;
    d->Pub.next_output_byte = d->Data + used;
    d->Pub.free_in_buffer = d->Capacity - used;
    return TRUE;
}

extern "C" void DestinationTerm(j_compress_ptr cinfo)
{
    auto *d = reinterpret_cast<TMemoryDestination *>(cinfo->dest);
    d->Size = d->Capacity - d->Pub.free_in_buffer;
}

struct TEncoder {
    jpeg_compress_struct Info;
    TJpegError Error;
    TMemoryDestination Dest;
    bool Created;
};

bool EncoderRun(TEncoder *e, const TPixelRows *rows, int quality, int progressive, int grayscale,
                int dpi)
{
    if (setjmp(e->Error.Jump))
        return false;
    jpeg_create_compress(&e->Info);
    e->Created = true;
    e->Dest.Pub.init_destination = DestinationInit;
    e->Dest.Pub.empty_output_buffer = DestinationGrow;
    e->Dest.Pub.term_destination = DestinationTerm;
    e->Info.dest = &e->Dest.Pub;
    e->Info.image_width = JDIMENSION(rows->Width);
    e->Info.image_height = JDIMENSION(rows->Height);
    e->Info.input_components = 4;
    e->Info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&e->Info);
    if (grayscale)
        jpeg_set_colorspace(&e->Info, JCS_GRAYSCALE);
    jpeg_set_quality(&e->Info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&e->Info);
    if (dpi > 0) {
        e->Info.write_JFIF_header = TRUE;
        e->Info.density_unit = 1;
        e->Info.X_density = UINT16(dpi);
        e->Info.Y_density = UINT16(dpi);
    }
    jpeg_start_compress(&e->Info, TRUE);
    while (e->Info.next_scanline < e->Info.image_height) {
        // libjpeg only reads the row it is given.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(
            const_cast<uint32_t *>(rows->Row(int32_t(e->Info.next_scanline))));
        jpeg_write_scanlines(&e->Info, &row, 1);
    }
    jpeg_finish_compress(&e->Info);
    return true;
}

} // namespace

std::vector<uint8_t> EncodeJpeg(const TPixelBuffer &pixels, const TJpegWriteOptions &options)
{
    return EncodeJpeg(RowsOf(pixels), options);
}

std::vector<uint8_t> EncodeJpeg(const TPixelRows &pixels, const TJpegWriteOptions &options)
{
    if (pixels.Empty())
        throw EWriteError("JPEG: cannot write an empty picture");
    struct THolder {
        TEncoder E;
        THolder()
        {
            std::memset(&E, 0, sizeof E);
            InitError(E.Error);
            E.Info.err = &E.Error.Manager;
        }
        ~THolder()
        {
            if (E.Created)
                jpeg_destroy_compress(&E.Info);
            std::free(E.Dest.Data);
        }
    } h;
    int quality = options.Quality < 1 ? 1 : options.Quality > 100 ? 100 : options.Quality;
    int dpi = options.DotsPerInch > 65535 ? 65535 : options.DotsPerInch;
    if (!EncoderRun(&h.E, &pixels, quality, options.Progressive, options.Grayscale, dpi))
        throw EWriteError(std::string("JPEG: ") + h.E.Error.Message);
    return std::vector<uint8_t>(h.E.Dest.Data, h.E.Dest.Data + h.E.Dest.Size);
}

} // namespace qel
