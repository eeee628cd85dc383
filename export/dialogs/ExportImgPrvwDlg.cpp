// The background picture's preview window.
#include "export/dialogs/ExportDialogs.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>

namespace qel
{

// The paint handler clears the box to the window colour, then draws the raster at its origin when
// SetPicture has made one.
TZqQelExportImgPrvwDlg::TZqQelExportImgPrvwDlg(TComponent *owner) : TForm(owner)
{
    SetCaption(LoadStrUtf8(65046));
    SetPosition(poScreenCenter);
    SetBorderIcons(false);
    pnlBgImgPrvw = Create<TPanel>(this);
    pnlBgImgPrvw->SetBevelOuter(bvNone);
    pnlBgImgPrvw->SetColor(clWindow);
    pnlBgImgPrvw->SetAlign(alClient);
    imgBgImgPrvw = Create<TPaintBox>(pnlBgImgPrvw);
    imgBgImgPrvw->OnPaint = [this](TObject *, TPaintCanvas &canvas) {
        canvas.FillRect(TRect{0, 0, canvas.Width(), canvas.Height()}, clWindow);
        if (FRaster)
            canvas.DrawRaster(0, 0, *FRaster);
    };
}

TZqQelExportImgPrvwDlg::~TZqQelExportImgPrvwDlg() = default;

void TZqQelExportImgPrvwDlg::SetPicture(const TPicture &picture)
{
    // An empty picture still gets a 1×1 raster.
    const int w = std::max(picture.Width(), 1), h = std::max(picture.Height(), 1);
    FRaster = std::make_unique<TRasterDeviceContext>(w, h);
    TCanvas canvas;
    canvas.SetHandle(FRaster.get());
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(TRect{0, 0, w, h});
    if (TGraphic *graphic = picture.Graphic())
        graphic->Draw(canvas, TRect{0, 0, w, h});
    // The canvas lets go of the raster before going out of scope; FRaster stays owned by the
    // dialog.
    canvas.SetHandle(nullptr);
    // The picture at its own size, inside the panel's border on every side.
    SetClientSize(w + 2 * BorderWidth, h + 2 * BorderWidth);
    imgBgImgPrvw->SetBounds(BorderWidth, BorderWidth, w, h);
}

} // namespace qel
