/*
 * Provides the dialog service: parsing of "text|mask" file filters, completion of save names with
 * an extension, application of printer setup choices, a process-wide slot holding the installed
 * service, and two services built on these helpers. TInteractiveDialogs shows Qt message, file,
 * colour and font dialogs and the printer setup form. TScriptedDialogs answers each request from a
 * per-kind queue and records it in Calls. Both file dialog paths finish a save name through
 * SaveNameWithExtension, and both printer paths finish through ApplyPrinterSetupChoice, so a test
 * exercises the same completion rules as the real dialogs.
 */
#include "platform/forms/Dialogs.h"

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/forms/PrinterSetupForm.h"
#include "platform/forms/QtBridge.h"
#include "platform/printing/Printer.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace qel
{

// Cuts at every '|' and then pairs the parts; an odd part left at the end is a text without its
// mask. For example "A|*.a|B" gives parts {"A","*.a","B"} and the single pair ("A","*.a"); an
// empty filter gives one empty part and no pairs.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string &filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        // When no bar is left, npos as the length takes the rest of the string, so the last part
        // is always pushed before the loop ends.
        parts.push_back(filter.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

namespace
{

// "*.qel;*.qez" as a file dialog's pattern list: "*.qel *.qez".
std::string PatternList(const std::string &mask)
{
    std::string patterns = mask;
    for (char &ch : patterns)
        if (ch == ';')
            ch = ' ';
    return patterns;
}

// ".qel" for the first pattern of a filter entry when it names one extension, else "".
std::string TypeExtension(const std::string &mask)
{
    // Only the first pattern before ';' counts, so "*.qel;*.qez" yields ".qel"; a first pattern
    // that is "*." alone, does not start with "*.", or still holds a '*' or '?' after the star
    // (such as "*.*") yields "".
    const std::string first = mask.substr(0, mask.find(';'));
    if (first.rfind("*.", 0) != 0 || first.size() < 3)
        return std::string();
    const std::string ext = first.substr(1);
    return ext.find_first_of("*?") == std::string::npos ? ext : std::string();
}

} // namespace

std::string FileFilterLabel(const std::string &text, const std::string &mask)
{
    // For example "Models" with "*.qel;*.qez" gives "Models (*.qel *.qez)".
    const std::string shown = "(" + PatternList(mask) + ")";
    // Patterns the text ends with in parentheses give way to the whole list, shown once.
    if (!text.empty() && text.back() == ')') {
        const size_t open = text.rfind('(');
        // A closing parenthesised group counts as patterns only when it holds a '*', so "Notes
        // (draft)" with "*.txt" keeps its text and shows "Notes (draft) (*.txt)".
        if (open != std::string::npos && text.find('*', open) != std::string::npos)
            return text.substr(0, open) + shown;
    }
    return text + " " + shown;
}

std::string SaveNameWithExtension(const TFileDialog &dialog, const std::string &name)
{
    const size_t slash = name.find_last_of('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    // Only the part after the last '/' is checked: any dot in it, even a leading one, keeps the
    // name as typed, and a name ending in '/' is returned unchanged.
    if (file.empty() || file.find('.') != std::string::npos)
        return name;
    // The extension of the chosen type wins over DefaultExt. With filter "Model|*.qel|All|*.*",
    // "/d/out" gives "/d/out.qel" at index 1; at index 2 "*.*" names no extension, so DefaultExt
    // "txt" gives "/d/out.txt", and an empty DefaultExt leaves "/d/out".
    const auto filters = ParseFileFilter(dialog.Filter);
    std::string ext;
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= static_cast<int>(filters.size()))
        ext = TypeExtension(filters[static_cast<size_t>(dialog.FilterIndex - 1)].second);
    if (ext.empty() && !dialog.DefaultExt.empty())
        ext = "." + dialog.DefaultExt;
    return name + ext;
}

void ApplyDeviceModeChanges(TDeviceMode &target, const TDeviceMode &changes)
{
    // Copies each single-bit field below DM_FORMNAME through SetField; the form name is a string
    // and goes through its own setter.
    for (uint32_t bit = 1; bit != DM_FORMNAME; bit <<= 1)
        if (changes.Has(bit))
            target.SetField(bit, changes.Field(bit));
    if (changes.Has(DM_FORMNAME))
        target.SetFormName(changes.dmFormName);
}

void ApplyPrinterSetupChoice(TPrinter &printer, const TPrinterSetupChoice &choice)
{
    // -2 means the dialog left the printer alone. The printer is switched before the device mode
    // is fetched, so the changes land on the selected printer's settings.
    if (choice.PrinterIndex != -2 && choice.PrinterIndex != printer.PrinterIndex())
        printer.SetPrinterIndex(choice.PrinterIndex);
    TDeviceMode &mode = printer.DeviceMode();
    ApplyDeviceModeChanges(mode, choice.Changes);
    // The form name names the paper before the code does: a paper picked by code takes its
    // form name along, or leaves none where the printer lists no paper of that code.
    if (choice.Changes.Has(DM_PAPERSIZE) && !choice.Changes.Has(DM_FORMNAME)) {
        const TPrinterPaper *paper = printer.Capabilities().PaperByCode(mode.dmPaperSize);
        // A paper the printer does not list, or one whose code is DMPAPER_USER, clears the form
        // name instead of keeping a name that no longer matches the paper code.
        if (paper && paper->Code != DMPAPER_USER)
            mode.SetFormName(paper->Name);
        else
            mode.Clear(DM_FORMNAME);
    }
}

namespace
{

std::unique_ptr<TDialogService> &Installed()
{
    // Null until a service is installed; it lives for the whole process, and its owned service is
    // destroyed at exit.
    static std::unique_ptr<TDialogService> service;
    return service;
}

} // namespace

TDialogService &Dialogs()
{
    static TInteractiveDialogs interactive;
    // An installed service wins; with none installed, the one static interactive service is used.
    return Installed() ? *Installed() : interactive;
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service)
{
    // Swapping hands back whatever was installed, null included, so restoring that value brings
    // back exactly the previous state.
    std::swap(service, Installed());
    return service;
}

//----- the interactive service

int TInteractiveDialogs::MessageBox(const std::string &text, const std::string &caption,
                                    int flags)
{
    // Initializes the application before any Qt widget is built here.
    Application().Initialize();
    QMessageBox box;
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    // The high nibble of flags picks the icon and the low nibble picks the buttons: MB_YESNO |
    // MB_ICONQUESTION (0x24) shows the question icon with Yes and No.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct TChoice {
        QMessageBox::StandardButton Button;
        int Answer;
    };
    std::vector<TChoice> choices;
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO},
                   {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const TChoice &c : choices)
        buttons |= c.Button;
    box.setStandardButtons(buttons);
    // exec answers the standard button that was pressed; it is mapped back to its ID answer.
    const int pressed = box.exec();
    for (const TChoice &c : choices)
        if (pressed == c.Button)
            return c.Answer;
    // For a press that matches none of the choices, such as closing the box, the answer is IDOK
    // for a plain OK box and IDCANCEL for every other button set.
    return (flags & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

namespace
{

bool RunFileDialog(TFileDialog &d, bool save)
{
    Application().Initialize();
    QFileDialog dialog;
    // Uses the Qt-drawn dialog, whose name box the type-change handler below finds by the object
    // name "fileNameEdit".
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog accepts only a file that exists; a save dialog accepts any name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Without a title of its own, a file dialog is named for what it does (not for the program).
    dialog.setWindowTitle(Q(!d.Title.empty() ? d.Title : save ? "Save As" : "Open"));
    QStringList filters;
    for (const auto &[text, mask] : ParseFileFilter(d.Filter))
        filters << Q(FileFilterLabel(text, mask));
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1; a value outside the list keeps Qt's own first filter.
    if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
        dialog.selectNameFilter(filters[d.FilterIndex - 1]);
    // The chosen type's extension goes to a name typed without one (before the dialog asks
    // whether to replace a file of that name).
    auto suffixFor = [&](int index) {
        TFileDialog chosen = d;
        chosen.FilterIndex = index;
        const std::string named = SaveNameWithExtension(chosen, "x");
        return named.size() > 2 ? Q(named.substr(2)) : QString();
    };
    if (save) {
        dialog.setDefaultSuffix(suffixFor(d.FilterIndex));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
            // A filter not found in the list gives index 0, which SaveNameWithExtension treats as
            // out of range, so DefaultExt is used.
            dialog.setDefaultSuffix(suffixFor(static_cast<int>(filters.indexOf(filter)) + 1));
        });
    }
    if (!d.InitialDir.empty())
        dialog.setDirectory(Q(d.InitialDir));
    if (!d.FileName.empty())
        dialog.selectFile(Q(d.FileName));
    if (d.OnTypeChange) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&](const QString &filter) {
                             const int index = static_cast<int>(filters.indexOf(filter)) + 1;
                             auto *edit = dialog.findChild<QLineEdit *>("fileNameEdit");
                             // With no name box found, the handler receives an empty name, and an
                             // answer cannot be written back anywhere.
                             const std::string name = edit ? U(edit->text()) : std::string();
                             const std::string replaced = d.OnTypeChange(index, name);
                             if (!replaced.empty() && edit)
                                 edit->setText(Q(replaced));
                         });
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // A selected filter missing from the list gives -1 + 1 = 0, which is raised to 1 because
    // indexes count from 1.
    d.FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (d.FilterIndex < 1)
        d.FilterIndex = 1;
    d.FileName = U(dialog.selectedFiles().front());
    if (save)
        d.FileName = SaveNameWithExtension(d, d.FileName);
    return true;
}

} // namespace

bool TInteractiveDialogs::OpenDialog(TFileDialog &dialog)
{
    return RunFileDialog(dialog, false);
}

bool TInteractiveDialogs::SaveDialog(TFileDialog &dialog)
{
    return RunFileDialog(dialog, true);
}

bool TDialogService::ColorDialog(TColor &)
{
    // The base service has no colour dialog; it reports that nothing was chosen and leaves the
    // colour as it was.
    return false;
}

bool TDialogService::FontDialog(TControlFont &)
{
    return false;
}

bool TInteractiveDialogs::ColorDialog(TColor &color)
{
    const TColorRef rgb = ColorToRGB(color);
    // The colour reference keeps red in the low byte, then green, then blue.
    const QColor chosen = QColorDialog::getColor(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    // Qt answers an invalid colour when the dialog is cancelled.
    if (!chosen.isValid())
        return false;
    color = TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    return true;
}

bool TInteractiveDialogs::FontDialog(TControlFont &font)
{
    QFont initial(Q(font.Name));
    // Height may be negative (a pixel height); the magnitude is used, and it is at least 1 so Qt
    // gets a valid pixel size.
    initial.setPixelSize(std::max(1, std::abs(font.Height)));
    initial.setBold(font.Bold);
    initial.setItalic(font.Italic);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial);
    if (!ok)
        return false;
    font.Name = U(chosen.family());
    const int pixels =
        chosen.pixelSize() > 0 ? chosen.pixelSize() : int(chosen.pointSizeF() * 96 / 72 + 0.5);
    font.Height = -pixels;
    font.Bold = chosen.bold();
    font.Italic = chosen.italic();
    return true;
}

bool TInteractiveDialogs::PrinterSetup(TPrinter &printer)
{
    const int before = printer.PrinterIndex();
    TPrinterSetupForm form(printer);
    // The form may switch the printer while it is open, so a cancel puts the original printer
    // back.
    if (form.ShowModal() != mrOk) {
        if (printer.PrinterIndex() != before)
            printer.SetPrinterIndex(before);
        return false;
    }
    TPrinterSetupChoice choice = form.Choice();
    // A printer switched inside the form becomes the choice when the form reports none, so that
    // switch is kept.
    if (printer.PrinterIndex() != before && choice.PrinterIndex == -2)
        choice.PrinterIndex = printer.PrinterIndex();
    ApplyPrinterSetupChoice(printer, choice);
    return true;
}

int TInteractiveDialogs::RunModal(TForm &form)
{
    return form.ExecModal();
}

//----- the scripted service

int TScriptedDialogs::MessageBox(const std::string &text, const std::string &caption, int flags)
{
    // The call is recorded before the queue is checked, so an unscripted box still appears in
    // Calls when the exception is raised.
    FCalls.push_back({"message", text, caption, flags, {}, {}});
    if (FMessages.empty())
        throw EScriptedDialog("message box not scripted: " + text);
    const int answer = FMessages.front();
    FMessages.pop_front();
    return answer;
}

bool TScriptedDialogs::FileDialog(const char *kind, TFileDialog &dialog)
{
    // Flags records the filter index on entry and Text records the filter; NameBoxes is filled as
    // the type changes run.
    TCall call{kind, dialog.Filter, dialog.Title, dialog.FilterIndex, {}, dialog.InitialDir};
    if (FFiles.empty()) {
        FCalls.push_back(call);
        throw EScriptedDialog(std::string(kind) + " dialog not scripted");
    }
    TFileAnswer answer = FFiles.front();
    FFiles.pop_front();
    std::string name = dialog.FileName;
    // Each queued type change runs OnTypeChange on the current name, as the Qt handler does;
    // NameBoxes records the name after every change, whether or not the change replaced it.
    for (int index : answer.TypeChanges) {
        if (dialog.OnTypeChange) {
            const std::string replaced = dialog.OnTypeChange(index, name);
            if (!replaced.empty())
                name = replaced;
        }
        call.NameBoxes.push_back(name);
    }
    // A cancelled dialog is still recorded, but it leaves FileName and FilterIndex as they were.
    FCalls.push_back(call);
    if (!answer.Ok)
        return false;
    dialog.FileName = answer.FileName.empty() ? name : answer.FileName;
    dialog.FilterIndex = answer.FilterIndex;
    if (std::string(kind) == "save")
        dialog.FileName = SaveNameWithExtension(dialog, dialog.FileName);
    return true;
}

bool TScriptedDialogs::OpenDialog(TFileDialog &dialog)
{
    return FileDialog("open", dialog);
}

bool TScriptedDialogs::SaveDialog(TFileDialog &dialog)
{
    return FileDialog("save", dialog);
}

bool TScriptedDialogs::PrinterSetup(TPrinter &printer)
{
    FCalls.push_back({"printer", AnsiString(), AnsiString(), 0, {}, {}});
    if (FPrinters.empty())
        throw EScriptedDialog("printer setup dialog not scripted");
    TPrinterScript script = std::move(FPrinters.front());
    FPrinters.pop_front();
    TPrinterSetupChoice choice;
    // The script fills the choice; when it answers false, nothing is applied to the printer.
    if (!script(choice))
        return false;
    ApplyPrinterSetupChoice(printer, choice);
    return true;
}

bool TScriptedDialogs::ColorDialog(TColor &color)
{
    // Flags records the colour the dialog opened on.
    FCalls.push_back({"color", AnsiString(), AnsiString(), int(color), {}, {}});
    if (FColors.empty())
        throw EScriptedDialog("colour dialog not scripted");
    TColorScript script = std::move(FColors.front());
    FColors.pop_front();
    return script(color);
}

bool TScriptedDialogs::FontDialog(TControlFont &font)
{
    // Text records the face name and Flags records the height the dialog opened on.
    FCalls.push_back({"font", font.Name, AnsiString(), font.Height, {}, {}});
    if (FFonts.empty())
        throw EScriptedDialog("font dialog not scripted");
    TFontScript script = std::move(FFonts.front());
    FFonts.pop_front();
    return script(font);
}

int TScriptedDialogs::RunModal(TForm &form)
{
    // The caption is recorded as both Text and Caption; the script's return value becomes the
    // form's modal result.
    FCalls.push_back({"modal", form.Caption(), form.Caption(), 0, {}, {}});
    if (FModals.empty())
        throw EScriptedDialog("modal form not scripted: " + form.Caption());
    TModalScript script = std::move(FModals.front());
    FModals.pop_front();
    return script(form);
}

} // namespace qel
