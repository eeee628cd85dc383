// TQelViewer: the window in which a report is previewed on screen.
//
// One or two TQelPreview controls (two-page mode, with a draggable divider), a toolbar (save,
// print, close, zoom box, paging, page label, progress meter, stop), a main menu, and the print,
// progress and go-to-page dialogs. It opens, saves (as a report file or through any registered
// export filter) and prints report files on its own; the engine and the output router's
// live-preview mode feed it while a report is generated.
//
// Ownership: the window belongs to whoever holds it; made through CreateViewerWindow it belongs
// to the application and frees itself when closed (a deferred release). The previews' loaders
// own the documents they show and free them with the window; a document two previews share is
// freed once. A document attached while it is still being recorded (AttachDocument with a
// reference) stays its recorder's until AdoptDocument hands it over; if the window goes first,
// it lets go of it without freeing it.
//
// Engine calls, in order: SetZoomIndex -> AttachDocument -> OnAbort -> SetGenerating(true) ->
// (record pages, UpdatePageInfo after each) -> AdoptDocument (or DropDocument) ->
// SetGenerating(false). OnAbort is called when the user stops the run or closes the window while
// generating; Stop is enabled only while generating with an OnAbort to call.
#pragma once

#include "platform/forms/Form.h"
#include "report/format/QelOutputHooks.h"
#include "platform/forms/QelMeter.h"
#include "viewer/QelPreview.h"

#include <functional>
#include <memory>
#include <string>

namespace qel
{

class TQelViewer;
struct TQelPrintCommand;

// Initial folder of both file dialogs (empty unless a host sets it), UTF-8.
extern std::string ViewerInitialDir;
// Called with each new viewer at the end of its creation when set.
extern std::function<void(TQelViewer &viewer)> OnViewerCreate;

class TQelViewer : public TForm
{
public:
    explicit TQelViewer(TComponent *owner = nullptr);
    ~TQelViewer() override;

    //----- called by the engine and the output router
    // Shows a document the viewer owns from now on.
    void AttachDocument(std::unique_ptr<TQelQelFile> document);
    // Shows a document still being recorded; its recorder keeps it until AdoptDocument.
    void AttachDocument(TQelQelFile &document);
    // The recorder hands over the document attached by reference (any other is freed).
    void AdoptDocument(std::unique_ptr<TQelQelFile> document);
    // The recorder takes back or frees the document attached by reference: it is shown no more.
    void DropDocument();
    void SetZoomIndex(int zoom);
    void SetGenerating(bool generating);
    void UpdatePageInfo();
    std::function<void()> OnAbort;

    //----- own operations
    void SelectPreview(TQelPreview *preview);
    void UpdateMenuState();
    int PercentDone() const;
    // "Qel File (*.qel)|*.qel" and "|name|mask" for every active export filter, in list order.
    static std::string BuildSaveFilter();
    // The name for the save dialog's name box when the user picks type index (from 1).
    static std::string TypeChangeName(int index, const std::string &name);
    bool Generating() const { return FGenerating; }
    int BusyFlags() const { return FBusyFlags; }
    TQelPreview *ActivePreview() const { return FActivePreview; }

    //----- commands (menu items, buttons)
    void Open1Click();
    void Close1Click();
    void Save1Click();
    // Saves the active preview's document as type index (1: report file) to fileName.
    void SaveAs(const AnsiString &fileName, int filterIndex);
    void PrintSetup1Click();
    void sendprinterClick();
    void QuickPrint();
    void GotoPage1Click();
    void ZoomValuesChange();
    void SynchronizedClick();
    void TwoPagesClick();
    void ViewToolbarClick();
    void ToolBarDblClick();
    void StopClick();
    void NavigateClick(int which); // 0 first, 1 prior, 2 next, 3 last

    //----- divider drag (client coordinates of the divider)
    void DividerMouseDown(int x);
    void DividerMouseMove(int x);
    void DividerMouseUp();
    bool DividerDragging() const { return FDividerDragging; }

    //----- components
    TQelPreview *LeftPreview;
    TQelPreview *RightPreview;
    TPanel *Divider;
    TPanel *CursorPosition;
    TPanel *ToolBar;
    TSpeedButton *btnSave;
    TSpeedButton *sendprinter;
    TSpeedButton *btnClose;
    TComboBox *ZoomValues;
    TSpeedButton *firstpage;
    TSpeedButton *PreviousPage;
    TSpeedButton *NextPage;
    TSpeedButton *LastPage;
    TLabel *PageNum;
    TQelMeter *LoadMeter;
    TSpeedButton *Stop;
    TMainMenu *MainMenu1;
    TMenuItem *File1, *Open1, *Close1, *Save1, *PrintSetup1, *Print1, *Exit1;
    TMenuItem *Options1, *Synchronized, *ViewToolbar, *TwoPages;
    TMenuItem *Navigate1, *Next1, *Prior1, *First1, *Last1, *GotoPage1;
    TTimer *RefreshTimer; // page info while generating

private:
    void BuildComponents();
    void LoadTexts();
    TQelPreview *OtherPreview() const;
    bool SharedDocument() const;
    void LetGoOfBorrowed(TQelPreview *preview);
    void PreviewScrolled(TQelPreview *preview, bool vertical);
    void CloseQuery();
    TQelPrintCommand PrintCommand();

    TQelPreview *FActivePreview = nullptr;
    bool FDividerDragging = false;
    bool FGenerating = false;
    int FBusyFlags = 0;
    bool FFirstPaintPending = true;
    TQelQelFile *FBorrowed = nullptr; // shown while its recorder still owns it
    std::string FInitialDir;          // of both file dialogs
};

// A viewer owned by the application that frees itself when closed.
TQelViewer *CreateViewerWindow();

// Installs the viewer as the output router's live-preview window, the application's message
// pump as the report code's, and message boxes through the dialog service.
void InstallViewerHooks();

} // namespace qel
