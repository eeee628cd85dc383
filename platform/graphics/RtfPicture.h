// Pictures held by rich text: the "{\pict ...}" group of an RTF document decoded into a picture
// and drawn into a box of a device context. This is the painter the rich-text engine draws its
// embedded pictures with.
//
// Kinds: \dibitmap (a packed device-independent bitmap), \jpegblip, \pngblip, \emfblip and
// \wmetafile (a Windows metafile without its placeable header; its window extent gives the
// picture's shape). Data comes as hexadecimal digits or after \binN. A group of another kind, or
// damaged data, gives no picture and draws nothing: rich text with a bad picture still shows its
// text. Nothing here keeps state; the caller owns the device context.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qel
{

enum TRtfPictureKind : uint8_t { rpUnknown, rpDib, rpJpeg, rpPng, rpEmf, rpWmf };

struct TRtfPictureData {
    TRtfPictureKind Kind = rpUnknown;
    std::vector<uint8_t> Data;
};

// The kind and data bytes of a picture group (kind rpUnknown when it names none we draw).
TRtfPictureData ParseRtfPicture(ByteView group);

// The decoded picture; null when the group holds none that can be drawn.
std::unique_ptr<TGraphic> RtfPictureGraphic(ByteView group);

// Draws the picture stretched into box (logical units of dc); the device context's state is
// left as it was. False when the group holds no drawable picture.
bool DrawRtfPicture(TDeviceContext &dc, const TRect &box, ByteView group);

} // namespace qel
