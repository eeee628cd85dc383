// Pictures and rich text of page playback.
#include "report/format/QelPlayGraphic.h"

#include "platform/classes/Stream.h"
#include "report/format/QelGraphicLoader.h"
#include "report/format/QelRtfDraw.h"

namespace qel
{

// Copies the bytes into a memory stream and lets the graphic loader read them. An empty view, a
// picture that loads but is empty, and any Exception thrown while loading all give null.
std::unique_ptr<TGraphic> LoadRecordGraphic(ByteView bytes)
{
    if (bytes.empty())
        return nullptr;
    try {
        TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        std::unique_ptr<TGraphic> graphic = LoadGraphicFromStream(stream);
        if (graphic && graphic->Empty())
            return nullptr;
        return graphic;
    } catch (const Exception &) {
        return nullptr; // unknown or damaged picture data
    }
}

void PlayRichText(TDeviceContext &dc, const TFont &font, bool useFont, int32_t first, int32_t end,
                  int ppiX, int ppiY, const TRect &rect, TStream &rtf)
{
    // Every setting goes onto the drawer before the rich text is loaded from rtf and drawn. first
    // and end become its StartPos and EndPos unchanged, and useFont is passed as UseFont.
    TQelRtfDraw draw;
    draw.SetFont(font);
    draw.UseFont = useFont;
    draw.SetDC(&dc);
    draw.StartPos = first;
    draw.EndPos = end;
    draw.PixelsPerInchX = ppiX;
    draw.PixelsPerInchY = ppiY;
    draw.Rect = rect;
    draw.LoadFromStream(rtf);
    draw.Draw();
}

} // namespace qel
