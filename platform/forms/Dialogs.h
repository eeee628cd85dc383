// The dialog service: every message box, file dialog, printer setup dialog and modal form of
// the program goes through one object, so that a test can answer them from a script.
//
// Dialogs() is the installed service: the interactive one (Qt dialogs, modal loops) unless a
// test installed another with SetDialogService. Tests install a TScriptedDialogs (below) and
// queue the answers; a dialog asked for with no answer queued raises EScriptedDialog at once,
// so nothing modal ever blocks a test.
//
// How a GUI library registers its dialogs: build each dialog as a TForm subclass (Form.h) in the
// library's GUI part and show it with form.ShowModal(), which calls Dialogs().RunModal(form).
// At start-up the program calls the library's install function, which hands its dialogs to the
// non-GUI library's hooks (for example the export host's SetSetupDialogHook, the engine's
// preview, prompt and status hooks). The non-GUI library never includes this header.
//
// How a test scripts answers:
//     auto scripted = std::make_unique<TScriptedDialogs>();
//     TScriptedDialogs &dialogs = *scripted;
//     TDialogServiceScope scope(std::move(scripted));        // restores the previous service
//     dialogs.QueueModal([](TForm &form) { ...click its buttons...; return form.ModalResult(); });
//     dialogs.QueueFile({"out.qel", 1});
//     dialogs.QueueMessage(IDYES);
//     ... run the code under test ...
//     EXPECT_TRUE(dialogs.Done());   // every queued answer was used
//
// File dialog filters are written "text|mask|text|mask" (masks joined by ";"); filter indexes
// count from 1. Texts and names are UTF-8.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/printing/DeviceMode.h"
#include "platform/rtl/Exceptions.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qel
{

class TForm;
class TPrinter;

//----- message boxes: buttons, icons and answers (numbered as the system numbers them)
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_YESNOCANCEL = 0x03;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Splits "text|mask|text|mask" into (text, mask) pairs; a text without its mask is dropped.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string &filter);

struct TFileDialog {
    std::string Title; // empty: "Open" or "Save As"
    std::string Filter;
    int FilterIndex = 1;
    // Without the dot. A save dialog gives a name typed without extension the extension of the
    // chosen type when that type names one ("*.qel"), else this one (SaveNameWithExtension).
    std::string DefaultExt;
    std::string InitialDir;
    std::string FileName; // in: the proposed name; out: the chosen path
    // The user chose another type (index from 1) while the name box held name; the answer
    // replaces the name box's text (a name without folder); empty leaves it.
    std::function<std::string(int filterIndex, const std::string &name)> OnTypeChange;
};

// What a printer setup dialog changed: the printer chosen (-2 unchanged, -1 the default) and
// the device settings whose DM_ bits are set in Changes.dmFields. Applying it changes only
// those values, as a printer's device settings take a partial device mode.
struct TPrinterSetupChoice {
    int PrinterIndex = -2;
    TDeviceMode Changes;
};
// Copies the fields marked in changes.dmFields (and the form name with DM_FORMNAME) into target.
void ApplyDeviceModeChanges(TDeviceMode &target, const TDeviceMode &changes);
// Selects the chosen printer and applies the changes to its settings; a paper size changed
// without a form name sets the form name of that paper (none for a paper the printer lacks).
void ApplyPrinterSetupChoice(TPrinter &printer, const TPrinterSetupChoice &choice);

// The text a file dialog's type list shows for a filter entry: the text followed by its patterns
// in parentheses; patterns the text already ends with in parentheses are replaced by them
// ("Web (*.htm)" with "*.htm;*.html" shows "Web (*.htm *.html)").
std::string FileFilterLabel(const std::string &text, const std::string &mask);
// The name a save dialog answers when the user typed name with the dialog's FilterIndex chosen.
std::string SaveNameWithExtension(const TFileDialog &dialog, const std::string &name);

class TDialogService
{
public:
    virtual ~TDialogService() = default;

    // Shows a message box (MB_ flags); answers the button pressed (IDOK .. IDNO).
    virtual int MessageBox(const std::string &text, const std::string &caption, int flags) = 0;
    // File dialogs: true with dialog.FileName and dialog.FilterIndex set, false when cancelled.
    virtual bool OpenDialog(TFileDialog &dialog) = 0;
    virtual bool SaveDialog(TFileDialog &dialog) = 0;
    // The printer setup dialog over the printer object; true when its choice was applied.
    virtual bool PrinterSetup(TPrinter &printer) = 0;
    // Runs a form modally; answers its modal result.
    virtual int RunModal(TForm &form) = 0;
    // The colour dialog, opened on color; true with the chosen colour in it. A service without
    // one answers false (nothing chosen).
    virtual bool ColorDialog(TColor &color);
    // The font dialog, opened on font (face, height, bold, italic, colour); true with the
    // chosen font in it. A service without one answers false.
    virtual bool FontDialog(TControlFont &font);
};

TDialogService &Dialogs();
// Installs a service (null: the interactive one again); returns the previous one.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

// Installs a service for the scope's lifetime and restores the previous one after.
class TDialogServiceScope
{
public:
    explicit TDialogServiceScope(std::unique_ptr<TDialogService> service)
        : FPrevious(SetDialogService(std::move(service)))
    {
    }
    ~TDialogServiceScope() { SetDialogService(std::move(FPrevious)); }
    TDialogServiceScope(const TDialogServiceScope &) = delete;
    TDialogServiceScope &operator=(const TDialogServiceScope &) = delete;

private:
    std::unique_ptr<TDialogService> FPrevious;
};

// The interactive service: Qt message boxes and file dialogs, the printer setup form of
// PrinterSetupForm.h, and real modal loops.
class TInteractiveDialogs : public TDialogService
{
public:
    int MessageBox(const std::string &text, const std::string &caption, int flags) override;
    bool OpenDialog(TFileDialog &dialog) override;
    bool SaveDialog(TFileDialog &dialog) override;
    bool PrinterSetup(TPrinter &printer) override;
    int RunModal(TForm &form) override;
    bool ColorDialog(TColor &color) override;
    bool FontDialog(TControlFont &font) override;
};

// A dialog was asked for that the test's script did not expect.
class EScriptedDialog : public Exception
{
public:
    using Exception::Exception;
};

// Answers from queues, one queue per kind of dialog, and records every dialog asked for.
class TScriptedDialogs : public TDialogService
{
public:
    struct TFileAnswer {
        std::string FileName; // the chosen name; empty: the name the type changes left
        int FilterIndex = 1;
        bool Ok = true;
        std::vector<int> TypeChanges; // types the "user" picks in turn before answering
    };
    struct TCall {
        std::string Kind; // "message", "open", "save", "printer", "modal", "color", "font"
        std::string Text; // message text, file dialog filter, form caption
        std::string Caption;
        int Flags = 0;                       // message box flags; file dialog filter index
        std::vector<std::string> NameBoxes;  // file dialogs: the name box after each type change
        std::string InitialDir;
    };
    using TModalScript = std::function<int(TForm &form)>;
    using TPrinterScript = std::function<bool(TPrinterSetupChoice &choice)>;
    using TColorScript = std::function<bool(TColor &color)>;
    using TFontScript = std::function<bool(TControlFont &font)>;

    void QueueMessage(int answer) { FMessages.push_back(answer); }
    void QueueFile(TFileAnswer answer) { FFiles.push_back(std::move(answer)); }
    void QueuePrinterSetup(TPrinterScript script) { FPrinters.push_back(std::move(script)); }
    void QueueModal(TModalScript script) { FModals.push_back(std::move(script)); }
    void QueueColor(TColorScript script) { FColors.push_back(std::move(script)); }
    void QueueFont(TFontScript script) { FFonts.push_back(std::move(script)); }

    bool Done() const
    {
        return FMessages.empty() && FFiles.empty() && FPrinters.empty() && FModals.empty() &&
               FColors.empty() && FFonts.empty();
    }
    const std::vector<TCall> &Calls() const { return FCalls; }

    int MessageBox(const std::string &text, const std::string &caption, int flags) override;
    bool OpenDialog(TFileDialog &dialog) override;
    bool SaveDialog(TFileDialog &dialog) override;
    bool PrinterSetup(TPrinter &printer) override;
    int RunModal(TForm &form) override;
    bool ColorDialog(TColor &color) override;
    bool FontDialog(TControlFont &font) override;

private:
    bool FileDialog(const char *kind, TFileDialog &dialog);
    std::deque<int> FMessages;
    std::deque<TFileAnswer> FFiles;
    std::deque<TPrinterScript> FPrinters;
    std::deque<TModalScript> FModals;
    std::deque<TColorScript> FColors;
    std::deque<TFontScript> FFonts;
    std::vector<TCall> FCalls;
};

} // namespace qel
