// The viewer window's printing (setup, print dialog, quick print) and the hooks through which
// the report code reaches it: live preview, message pumping and message boxes.
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/printing/Printer.h"
#include "platform/rtl/CodePage.h"
#include "report/format/QelMessagePump.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelUtil.h"
#include "viewer/QelDialogs.h"
#include "viewer/QelViewer.h"

namespace qel
{

void TQelViewer::PrintSetup1Click()
{
    TQelPrinterSetup &setup = FActivePreview->PrinterSetup();
    setup.ApplyToPrinter();
    Dialogs().PrinterSetup(Printer());
    setup.ReadFromPrinter();
}

namespace
{

// Marks the window busy printing for the length of a print run.
class TPrintingScope
{
public:
    TPrintingScope(int &flags, TQelViewer &viewer) : FFlags(flags), FViewer(viewer)
    {
        FFlags |= 2;
        FViewer.UpdateMenuState();
    }
    ~TPrintingScope()
    {
        FFlags &= ~2;
        FViewer.UpdateMenuState();
    }
    TPrintingScope(const TPrintingScope &) = delete;
    TPrintingScope &operator=(const TPrintingScope &) = delete;

private:
    int &FFlags;
    TQelViewer &FViewer;
};

} // namespace

void TQelViewer::sendprinterClick()
{
    TQelPreview *preview = FActivePreview;
    TQelPrinterSetup copy;
    copy.Assign(preview->PrinterSetup());
    TQelPrintDestination dialog;
    dialog.Viewer = this;
    dialog.Preview = preview;
    dialog.Setup = &preview->PrinterSetup();
    preview->PrinterSetup().ApplyToPrinter();
    if (dialog.ShowModal() != mrOk)
        return;
    TPrintingScope busy(FBusyFlags, *this);
    TQelPreviewStatus status(this);
    status.Preview = preview;
    status.Show();
    preview->UseChosenSetup = !preview->PrinterSetup().IsEqual(copy);
    preview->OnPrintPage = [&status](TQelPrinter &printer) { status.UpdatePage(printer); };
    preview->Print(dialog.FromPage, dialog.ToPage);
}

void TQelViewer::QuickPrint()
{
    TQelPreview *preview = FActivePreview;
    TPrintingScope busy(FBusyFlags, *this);
    TQelPreviewStatus status(this);
    status.Preview = preview;
    status.Show();
    preview->UseChosenSetup = false;
    preview->OnPrintPage = [&status](TQelPrinter &printer) { status.UpdatePage(printer); };
    preview->Print(0, 0);
}

namespace
{

// The output router's live-preview window: a viewer owned by the application, which the
// router may outlive (the user closes it) or which may outlive the router.
class TViewerHook : public TQelViewerHook
{
public:
    TViewerHook() : FToken(CreateViewerWindow()->Token()) {}

    void SetGenerating(bool generating) override
    {
        if (TQelViewer *v = FormOf<TQelViewer>(FToken))
            v->SetGenerating(generating);
    }
    void AttachDocument(TQelQelFile &document) override
    {
        if (TQelViewer *v = FormOf<TQelViewer>(FToken))
            v->AttachDocument(document);
    }
    void Show() override
    {
        if (TQelViewer *v = FormOf<TQelViewer>(FToken))
            v->Show();
    }
    void AdoptDocument(std::unique_ptr<TQelQelFile> document) override
    {
        // Without a window left, the document is freed here.
        if (TQelViewer *v = FormOf<TQelViewer>(FToken))
            v->AdoptDocument(std::move(document));
    }

private:
    std::weak_ptr<TForm *> FToken;
};

} // namespace

void InstallViewerHooks()
{
    Application().Initialize();
    SetQelViewerFactory([] { return std::make_shared<TViewerHook>(); });
    SetQelMessagePump([] { Application().ProcessMessages(); });
    SetQelReleaseHold([](bool hold) { Application().HoldReleases(hold); });
    SetQelMessageBoxHook([](const AnsiString &text, const AnsiString &caption, int type) {
        return Dialogs().MessageBox(AnsiToUtf8(text), AnsiToUtf8(caption), type);
    });
}

} // namespace qel
