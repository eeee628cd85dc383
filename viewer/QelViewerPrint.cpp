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
#include "viewer/QelPrintCommand.h"
#include "viewer/QelViewer.h"

namespace qel
{

void TQelViewer::PrintSetup1Click()
{
    TFormPin pin(*this);
    TQelPrinterSetup &setup = FActivePreview->PrinterSetup();
    setup.ApplyToPrinter();
    Dialogs().PrinterSetup(Printer());
    setup.ReadFromPrinter();
}

TQelPrintCommand TQelViewer::PrintCommand()
{
    return TQelPrintCommand{*this, *FActivePreview, this, [this](bool printing) {
                                FBusyFlags = printing ? (FBusyFlags | 2) : (FBusyFlags & ~2);
                                UpdateMenuState();
                            }};
}

void TQelViewer::sendprinterClick()
{
    PrintCommand().Run();
}

void TQelViewer::QuickPrint()
{
    PrintCommand().RunQuick();
}

namespace
{

// The window that shows a report while it is recorded (the output router's live preview, the
// engine's screen destination): a viewer owned by the application, which the run may outlive
// (the user closes it) or which may outlive the run. When the run lets go of it, the window no
// longer offers to stop it.
class TViewerHook : public TQelViewerHook
{
public:
    TViewerHook() : FToken(CreateViewerWindow()->Token()) {}
    ~TViewerHook() override
    {
        if (TQelViewer *v = Window()) {
            v->OnAbort = nullptr;
            v->SetGenerating(false);
        }
    }

    void SetGenerating(bool generating) override
    {
        if (TQelViewer *v = Window())
            v->SetGenerating(generating);
    }
    void AttachDocument(TQelQelFile &document) override
    {
        if (TQelViewer *v = Window())
            v->AttachDocument(document);
    }
    void Show() override
    {
        if (TQelViewer *v = Window())
            v->Show();
    }
    void AdoptDocument(std::unique_ptr<TQelQelFile> document) override
    {
        // Without a window left, the document is freed here.
        if (TQelViewer *v = Window())
            v->AdoptDocument(std::move(document));
    }
    void DropDocument() override
    {
        if (TQelViewer *v = Window())
            v->DropDocument();
    }
    void SetZoomIndex(int zoom) override
    {
        if (TQelViewer *v = Window())
            v->SetZoomIndex(zoom);
    }
    void UpdatePageInfo() override
    {
        if (TQelViewer *v = Window())
            v->UpdatePageInfo();
    }
    void SetAbortHandler(std::function<void()> handler) override
    {
        if (TQelViewer *v = Window()) {
            v->OnAbort = std::move(handler);
            v->UpdateMenuState();
        }
    }
    void ShowFailure(const AnsiString &message) override
    {
        if (TQelViewer *v = Window())
            Dialogs().MessageBox(AnsiToUtf8(message), v->Caption(), MB_OK | MB_ICONERROR);
    }
    void Close() override
    {
        if (TQelViewer *v = Window())
            v->Close();
    }

private:
    TQelViewer *Window() const { return FormOf<TQelViewer>(FToken); }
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
