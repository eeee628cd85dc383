// QelHost: plays the browser's part for the QelViewer control. It registers a control library
// into the registry store (as regsvr32 does), or opens a web page (local HTML with OBJECT tags)
// or a report URL full-page, hosts the control it finds in a window, runs a short list of
// scripted calls as a page script would, and can save a screenshot of the window.
//
//   QelHost --register LIB | --unregister LIB
//   QelHost [options] PAGE.html | URL
//     --scripted            answer the control's dialogs from the options below and print every
//                           message box ("message|caption|flags|text") instead of showing it;
//                           without it, every message box shown is printed as it shows
//                           ("shown message|caption|text")
//     --save-as FILE        the answer of the first save dialog (with --scripted)
//     --trusted             the page is trusted: no object safety asked for
//     --call NAME[=ARG]     after loading: reads the property NAME, or calls method NAME(ARG);
//                           prints "call NAME 0x<result> <value>"; repeatable
//     --size WxH            window size (default 800x600); the control fills the window and
//                           follows its size
//     --resize WxH          after the calls: resizes the window as the user does
//     --screenshot FILE     saves the window as PNG after the calls
//     --quit                ends after the calls instead of running until the window closes
//     --press-default       modal forms are answered by their default button, so that the print
//                           dialog prints: with --scripted instead of being cancelled; else as a
//                           person pressing Enter in each form once it shows (message boxes still
//                           wait for the person)
//     --close-while-printing  closes the window as the user does once the control's printing
//                           status window shows
//     --help                prints this usage
//
// The calls run once the page is up, from the host's event loop, as a page's script runs in a
// browser. Closing the window is leaving the page: the control is closed (which cancels a print
// run) and the host ends, whatever other windows of the control are still open and whatever
// they would ask.
//
// Exit status: 0 when the control was created and loaded (whatever Load answered), 1 when no
// control could be found or created, 2 for a usage error.
#include "platform/classes/ModalResult.h"
#include "platform/com/Download.h"
#include "platform/com/Registry.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/rtl/Files.h"
#include "viewer/host/ControlHost.h"
#include "viewer/host/ObjectTags.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

using namespace qel;

namespace
{

std::string Visible(const std::string &s)
{
    std::string r;
    for (char c : s) {
        if (c == '\r')
            r += "\\r";
        else if (c == '\n')
            r += "\\n";
        else
            r += c;
    }
    return r;
}

std::string Hex(HRESULT hr)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
    return buf;
}

void Say(const std::string &line)
{
    std::cout << line << std::endl;
}

const char Usage[] =
    "usage: QelHost --register LIB | --unregister LIB\n"
    "       QelHost [options] PAGE.html | URL\n"
    "options:\n"
    "  --scripted              answer the control's dialogs from the options below and print\n"
    "                          every message box instead of showing it (without it, every\n"
    "                          message box shown is printed)\n"
    "  --save-as FILE          the answer of the first save dialog (with --scripted)\n"
    "  --press-default         modal forms answer with their default button\n"
    "  --trusted               the page is trusted: no object safety asked for\n"
    "  --call NAME[=ARG]       reads the property NAME, or calls method NAME(ARG); repeatable\n"
    "  --size WxH              window size (default 800x600)\n"
    "  --resize WxH            after the calls: resizes the window as the user does\n"
    "  --screenshot FILE       saves the window as PNG after the calls\n"
    "  --close-while-printing  closes the window once the printing status window shows\n"
    "  --quit                  ends after the calls instead of running until the window closes\n"
    "  --help                  prints this usage\n";

// Sees the user close the host's window.
class TCloseWatch : public QObject
{
public:
    explicit TCloseWatch(std::function<void()> closed) : FClosed(std::move(closed)) {}
    bool Closed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && !Closed) {
            Closed = true;
            FClosed();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FClosed;
};

// Prints every message box the interactive dialogs show, as it shows.
class TShownMessages : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                Say("shown message|" + box->windowTitle().toStdString() + "|" +
                    Visible(box->text().toStdString()));
        return QObject::eventFilter(watched, event);
    }
};

// Dialog answers for a test run: every dialog is printed; message boxes answer OK, file dialogs
// take the queued names (else cancel), modal forms are cancelled (or answered by their default
// button) and printer setup is cancelled.
class THostDialogs : public TDialogService
{
public:
    std::deque<std::string> SaveNames, OpenNames;
    bool PressDefault = false;
    int MessageBox(const std::string &text, const std::string &caption, int flags) override
    {
        Say("message|" + caption + "|" + std::to_string(flags) + "|" + Visible(text));
        return IDOK;
    }
    bool OpenDialog(TFileDialog &d) override { return File("open", d, OpenNames); }
    bool SaveDialog(TFileDialog &d) override { return File("save", d, SaveNames); }
    bool PrinterSetup(TPrinter &) override
    {
        Say("printer-setup");
        return false;
    }
    int RunModal(TForm &form) override
    {
        Say("modal");
        if (!PressDefault)
            return mrCancel;
        form.PressDefault();
        return form.ModalResult() == mrNone ? mrCancel : form.ModalResult();
    }

private:
    bool File(const char *kind, TFileDialog &d, std::deque<std::string> &names)
    {
        Say(std::string(kind) + "|" + d.FileName + "|" + std::to_string(d.FilterIndex));
        if (names.empty())
            return false;
        d.FileName = names.front();
        names.pop_front();
        return true;
    }
};

// The interactive dialogs, where every modal form is answered by its default button once it
// shows, as a person pressing Enter; message boxes and everything else wait for the person.
class TPressingDialogs : public TInteractiveDialogs
{
public:
    int RunModal(TForm &form) override
    {
        QTimer::singleShot(0, form.Widget(), [&form] { form.PressDefault(); });
        return TInteractiveDialogs::RunModal(form);
    }
};

int Register(const std::string &lib, bool on)
{
    void *h = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::cerr << "Cannot load " << lib << ": " << ::dlerror() << "\n";
        return 1;
    }
    using TFn = HRESULT (*)();
    auto fn = reinterpret_cast<TFn>(::dlsym(h, on ? "DllRegisterServer" : "DllUnregisterServer"));
    HRESULT hr = fn ? fn() : E_FAIL;
    Say(std::string(on ? "register " : "unregister ") + Hex(hr));
    return Succeeded(hr) ? 0 : 1;
}

bool IsHtml(const std::string &target)
{
    const std::string ext = LowerFileExt(target.substr(0, target.find_first_of("?#")));
    return ext == ".html" || ext == ".htm";
}

std::string AsUrl(const std::string &target)
{
    if (target.find("://") != std::string::npos)
        return target;
    char real[4096];
    return "file://" + std::string(::realpath(target.c_str(), real) ? real : target.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    bool scripted = false, trusted = false, quit = false, closeWhilePrinting = false;
    bool pressDefault = false;
    std::string target, screenshot;
    int width = 800, height = 600, resizeWidth = 0, resizeHeight = 0;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> calls;
    auto dialogs = std::make_unique<THostDialogs>();
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--register" || a == "--unregister")
            return Register(next(), a == "--register");
        if (a == "--help") {
            std::cout << Usage;
            return 0;
        }
        if (a == "--scripted")
            scripted = true;
        else if (a == "--press-default")
            dialogs->PressDefault = pressDefault = true;
        else if (a == "--close-while-printing")
            closeWhilePrinting = true;
        else if (a == "--trusted")
            trusted = true;
        else if (a == "--quit")
            quit = true;
        else if (a == "--save-as")
            dialogs->SaveNames.push_back(next());
        else if (a == "--screenshot")
            screenshot = next();
        else if (a == "--size") {
            if (std::sscanf(next().c_str(), "%dx%d", &width, &height) != 2 || width <= 0 ||
                height <= 0) {
                std::cerr << "--size takes WxH\n";
                return 2;
            }
        } else if (a == "--resize") {
            if (std::sscanf(next().c_str(), "%dx%d", &resizeWidth, &resizeHeight) != 2 ||
                resizeWidth <= 0 || resizeHeight <= 0) {
                std::cerr << "--resize takes WxH\n";
                return 2;
            }
        } else if (a == "--call") {
            std::string c = next();
            size_t eq = c.find('=');
            calls.push_back(eq == std::string::npos
                                ? std::make_pair(c, std::make_pair(false, std::string()))
                                : std::make_pair(c.substr(0, eq), std::make_pair(true, c.substr(eq + 1))));
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "unknown option " << a << "\n" << Usage;
            return 2;
        } else {
            target = a;
        }
    }
    if (target.empty()) {
        std::cerr << Usage;
        return 2;
    }

    TRegistryStore store;
    try {
        store = LoadRegistry();
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // What to host: the first registered OBJECT of a page, or the control of a report URL.
    const std::string pageUrl = AsUrl(target);
    TCLSID clsid;
    std::vector<std::pair<std::string, std::string>> params;
    int w = width, h = height;
    if (IsHtml(target) && target.find("://") == std::string::npos) {
        std::ifstream f(target, std::ios::binary);
        std::stringstream html;
        html << f.rdbuf();
        bool found = false;
        for (const TObjectTag &tag : ReadObjectTags(html.str())) {
            if (InprocServerOf(store, tag.ClassID).empty())
                continue;
            clsid = tag.ClassID;
            for (auto [name, value] : tag.Params) {
                // URL values are relative to the page.
                if (name == "SRC" || name == "src" || name == "Src")
                    value = ResolveUrl(pageUrl, value);
                params.emplace_back(name, value);
            }
            if (tag.Width > 0 && tag.Height > 0) {
                w = tag.Width;
                h = tag.Height;
            }
            found = true;
            break;
        }
        if (!found) {
            std::cerr << "No registered control on " << target << "\n";
            return 1;
        }
    } else {
        std::string type = pageUrl.rfind("http", 0) == 0 ? UrlContentType(pageUrl) : std::string();
        if (!ClassForUrl(store, pageUrl, type, clsid)) {
            std::cerr << "No control shows " << pageUrl << " full-page\n";
            return 1;
        }
        params.emplace_back("SRC", pageUrl); // full-page: the URL is the control's SRC
    }
    std::string library = InprocServerOf(store, clsid);
    if (library.empty()) {
        std::cerr << "No in-process server for " << GuidToString(clsid) << "\n";
        return 1;
    }

    Application().Initialize();
    std::unique_ptr<TDialogService> service;
    if (scripted)
        service = std::move(dialogs);
    else if (pressDefault)
        service = std::make_unique<TPressingDialogs>();
    else
        service = std::make_unique<TInteractiveDialogs>();
    TDialogServiceScope scope(std::move(service));
    TShownMessages shownMessages;
    if (!scripted)
        QApplication::instance()->installEventFilter(&shownMessages);
    THostDialogs *hostDialogs = scripted ? static_cast<THostDialogs *>(&Dialogs()) : nullptr;
    QWidget window;
    window.setWindowTitle(QString::fromStdString(pageUrl));
    window.resize(w, h);
    int status = 0;
    {
        TControlHost host(hostDialogs ? static_cast<TDialogService *>(hostDialogs) : &Dialogs(), Say);
        try {
            host.Create(library, clsid, !trusted);
        } catch (const std::exception &e) {
            std::cerr << e.what() << "\n";
            return 1;
        }
        host.Load(params);
        // Leaving the page closes the control, also inside its own calls (a print run ends);
        // the host releases it and ends once those have returned. Every event loop is left at
        // once (exit, not quit: quit first asks each window to close, and a window of the
        // control may refuse, as the printing status window does while it asks whether to
        // cancel, which would drop the quit for good).
        TCloseWatch watch([&host] {
            host.CloseControl();
            QCoreApplication::exit(0);
        });
        window.installEventFilter(&watch);
        QTimer printWatch;
        if (closeWhilePrinting) {
            // The status window is the one window besides the host's that is shown and not
            // modal (the print dialog and message boxes are).
            QObject::connect(&printWatch, &QTimer::timeout, [&] {
                for (QWidget *other : QApplication::topLevelWidgets())
                    if (other != &window && other->isVisible() && !other->isModal() &&
                        !watch.Closed) {
                        Say("close window");
                        window.close();
                    }
            });
            printWatch.start(10);
        }
        window.show();
        host.Show(&window, w, h);
        QApplication::processEvents();
        auto script = [&] {
            for (const auto &[name, arg] : calls) {
                if (watch.Closed)
                    return;
                std::string value;
                HRESULT hr = host.Call(name, arg.first ? &arg.second : nullptr, value);
                Say("call " + name + " " + Hex(hr) + (value.empty() ? "" : " " + value));
                QApplication::processEvents();
            }
            if (resizeWidth > 0 && !watch.Closed) {
                window.resize(resizeWidth, resizeHeight);
                QApplication::processEvents();
            }
            if (!screenshot.empty() && !watch.Closed) {
                QApplication::processEvents();
                bool saved = window.grab().save(QString::fromStdString(screenshot), "PNG");
                Say(std::string("screenshot ") + (saved ? "saved" : "failed"));
            }
            if (quit && !watch.Closed)
                QCoreApplication::exit(0);
        };
        if (!watch.Closed) {
            QTimer::singleShot(0, script);
            QApplication::exec();
        }
        host.Close();
        Say("unload " + std::string(host.CanUnloadNow() == S_OK ? "S_OK" : "S_FALSE"));
    }
    return status;
}
