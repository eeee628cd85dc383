/*
 * Tests the viewer control end to end. Each test makes a control through the class factory, with
 * its scratch folder and download cache set up by ControlTest. It then drives the control through
 * its COM interfaces (dispatch, property-bag persistence, connection points, OLE object, object
 * safety) or by calling its button handlers directly. It checks the preview, the buttons, the
 * cache folder and the dialog calls recorded by the scripted dialog service. Every answer a dialog
 * will need is queued on Script() before the action that opens it. Printing tests install a fake
 * printer backend and put back the default fakes with InstallFakePrinters before they return.
 */
#include "viewer/control/tests/ControlFixture.h"

#include "platform/classes/Stream.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/ZStream.h"
#include "platform/forms/Application.h"
#include "report/format/QelMessagePump.h"
#include "viewer/QelDialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "report/format/tests/TestPrinters.h"
#include "viewer/control/DialogSite.h"
#include "viewer/control/QelViewerServer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include <fstream>
#include <iterator>

namespace qel::test
{

// Gives each test its own folder, so files written, saved or downloaded by one test never meet
// another's.
ControlTest::ControlTest()
{
    // mkdtemp rewrites the six X's in place to make a unique folder, so the template must be a
    // writable array, not a string literal.
    char tmpl[] = "/tmp/qelxXXXXXX";
    Dir = std::string(::mkdtemp(tmpl)) + "/";
    // The cache is named beneath Dir, so the destructor's removal of Dir also removes every
    // download, and CountFiles(Cache) sees only this test's copies.
    Cache = Dir + "cache/";
    ::setenv("QEL_CACHE_DIR", Cache.c_str(), 1);
    // Every test starts from the same fake printer set. With these fakes the print buttons stay
    // disabled, as PrintingNeedsAPrinter shows; tests that install a printer call this again
    // before returning.
    InstallFakePrinters();
}

// Unsets the cache variable first so nothing made afterwards points into the folder that is about
// to go, then deletes the folder with everything tests left in it: saved files, links and pipes.
ControlTest::~ControlTest()
{
    ::unsetenv("QEL_CACHE_DIR");
    std::system(("rm -rf " + Dir).c_str());
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value; on failure the error is recorded and the possibly empty pointer is returned to
// the test.
TComPtr<IQelViewerX> ControlTest::NewControl()
{
    TComPtr<IClassFactory> factory;
    EXPECT_EQ(QelGetClassObject(CLASS_QelViewerX, IID_IClassFactory, factory.Out()), S_OK);
    TComPtr<IQelViewerX> control;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IQelViewerX, control.Out()), S_OK);
    return control;
}

// Goes through IPersistPropertyBag::Load, the path a container takes when it sets the control up
// from its page, rather than through LoadFile.
HRESULT ControlTest::LoadSrc(IQelViewerX *control, const char *url)
{
    auto bag = TPropertyBag::Create();
    // With url null the bag holds no SRC at all, which the control answers with E_INVALIDARG (see
    // EmptyAfterCreationAndMissingSrcGetsTheBagsCode).
    if (url)
        bag->Set("SRC", url);
    auto persist = QueryAs<IPersistPropertyBag>(control, IID_IPersistPropertyBag);
    return persist->Load(bag.Get(), nullptr);
}

// Builds the report in memory so the same bytes can either be deflated or copied verbatim. Only
// ".qez" and ".QEZ" are compressed, so "four.qez" and "FIVE.QEZ" come out deflated and "three.qel"
// comes out unchanged.
std::string ControlTest::WriteReport(const std::string &name, int pages)
{
    auto doc = MakeLetterDocument(pages);
    TMemoryStream report;
    doc->SaveToStream(report);
    // SaveToStream leaves the position at the end; without rewinding, the copy or deflate below
    // would read nothing.
    report.Seek(0, soBeginning);
    std::string path = Dir + name;
    TFileStream out(path, fmCreate);
    std::string ext = ExtractFileExt(name);
    if (ext == ".qez" || ext == ".QEZ")
        DeflateStream(report, out);
    else
        out.CopyFrom(report, report.Size());
    return path;
}

// Script() is not const, hence the const_cast. Only calls of kind "message" are kept, so file
// dialogs are skipped. A download failure, for example, appears as "Error|Download file error on
// <url>!".
std::vector<std::string> ControlTest::Messages() const
{
    std::vector<std::string> r;
    for (const auto &c : const_cast<ControlTest *>(this)->Script().Calls())
        if (c.Kind == "message")
            r.push_back(c.Caption + "|" + c.Text);
    return r;
}

namespace
{

// Skips every name that starts with '.', which drops "." and "..". A folder that does not exist
// counts 0, which is how tests see a cache emptied. Symbolic links are counted like files,
// dangling ones included.
int CountFiles(const std::string &dir)
{
    int n = 0;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (dirent *e = ::readdir(d))
            n += e->d_name[0] != '.';
        ::closedir(d);
    }
    return n;
}

// A file that cannot be opened gives an empty vector, because a failed stream's iterator equals
// the end iterator.
std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

} // namespace

// QelCanUnloadNow answers S_OK only while no control object is alive and no server lock is held.
TEST_F(ControlTest, FactoryAndUnloadingFollowTheLastRelease)
{
    void *none = nullptr;
    // IID_IDispatch is no class the server makes, so asking for its factory is refused.
    EXPECT_EQ(QelGetClassObject(IID_IDispatch, IID_IClassFactory, &none), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(QelCanUnloadNow(), S_OK);
    {
        TComPtr<IQelViewerX> control = NewControl();
        EXPECT_EQ(QelCanUnloadNow(), S_FALSE);
        auto persist = QueryAs<IPersistPropertyBag>(control.Get(), IID_IPersistPropertyBag);
        TCLSID clsid;
        EXPECT_EQ(persist->GetClassID(&clsid), S_OK);
        EXPECT_EQ(clsid, CLASS_QelViewerX);
        EXPECT_EQ(persist->InitNew(), S_OK);
        control.Reset();
        EXPECT_EQ(QelCanUnloadNow(), S_FALSE); // the bag interface still holds it
    }
    // The block's end released the bag interface, the control's last reference.
    EXPECT_EQ(QelCanUnloadNow(), S_OK);
    TComPtr<IClassFactory> factory;
    ASSERT_EQ(QelGetClassObject(CLASS_QelViewerX, IID_IClassFactory, factory.Out()), S_OK);
    // A lock holds the server even with no objects alive; unlocking gives S_OK again.
    factory->LockServer(true);
    EXPECT_EQ(QelCanUnloadNow(), S_FALSE);
    factory->LockServer(false);
    EXPECT_EQ(QelCanUnloadNow(), S_OK);
}

// A fresh control has no report, so the status bar is hidden and every button that needs a
// document is disabled.
TEST_F(ControlTest, EmptyAfterCreationAndMissingSrcGetsTheBagsCode)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    EXPECT_FALSE(x.SB->Visible());
    for (TQelToolButton *b : {x.ZoomFit, x.ZoomToWidth, x.ZoomToHeight, x.Zoomin, x.ZoomOut,
                              x.SaveReport, x.Printbtn, x.PrintSetup})
        EXPECT_FALSE(b->Enabled()) << b->Hint();
    // The missing SRC shows no message box and loads no document; Load passes the bag's code back.
    EXPECT_EQ(LoadSrc(control.Get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(x.QelPreview->Document(), nullptr);
    EXPECT_TRUE(Messages().empty());
}

// Name lookup ignores case, as "loadfile", "FILENAME" and "Src" show, and answers the ids in the
// order the names were given.
TEST_F(ControlTest, DispatchByNameAndIdentifier)
{
    TComPtr<IQelViewerX> control = NewControl();
    std::string path = WriteReport("two.qel", 2);
    std::vector<TDispID> ids;
    ASSERT_EQ(control->GetIDsOfNames({u"loadfile", u"FILENAME"}, ids), S_OK);
    EXPECT_EQ(ids, (std::vector<TDispID>{17, 0}));
    // Dispatch arguments are UTF-16, so the ANSI path is converted both on the way in and when Src
    // is compared below.
    TDispParams load{{TVariant::Str(AnsiToUtf16(path))}};
    ASSERT_EQ(control->Invoke(ids[0], DISPATCH_METHOD, load, nullptr, nullptr), S_OK);
    ASSERT_EQ(control->GetIDsOfNames({u"Src"}, ids), S_OK);
    TDispParams none;
    TVariant src;
    ASSERT_EQ(control->Invoke(ids[0], DISPATCH_PROPERTYGET, none, &src, nullptr), S_OK);
    EXPECT_EQ(src.StrVal, AnsiToUtf16(path));
    TDispParams put{{TVariant::Str(u"x")}};
    // Src has no put, so a put is refused as an unknown member rather than as a bad argument.
    EXPECT_EQ(control->Invoke(DISPID_Src, DISPATCH_PROPERTYPUT, put, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND); // read-only
    TDispParams border{{TVariant::I4(7)}};
    TExcepInfo e;
    // A put whose value the control rejects comes back as DISP_E_EXCEPTION, with the real code in
    // the TExcepInfo that was passed.
    EXPECT_EQ(control->Invoke(4, DISPATCH_PROPERTYPUT, border, nullptr, &e), DISP_E_EXCEPTION);
    EXPECT_EQ(e.Code, E_INVALIDARG);
    TVariant font;
    ASSERT_EQ(control->Invoke(DISPID_FONT, DISPATCH_PROPERTYGET, none, &font, nullptr), S_OK);
    TOleFontDesc desc;
    ASSERT_TRUE(ReadFontDesc(font.DispVal.Get(), desc));
    auto bigger = TOleFont::Create({"Arial", 20, true, false});
    TDispParams setFont{{TVariant::Disp(bigger.Get())}};
    // The font is set by reference with PUTREF; the control then takes the new font's bold style.
    EXPECT_EQ(control->Invoke(DISPID_FONT, DISPATCH_PROPERTYPUTREF, setFont, nullptr, nullptr), S_OK);
    EXPECT_TRUE(X(control).Font().Bold);
    // A missing local file is ignored.
    EXPECT_EQ(control->LoadFile(AnsiToUtf16(Dir + "none.qel")), S_OK);
    // The failed load left the earlier report and its Src in place.
    EXPECT_EQ(X(control).Src, path);
}

// Covers the whole event life: advise, activation, input, close and the final release.
TEST_F(ControlTest, EventsReachTheSinkAndTheKeyCanBeChanged)
{
    TComPtr<IQelViewerX> control = NewControl();
    auto container = QueryAs<IConnectionPointContainer>(control.Get(), IID_IConnectionPointContainer);
    TComPtr<IConnectionPoint> point;
    // Only the events interface has a connection point; asking for the control's own interface
    // gives CONNECT_E_NOCONNECTION.
    EXPECT_EQ(container->FindConnectionPoint(IID_IQelViewerX, reinterpret_cast<IConnectionPoint **>(point.Out())),
              CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(DIID_IQelViewerXEvents,
                                             reinterpret_cast<IConnectionPoint **>(point.Out())),
              S_OK);
    TComPtr<TRecordingSink> sink(new TRecordingSink);
    uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch *>(sink.Get()), &cookie), S_OK);
    // Advising stores the sink as the control's EventSink, the target of every event below.
    EXPECT_EQ(X(control).EventSink, static_cast<IDispatch *>(sink.Get()));

    auto ole = QueryAs<IOleObject>(control.Get(), IID_IOleObject);
    // In-place activation is what fires OnActivate and then OnPaint, the first two events expected
    // below.
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, 400, 300), S_OK);
    X(control).Click();
    X(control).DblClick();
    // KeyPress takes the key by reference, so the sink's change of 'a' to 'b' comes back in typed,
    // while 'c' passes through unchanged.
    for (auto [typed, after] : {std::pair<uint16_t, uint16_t>{'a', 'b'}, {'c', 'c'}}) {
        X(control).KeyPress(typed);
        EXPECT_EQ(typed, after);
    }
    ole->Close();
    // The events arrive in exactly the order the calls were made, with OnDeactivate sent by Close.
    EXPECT_EQ(sink->Events,
              (std::vector<TDispID>{DISPID_OnActivate, DISPID_OnPaint, DISPID_OnClick,
                                    DISPID_OnDblClick, DISPID_OnKeyPress, DISPID_OnKeyPress,
                                    DISPID_OnDeactivate}));
    point.Reset();
    container.Reset();
    ole.Reset();
    control.Reset(); // the last reference: the control goes and says so
    EXPECT_EQ(sink->Events.back(), DISPID_OnDestroy);
    // Only the test's own pointer still holds the sink, so the destroyed control released the sink
    // it had advised.
    EXPECT_EQ(sink->RefCount(), 1u);
}

// Keys as Qt delivers them from the keyboard: to the page (the focused preview) or to the form,
// each typed character reaches OnKeyPress once, in the ANSI code page (950, Big5).
TEST_F(ControlTest, RealKeysGiveOnKeyPressTheTypedCharacterOnce)
{
    // The code page is set before the control exists, so each typed character is converted to
    // Big5. "中" becomes one 16-bit value, and the emoji, which has no Big5 form, gives no key
    // press.
    SetAnsiCodePage(950);
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("k.qel", 3))), S_OK);
    auto container = QueryAs<IConnectionPointContainer>(control.Get(), IID_IConnectionPointContainer);
    TComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(DIID_IQelViewerXEvents,
                                             reinterpret_cast<IConnectionPoint **>(point.Out())),
              S_OK);
    TComPtr<TRecordingSink> sink(new TRecordingSink);
    uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch *>(sink.Get()), &cookie), S_OK);
    auto ole = QueryAs<IOleObject>(control.Get(), IID_IOleObject);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, 500, 400), S_OK);

    // Each case holds one key with its text and modifiers, and lists exactly what OnKeyPress must
    // receive. An empty list means the key must not reach OnKeyPress.
    struct {
        Qt::Key Key;
        const char *Text; // UTF-8, as the keyboard types it
        Qt::KeyboardModifiers Modifiers;
        std::vector<int16_t> Keys;
    } cases[] = {
        {Qt::Key_A, "a", Qt::NoModifier, {'a'}},
        {Qt::Key_A, "A", Qt::ShiftModifier, {'A'}},
        {Qt::Key_A, "a", Qt::AltModifier, {}}, // a system character: no key press
        {Qt::Key_A, "a", Qt::AltModifier | Qt::ControlModifier, {'a'}}, // AltGr types
        {Qt::Key_Space, " ", Qt::NoModifier, {' '}},
        {Qt::Key_Comma, ",", Qt::NoModifier, {','}},
        {Qt::Key_7, "7", Qt::NoModifier, {'7'}},
        {Qt::Key_Return, "\r", Qt::NoModifier, {13}},
        {Qt::Key_Backspace, "\b", Qt::NoModifier, {8}},
        {Qt::Key_unknown, "中", Qt::NoModifier, {static_cast<int16_t>(0xA4A4)}}, // Big5 A4 A4
        {Qt::Key_unknown, "😀", Qt::NoModifier, {}},                             // not in Big5
        {Qt::Key_Home, "", Qt::NoModifier, {}},
        {Qt::Key_End, "", Qt::NoModifier, {}},
        {Qt::Key_Left, "", Qt::NoModifier, {}},
        {Qt::Key_Right, "", Qt::NoModifier, {}},
        {Qt::Key_Up, "", Qt::NoModifier, {}},
        {Qt::Key_Down, "", Qt::NoModifier, {}},
        {Qt::Key_PageUp, "", Qt::NoModifier, {}},
        {Qt::Key_PageDown, "", Qt::NoModifier, {}},
        {Qt::Key_Escape, "\x1b", Qt::NoModifier, {27}},
    };
    // The same cases go to the preview's widget, the client widget and the control's own widget.
    // Each must give the same single result whichever widget has the key.
    for (QWidget *target : {x.QelPreview->Widget(), x.ClientWidget(), x.Widget()}) {
        for (const auto &c : cases) {
            // Clearing before every press and release pair makes a double delivery show up as two
            // entries instead of one.
            sink->Keys.clear();
            QTest::sendKeyEvent(QTest::Press, target, c.Key, QString::fromUtf8(c.Text), c.Modifiers);
            QTest::sendKeyEvent(QTest::Release, target, c.Key, QString::fromUtf8(c.Text), c.Modifiers);
            EXPECT_EQ(sink->Keys, c.Keys) << c.Text << " key " << c.Key;
        }
    }
    // The paging and Escape keys left the loaded document in place.
    EXPECT_EQ(x.QelPreview->PageCount(), 3);
    EXPECT_TRUE(x.Widget()->isVisible()); // Escape does not close the control
    ole->Close();
    // Unadvising after Close detaches the sink before the test's references are dropped.
    point->Unadvise(cookie);
}

// SRC loads are downloaded into the cache and shown from there. A failure shows one error box and
// leaves the report already shown.
TEST_F(ControlTest, DownloadsPlainAndCompressedReportsAndReportsFailures)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    std::string qel = WriteReport("three.qel", 3);
    std::string qez = WriteReport("four.qez", 4);
    std::string upper = WriteReport("FIVE.QEZ", 5);

    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + qel).c_str()), S_OK);
    EXPECT_EQ(x.QelPreview->PageCount(), 3);
    EXPECT_EQ(x.Src.rfind(Cache, 0), 0u) << x.Src; // the cache file is what is shown
    EXPECT_EQ(ExtractFileName(x.Src), "three.qel");
    // The save dialog proposes the report's own name, taken from the downloaded file.
    EXPECT_EQ(x.SaveFileDialog.FileName, "three.qel");
    EXPECT_TRUE(x.SB->Visible());
    // The scroll bar's hint separates its parts with "\r": page, number, "of", count.
    EXPECT_EQ(x.SB->Hint(), "Page\r1\rof\r3");
    EXPECT_EQ(x.pageSize->Caption(), "Letter 8 1/2 x 11 in - portrait");
    EXPECT_TRUE(x.SaveReport->Enabled());
    EXPECT_FALSE(x.Printbtn->Enabled()); // no printer

    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + qez).c_str()), S_OK);
    EXPECT_EQ(x.QelPreview->PageCount(), 4);
    // Each new report starts at 100 %, so the 100 % check button is down.
    EXPECT_TRUE(x.Zoom100->Down());
    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + upper).c_str()), S_OK);
    EXPECT_EQ(x.QelPreview->PageCount(), 5);
    EXPECT_TRUE(Messages().empty());

    // Failures: the message box of each, the shown report kept.
    Script().QueueMessage(IDOK);
    Script().QueueMessage(IDOK);
    Script().QueueMessage(IDOK);
    std::string missing = "file://" + Dir + "missing.qel";
    EXPECT_EQ(LoadSrc(control.Get(), missing.c_str()), S_OK);
    // A download that fails clears Src, yet the five-page report stays shown.
    EXPECT_EQ(x.Src, "");
    EXPECT_EQ(x.QelPreview->PageCount(), 5);

    std::string packed = WriteReport("cut.qez", 2);
    auto bytes = ReadAll(packed);
    // Truncating the deflated file to half its bytes makes inflating it fail with a zlib error.
    std::ofstream(packed, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size() / 2));
    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + packed).c_str()), S_OK);
    EXPECT_EQ(x.QelPreview->PageCount(), 5);

    // A plain text file with a report extension exercises the not-a-report path.
    std::ofstream(Dir + "other.qel") << "QEL but not a report file of this system at all";
    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + Dir + "other.qel").c_str()), S_OK);
    EXPECT_EQ(x.QelPreview->PageCount(), 5);
    // After the failures the shown report is still on its first page.
    EXPECT_EQ(x.QelPreview->CurrentPage, 1);

    auto messages = Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Error|Download file error on " + missing + "!");
    // The boxes name the report by its SRC, not by the download's copy.
    EXPECT_EQ(messages[1].rfind(
                  "Error|Extract file error on file://" + packed + ".\r\nError message:zlib: ", 0),
              0u)
        << messages[1];
    // Not a report: said as Open says it.
    EXPECT_EQ(messages[2], "錯誤|Load file error on file://" + Dir +
                               "other.qel.\r\nError Message:The file is not a report file.");
    // Every recorded call here is a message box, and each was shown with OK and the error icon.
    for (const auto &c : Script().Calls())
        EXPECT_EQ(c.Flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(Script().Done());
}

// Zoom steps are 10 percentage points and stop at the control's bounds.
TEST_F(ControlTest, ZoomButtonsStepByTenWithinBounds)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("z.qel", 1))), S_OK);
    // ZoomFitClick with the 100 % button sets 100 %, so the zoom-in hint names the next step, 110
    // %.
    x.ZoomFitClick(x.Zoom100);
    EXPECT_EQ(x.Zoomin->Hint(), "Resize to 110%");
    for (int i = 0; i < 3; ++i)
        x.Zoomin->Click();
    // Three steps from 100 give 130; the hints then name 140 going in and 120 going out.
    EXPECT_EQ(x.QelPreview->ZoomPercent(), 130);
    EXPECT_EQ(x.Zoomin->Hint(), "Resize to 140%");
    EXPECT_EQ(x.ZoomOut->Hint(), "Shrink to 120%");
    EXPECT_FALSE(x.Zoom100->Down());

    x.ZoomFitClick(x.Zoom100);
    // Twenty steps of 10 from 100 would pass below the minimum, so the zoom stops there and the
    // zoom-out button turns off.
    for (int i = 0; i < 20; ++i)
        x.ZoomClick(x.ZoomOut);
    EXPECT_EQ(x.QelPreview->ZoomPercent(), ControlMinZoom);
    EXPECT_FALSE(x.ZoomOut->Enabled());
    // Sixty steps in reach the maximum, which turns zoom-in off and zoom-out back on.
    for (int i = 0; i < 60; ++i)
        x.ZoomClick(x.Zoomin);
    EXPECT_EQ(x.QelPreview->ZoomPercent(), ControlMaxZoom);
    EXPECT_FALSE(x.Zoomin->Enabled());
    EXPECT_TRUE(x.ZoomOut->Enabled());

    // Closing drops the document, sets 10 %, clears Src, disables the document buttons and hides
    // the status bar.
    x.ExitButtonClick();
    EXPECT_EQ(x.QelPreview->Document(), nullptr);
    EXPECT_EQ(x.QelPreview->ZoomPercent(), 10);
    EXPECT_EQ(x.Src, "");
    for (TQelToolButton *b : {x.ZoomFit, x.Zoomin, x.ZoomOut, x.SaveReport})
        EXPECT_FALSE(b->Enabled());
    EXPECT_FALSE(x.SB->Visible());
}

// The check button of the zoom chosen is drawn pressed, the others not.
TEST_F(ControlTest, TheZoomButtonChosenIsDrawnDown)
{
    // The control is activated in place so its buttons are real widgets that can be rendered.
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    auto ole = QueryAs<IOleObject>(control.Get(), IID_IOleObject);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, 600, 400), S_OK);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("d.qel", 1))), S_OK);
    // grab() renders the button's widget into a pixmap, so pixel images can be compared for
    // equality.
    auto look = [](TQelToolButton *b) { return b->Widget()->grab().toImage(); };
    const QImage up = look(x.ZoomToWidth);
    x.ZoomToWidth->Click();
    EXPECT_TRUE(x.ZoomToWidth->Down());
    EXPECT_NE(look(x.ZoomToWidth), up); // drawn differently from when it was up
    x.ZoomFit->Click();
    EXPECT_TRUE(x.ZoomFit->Down());
    EXPECT_FALSE(x.ZoomToWidth->Down());
    // Once released, the width button looks exactly as it did before it was pressed.
    EXPECT_EQ(look(x.ZoomToWidth), up);
    QTest::mouseClick(x.ZoomFit->Widget(), Qt::LeftButton); // the mouse on it again: stays down
    EXPECT_TRUE(x.ZoomFit->Down());
    // A zoom step leaves every preset, so no check button stays down.
    x.Zoomin->Click();
    for (TQelToolButton *b : {x.ZoomFit, x.ZoomToWidth, x.ZoomToHeight, x.Zoom100})
        EXPECT_FALSE(b->Down()) << b->Hint();
    // Opening a report goes to 100 %; closing it to 10 %, which no check button stands for.
    x.ZoomFit->Click();
    // The queued file answers the open dialog with the same report, and opening it resets the zoom
    // to 100 %.
    Script().QueueFile({Dir + "d.qel", 1, true, {}});
    x.LoadReportClick();
    EXPECT_TRUE(x.Zoom100->Down());
    EXPECT_FALSE(x.ZoomFit->Down());
    x.ExitButtonClick();
    for (TQelToolButton *b : {x.ZoomFit, x.ZoomToWidth, x.ZoomToHeight, x.Zoom100})
        EXPECT_FALSE(b->Down()) << b->Hint();
    ole->Close();
}

// Scroll positions are page numbers from 1, so position 3 shows page 3, as the hint confirms.
TEST_F(ControlTest, PagingThroughTheScrollBar)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("p.qel", 4))), S_OK);
    x.SB->SetPosition(3);
    EXPECT_EQ(x.QelPreview->CurrentPage, 3);
    EXPECT_EQ(x.SB->Hint(), "Page\r3\rof\r4");
}

// Type 2 in the queued answer is the ".qez" choice, so the saved file must inflate to exactly the
// source report's bytes.
TEST_F(ControlTest, SavingQezDeflatesTheReportByteForByte)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    std::string source = WriteReport("s.qel", 2);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(source)), S_OK);
    std::string saved = Dir + "out/saved.qez";
    ForceDirectories(Dir + "out");
    Script().QueueFile({saved, 2, true, {}});
    x.SaveReportClick();
    // The last dialog was the save dialog, and it was given no name boxes.
    ASSERT_EQ(Script().Calls().back().Kind, "save");
    EXPECT_EQ(Script().Calls().back().NameBoxes.size(), 0u);
    TFileStream in(saved, fmOpenRead);
    TMemoryStream inflated;
    InflateStream(in, inflated);
    EXPECT_EQ(inflated.Bytes(), ReadAll(source));
    // A plain name writes the report file itself; nothing else is left in the folder.
    Script().QueueFile({Dir + "out/saved.qel", 1, true, {}});
    auto persist = QueryAs<IPersistPropertyBag>(control.Get(), IID_IPersistPropertyBag);
    // The shown report comes from s.qel, so a plain ".qel" name gets a byte-for-byte copy of it.
    EXPECT_EQ(persist->Save(nullptr, false, false), S_OK); // acts as the save button
    EXPECT_EQ(ReadAll(Dir + "out/saved.qel"), ReadAll(source));
    // Only saved.qez and saved.qel remain, so no temporary file was left in the folder.
    EXPECT_EQ(CountFiles(Dir + "out"), 2);
    EXPECT_TRUE(Script().Done());
}

// What a saved name holds: "qel" (the report file), "qez" (it deflated) or the bytes as they are.
std::string Kind(const std::string &path, const std::vector<uint8_t> &report)
{
    // The bytes are compared first, because an unchanged report file would not inflate.
    std::vector<uint8_t> bytes = ReadAll(path);
    if (bytes == report)
        return "qel";
    // Bytes that are not deflated make InflateStream throw; the throw is caught, and the raw bytes
    // are returned so a failing check shows content such as "earlier".
    try {
        TFileStream in(path, fmOpenRead);
        TMemoryStream inflated;
        InflateStream(in, inflated);
        if (inflated.Bytes() == report)
            return "qez";
    } catch (const std::exception &) {
    }
    return std::string(bytes.begin(), bytes.end());
}

mode_t ModeOf(const std::string &path)
{
    struct stat st;
    // Masking with 07777 keeps the permission bits and the set-id and sticky bits. A path that
    // stat cannot reach reports 0.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Covers how a save picks its extension, keeps an old file's mode and writes through links.
TEST_F(ControlTest, SavesTakeTheChosenTypeTheModeAndWriteThroughLinks)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    std::string source = WriteReport("s.qel", 2);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(source)), S_OK);
    const std::vector<uint8_t> report = ReadAll(source);
    const std::string out = Dir + "out/";
    ForceDirectories(out + "real");
    std::ofstream(out + "old.qel") << "earlier";
    std::ofstream(out + "old.qez") << "earlier";
    ::chmod((out + "old.qel").c_str(), 0640);
    ::chmod((out + "old.qez").c_str(), 0604);
    std::ofstream(out + "real/linked.qez") << "earlier";
    ::chmod((out + "real/linked.qez").c_str(), 0600);
    ::symlink("real/linked.qez", (out + "link.qez").c_str());       // relative
    ::symlink((out + "real/new.qel").c_str(), (out + "dangling.qel").c_str()); // not there yet
    // With umask 022 a new file made with mode 0666 ends up 0644 (0666 & ~022), the mode expected
    // for every file that did not exist before. The old mask is restored after the loop.
    const mode_t mask = ::umask(022);
    struct {
        std::string Typed;
        int Type;
        std::string Written; // the file that holds the report afterwards
        std::string Kind;
        mode_t Mode;
    } cases[] = {
        {"plain", 1, "plain.qel", "qel", 0644}, // the chosen type's extension
        {"packed", 2, "packed.qez", "qez", 0644},
        {"other", 3, "other.qez", "qez", 0644}, // no extension of its own: the default's
        {"upper.QEZ", 1, "upper.QEZ", "qez", 0644}, // the name's own extension decides
        {"old.qel", 1, "old.qel", "qel", 0640},     // a replaced file keeps its mode
        {"old.qez", 2, "old.qez", "qez", 0604},
        {"link.qez", 2, "real/linked.qez", "qez", 0600}, // through the link
        {"dangling.qel", 1, "real/new.qel", "qel", 0644},
    };
    // Each case queues its dialog answer and then saves. The report must land in Written, holding
    // the expected kind, with the expected mode.
    for (const auto &c : cases) {
        Script().QueueFile({out + c.Typed, c.Type, true, {}});
        x.SaveReportClick();
        EXPECT_EQ(Kind(out + c.Written, report), c.Kind) << c.Typed;
        EXPECT_EQ(ModeOf(out + c.Written), c.Mode) << c.Typed;
    }
    ::umask(mask);
    struct stat st;
    // After the saves both links are still links, so the saves wrote through them rather than
    // replacing them.
    for (const char *link : {"link.qez", "dangling.qel"}) {
        ASSERT_EQ(::lstat((out + link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    EXPECT_TRUE(Messages().empty());
    // Nine entries: the four new files, old.qel, old.qez, the two links and the real folder.
    EXPECT_EQ(CountFiles(out), 9); // nothing but the saved files, the links and the folder
    // real holds linked.qez and new.qel, the latter made through the dangling link.
    EXPECT_EQ(CountFiles(out + "real"), 2);
    // Both dialogs are titled with the control's texts.
    Script().QueueFile({"", 1, false, {}});
    x.LoadReportClick();
    // The first call of this test was its first save dialog, and the last call is the open dialog.
    EXPECT_EQ(Script().Calls().front().Caption, "save");
    EXPECT_EQ(Script().Calls().back().Caption, "open");
    EXPECT_TRUE(Script().Done());
}

// Saves that fail at the start or half-way: the box names the file the user chose, the target
// keeps what it held, and nothing else is left beside it.
TEST_F(ControlTest, AFailedSaveKeepsTheTargetAndNamesTheChosenFile)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    // Sixty pages make the report far larger than the 64-byte limit set below, so each write fails
    // part of the way through.
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("big.qel", 60))), S_OK);
    const std::string out = Dir + "out/";
    ForceDirectories(out);
    for (const char *name : {"full.qel", "full.qez"}) {
        std::ofstream(out + name) << "earlier";
        // A file-size limit makes the writes fail part of the way through.
        struct rlimit saved;
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        small.rlim_cur = 64;
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        Script().QueueFile({out + name, 1, true, {}});
        Script().QueueMessage(IDOK);
        x.SaveReportClick();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        // The failed save left the target's earlier content, seven bytes, untouched.
        EXPECT_EQ(ReadAll(out + name), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'})) << name;
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back().rfind("Error|Cannot write \"" + out + name + "\" to disk.", 0), 0u)
            << Messages().back();
    }
    // Only full.qel and full.qez remain; the failed writes left nothing beside them.
    EXPECT_EQ(CountFiles(out), 2);
    test::TFifo pipe(out + "pipe.qez"); // saved over, a pipe would be a pipe no more
    // Files under /proc cannot be created, the folder "missing" does not exist, and the pipe is
    // refused; each gives a "Cannot create file" box naming the path the user chose.
    for (const std::string &chosen : std::vector<std::string>{"/proc/qel-test.qel", "/proc/qel-test.qez", out + "missing/x.qez", pipe.Path()}) {
        Script().QueueFile({chosen, 1, true, {}});
        Script().QueueMessage(IDOK);
        x.SaveReportClick();
        EXPECT_EQ(Messages().back().rfind("Error|Cannot create file \"" + chosen + "\".", 0), 0u)
            << Messages().back();
    }
    EXPECT_TRUE(Script().Done());
}

// Without a report there is nothing to save; an Open whose file has gone keeps the report shown.
TEST_F(ControlTest, SavingNeedsAReportAndAFailedOpenKeepsTheOneShown)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    auto persist = QueryAs<IPersistPropertyBag>(control.Get(), IID_IPersistPropertyBag);
    const std::string target = Dir + "target.qel";
    std::ofstream(target) << "earlier";
    // With no report, neither the save button nor a persistence Save opens any dialog.
    x.SaveReportClick();
    EXPECT_EQ(persist->Save(nullptr, false, false), S_OK);
    EXPECT_TRUE(Script().Calls().empty()); // no dialog
    const std::string shown = WriteReport("shown.qel", 3);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(shown)), S_OK);
    // The page-size caption of the shown report is kept so each failed open can be checked against
    // it.
    const std::string caption = x.pageSize->Caption();

    std::ofstream(Dir + "foreign.qel") << "QEL? not a report file of this system";
    std::string cut = WriteReport("cut.qel", 3);
    ::truncate(cut.c_str(), FileSize(cut) / 2);
    // Pipes are refused at once, not read until someone writes.
    test::TFifo pipe(Dir + "pipe.qel"), packedPipe(Dir + "pipe.qez");
    struct {
        std::string Name;
        std::string Message;
    } cases[] = {
        {pipe.Path(), "錯誤|Load file error on " + pipe.Path() + ".\r\nError Message:Cannot open file \"" +
                          pipe.Path() + "\". It is not a regular file"},
        {packedPipe.Path(), "Error|Extract file error on " + packedPipe.Path() +
                                ".\r\nError message:Cannot open file \"" + packedPipe.Path() +
                                "\". It is not a regular file"},
        {Dir + "gone.qel", "錯誤|Load file error on " + Dir + "gone.qel.\r\nError Message:"},
        {Dir + "foreign.qel", "錯誤|Load file error on " + Dir + "foreign.qel.\r\nError Message:"},
        {cut, "錯誤|Load file error on " + cut + ".\r\nError Message:"},
    };
    for (const auto &c : cases) {
        Script().QueueFile({c.Name, 1, true, {}});
        Script().QueueMessage(IDOK);
        // Zooming to width before each open shows that a failed open keeps the zoom instead of
        // resetting it to 100 %.
        x.ZoomFitClick(x.ZoomToWidth);
        const int zoom = x.QelPreview->ZoomPercent();
        x.LoadReportClick();
        EXPECT_EQ(x.QelPreview->PageCount(), 3) << c.Name;
        EXPECT_EQ(x.QelPreview->ZoomPercent(), zoom) << c.Name;
        EXPECT_EQ(x.Src, shown);
        EXPECT_EQ(x.pageSize->Caption(), caption);
        EXPECT_TRUE(x.SaveReport->Enabled());
        EXPECT_TRUE(x.SB->Visible());
        // Only the start of each message is compared; after "Error Message:" it may carry the
        // reason reported by the loader.
        EXPECT_EQ(Messages().back().rfind(c.Message, 0), 0u) << Messages().back();
    }
    // After all the failures, a save still writes the report that was shown.
    Script().QueueFile({target, 1, true, {}});
    x.SaveReportClick();
    EXPECT_EQ(ReadAll(target), ReadAll(shown));
    // Closing it: the buttons go off and nothing is saved.
    x.ExitButtonClick();
    EXPECT_FALSE(x.SaveReport->Enabled());
    EXPECT_FALSE(x.SB->Visible());
    // With the report closed, the save button opens no dialog, so the script must have no call
    // left over.
    x.SaveReportClick();
    EXPECT_TRUE(Script().Done());
}

TEST_F(ControlTest, PrintingNeedsAPrinter)
{
    {
        TComPtr<IQelViewerX> control = NewControl();
        ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("a.qel", 1))), S_OK);
        EXPECT_FALSE(X(control).PrintSetup->Enabled());
        EXPECT_FALSE(X(control).Printbtn->Enabled());
        // Without a printer, Print returns S_OK and does nothing.
        EXPECT_EQ(control->Print(), S_OK); // nothing happens
    }
    InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    // A printer makes Print Setup available even with no report loaded.
    EXPECT_TRUE(x.PrintSetup->Enabled());
    EXPECT_FALSE(x.Printbtn->Enabled()); // no document yet
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("b.qel", 2))), S_OK);
    EXPECT_TRUE(x.Printbtn->Enabled());
    bool busy = false;
    // The callback runs when the print destination form is shown modally. It records whether the
    // busy flag bit was set at that moment, and answers cancel when the form has no result of its
    // own.
    Script().QueueModal([&](TForm &form) {
        busy = (x.BusyFlags & 2) != 0;
        return form.ModalResult() == mrNone ? static_cast<int>(mrCancel) : form.ModalResult();
    });
    EXPECT_EQ(control->Print(), S_OK);
    EXPECT_FALSE(busy); // cancelled in the dialog: no print run
    EXPECT_EQ(x.BusyFlags, 0);
    // Restores the default fake printers for the tests that follow.
    InstallFakePrinters();
}

// The container closes the control and lets go of it while it prints (the page is left).
TEST_F(ControlTest, ClosingAndReleasingItWhileItPrintsCancelsTheRunAndFreesItAfterwards)
{
    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    TComPtr<IQelViewerX> control = NewControl();
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WriteReport("four.qel", 4))), S_OK);
    auto ole = QueryAs<IOleObject>(control.Get(), IID_IOleObject);
    ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, 400, 300), S_OK);
    // The object count is taken now so the control's later destruction can be seen as a drop of
    // exactly one.
    const int objects = ComServer().ObjectCount();
    // The raw pointer lets Print be called after the test has given up every counted reference
    // during the run.
    IQelViewerX *raw = control.Get();
    int pumps = 0;
    // The hook runs whenever printing pumps messages. On the first pump it closes the control and
    // drops the last reference, while Print is still on the stack.
    auto previous = SetQelMessagePump([&] {
        if (++pumps == 1) {
            EXPECT_EQ(ole->Close(), S_OK);
            ole.Reset();
            control.Reset(); // the last reference
        }
        Application().ProcessMessages();
    });
    Script().QueueModal([](TForm &form) {
        auto &d = static_cast<TQelPrintDestination &>(form);
        d.btnPrint->Click();
        return d.ModalResult();
    });
    EXPECT_EQ(raw->Print(), S_OK);
    SetQelMessagePump(previous);
    // The close cancelled the run after that first pump, so the hook ran only once.
    EXPECT_EQ(pumps, 1);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    EXPECT_TRUE(fake.Jobs()[0].Aborted);
    // The control is still alive while its Print call is returning; the next message processing
    // frees it.
    EXPECT_EQ(ComServer().ObjectCount(), objects); // not yet: its command had not returned
    Application().ProcessMessages();
    EXPECT_EQ(ComServer().ObjectCount(), objects - 1);
    InstallFakePrinters();
}

// Paging through the scroll bar or a page script loading another file while a report prints.
TEST_F(ControlTest, PagingOrLoadingWhileItPrintsLeavesThePrintRunAlone)
{
    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    std::string oriented = Dir + "oriented.qel";
    // Three pages whose printed orientations are expected as portrait, portrait, landscape.
    MakeOrientedDocument({1, 1, 2})->SaveToFile(oriented);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(oriented)), S_OK);
    std::string other = WriteReport("other.qel", 1);
    std::vector<HRESULT> loads;
    // On every pump during the print run, the hook moves the scroll bar and tries to load another
    // report through LoadFile.
    auto previous = SetQelMessagePump([&] {
        x.SB->SetPosition(3);
        loads.push_back(control->LoadFile(AnsiToUtf16(other)));
    });
    Script().QueueModal([](TForm &form) {
        auto &d = static_cast<TQelPrintDestination &>(form);
        d.btnPrint->Click();
        return d.ModalResult();
    });
    EXPECT_EQ(control->Print(), S_OK);
    SetQelMessagePump(previous);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    std::vector<int> orientations;
    for (const TPrintedPage &page : fake.Jobs()[0].Job.Pages)
        orientations.push_back(page.Mode.dmOrientation);
    // The printed orientations follow the document that began printing, page by page, whatever
    // happened to the preview meanwhile.
    EXPECT_EQ(orientations, (std::vector<int>{DMORIENT_PORTRAIT, DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}));
    // One load attempt per pump, three in all, and each was refused while printing.
    ASSERT_EQ(loads.size(), 3u);
    for (HRESULT hr : loads)
        EXPECT_TRUE(Failed(hr));
    // The preview still holds the oriented report under its own Src.
    EXPECT_EQ(x.QelPreview->PageCount(), 3);
    EXPECT_EQ(x.Src, oriented);
    InstallFakePrinters();
}

// A container's client site that offers its own dialog service.
class TDialogSite : public TComObject, public IOleClientSite, public IQelDialogSite
{
public:
    QEL_COM_UNKNOWN
    void *ContainerWindow() override { return nullptr; }
    TDialogService *DialogService() override { return &Dialogs; }
    TScriptedDialogs Dialogs;

protected:
    // IUnknown and IOleClientSite share the client-site base, IQelDialogSite gets its own base,
    // and every other interface is refused with null.
    IUnknown *InterfaceFor(const TIID &iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            return static_cast<IOleClientSite *>(this);
        return iid == IID_IQelDialogSite ? static_cast<IQelDialogSite *>(this) : nullptr;
    }
};

// Two controls on two sites: a control's message box goes to a site's dialogs while one is on
// its site, and the process's own service is back once both have left, in either order.
TEST_F(ControlTest, TwoControlsOnSitesLeaveTheDialogServiceAsItWas)
{
    // The process's own service is kept so the test can check it is back in place once both
    // controls have left their sites.
    TDialogService *own = &Dialogs();
    for (bool firstLeavesFirst : {true, false}) {
        SCOPED_TRACE(firstLeavesFirst ? "first leaves first" : "second leaves first");
        TComPtr<IQelViewerX> a = NewControl(), b = NewControl();
        TComPtr<TDialogSite> siteA(new TDialogSite), siteB(new TDialogSite);
        auto oleA = QueryAs<IOleObject>(a.Get(), IID_IOleObject);
        auto oleB = QueryAs<IOleObject>(b.Get(), IID_IOleObject);
        ASSERT_EQ(oleA->SetClientSite(siteA.Get()), S_OK);
        ASSERT_EQ(oleB->SetClientSite(siteB.Get()), S_OK);
        IOleObject *first = firstLeavesFirst ? oleA.Get() : oleB.Get();
        IOleObject *second = firstLeavesFirst ? oleB.Get() : oleA.Get();
        TDialogSite &stays = firstLeavesFirst ? *siteB.Get() : *siteA.Get();
        // After one control leaves, the box must go to the dialogs of the site that is still
        // occupied.
        ASSERT_EQ(first->Close(), S_OK);
        stays.Dialogs.QueueMessage(IDOK);
        Dialogs().MessageBox("still on a site", "Qel", MB_OK);
        EXPECT_EQ(stays.Dialogs.Calls().size(), 1u);
        ASSERT_EQ(second->Close(), S_OK);
        // With both controls gone from their sites, the process's own service is in place again.
        EXPECT_EQ(&Dialogs(), own);
        oleA.Reset();
        oleB.Reset();
        a.Reset();
        b.Reset();
        siteA.Reset();
        siteB.Reset();
        Script().QueueMessage(IDOK);
        Dialogs().MessageBox("the test's own", "Qel", MB_OK); // no site's service is used
        EXPECT_EQ(Messages().back(), "Qel|the test's own");
    }
}

TEST_F(ControlTest, PaperSizeNames)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    // Orientation 2 gives every known name a " - landscape" suffix; codes the control does not
    // know give "Unknown" with no suffix.
    x.QelPreview->PrinterSetup().SetOrientation(2);
    EXPECT_EQ(x.PaperSizeName(9), "A4 210 x 297 mm - landscape");
    EXPECT_EQ(x.PaperSizeName(300), "Unknown");
    EXPECT_EQ(x.PaperSizeName(256), "customized - landscape");
    EXPECT_EQ(x.PaperSizeName(0), "Unknown");
    EXPECT_EQ(x.PaperSizeName(118), "PRC Envelope #10 Rotated 458 x 324 mm - landscape");
    EXPECT_EQ(x.PaperSizeName(48), "RESERVED--DO NOT USE - landscape");
    x.QelPreview->PrinterSetup().SetOrientation(1);
    // Fractions in a form every code page shows.
    EXPECT_EQ(x.PaperSizeName(1), "Letter 8 1/2 x 11 in - portrait");
    EXPECT_EQ(x.PaperSizeName(19), "Envelope #9 3 7/8 x 8 7/8 - portrait");
    EXPECT_EQ(x.PaperSizeName(22), "Envelope #12 4 3/4 x 11 - portrait");
    EXPECT_EQ(x.PaperSizeName(56), "Letter Extra Transverse 9 1/2 x 12 in - portrait");
    // Every name from 1 to 118 must be printable ASCII, so no code page mangles it.
    for (int code = 1; code <= 118; ++code)
        for (char ch : x.PaperSizeName(code))
            EXPECT_TRUE(ch >= ' ' && ch <= '~') << code;
}

// The cache holds the folder of the report shown and no other: a later report, a close and the
// control's end let go of it; one that failed to show goes at once.
TEST_F(ControlTest, TheCacheKeepsOnlyTheDownloadOfTheReportShown)
{
    // The cache keeps the folder of the shown download only, and drops it as soon as that report
    // stops being shown.
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    const std::string a = "file://" + WriteReport("a.qel", 1);
    const std::string b = "file://" + WriteReport("b.qez", 2);
    std::string cut = WriteReport("cut.qel", 3);
    ::truncate(cut.c_str(), FileSize(cut) / 2);
    std::ofstream(Dir + "other.qel") << "QEL? not a report file";
    ASSERT_EQ(LoadSrc(control.Get(), a.c_str()), S_OK);
    // One cache entry for the report shown.
    EXPECT_EQ(CountFiles(Cache), 1);
    const std::string first = x.Src;
    ASSERT_EQ(LoadSrc(control.Get(), b.c_str()), S_OK);
    // Showing the second download deleted the first one's copy.
    EXPECT_FALSE(FileExists(first));
    EXPECT_EQ(CountFiles(Cache), 1);
    const std::string shown = x.Src;
    // Not a report: the one shown stays, and so does its folder.
    Script().QueueMessage(IDOK);
    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + Dir + "other.qel").c_str()), S_OK);
    EXPECT_EQ(x.QelPreview->PageCount(), 2);
    EXPECT_TRUE(FileExists(shown));
    EXPECT_EQ(CountFiles(Cache), 1);
    // A report cut short: nothing is shown any more.
    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + cut).c_str()), S_OK);
    EXPECT_EQ(x.QelPreview->Document(), nullptr);
    EXPECT_FALSE(x.SaveReport->Enabled());
    EXPECT_FALSE(x.SB->Visible());
    EXPECT_EQ(x.pageSize->Caption(), "");
    EXPECT_EQ(CountFiles(Cache), 0);
    // A local file opened by the user replaces a downloaded report.
    ASSERT_EQ(LoadSrc(control.Get(), a.c_str()), S_OK);
    EXPECT_EQ(CountFiles(Cache), 1);
    // Opening a local file through the dialog replaces the downloaded report, and its cache entry
    // goes.
    Script().QueueFile({Dir + "b.qez", 1, true, {}});
    x.LoadReportClick();
    EXPECT_EQ(x.QelPreview->PageCount(), 2);
    EXPECT_EQ(CountFiles(Cache), 0);
    ASSERT_EQ(LoadSrc(control.Get(), a.c_str()), S_OK);
    x.ExitButtonClick();
    EXPECT_EQ(CountFiles(Cache), 0);
    ASSERT_EQ(LoadSrc(control.Get(), b.c_str()), S_OK);
    EXPECT_EQ(CountFiles(Cache), 1);
    // Releasing the control's last reference removes its download.
    control.Reset();
    EXPECT_EQ(CountFiles(Cache), 0);
    EXPECT_EQ(Messages().size(), 1u); // the one for the file that is not a report
}

// A container that asked for safety for untrusted data gets reports from the web only; one that
// asked for it for untrusted callers learns the name of the file shown, not where it lies.
TEST_F(ControlTest, UnderSafetyLocalSourcesAreRefusedAndSrcNamesNoLocalPath)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    auto safety = QueryAs<IObjectSafety>(control.Get(), IID_IObjectSafety);
    const std::string url = "file://" + WriteReport("private.qel", 1);
    ASSERT_EQ(LoadSrc(control.Get(), url.c_str()), S_OK);
    // Safe for untrusted callers: Src then gives only the shown file's name, not its cached path.
    ASSERT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER),
              S_OK);
    TDispParams none;
    TVariant src;
    ASSERT_EQ(control->Invoke(DISPID_Src, DISPATCH_PROPERTYGET, none, &src, nullptr), S_OK);
    EXPECT_EQ(src.StrVal, u"private.qel");
    EXPECT_EQ(x.QelPreview->PageCount(), 1);

    ASSERT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistPropertyBag, INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                INTERFACESAFE_FOR_UNTRUSTED_DATA),
              S_OK);
    Script().QueueMessage(IDOK);
    const std::string other = "file://" + WriteReport("other.qel", 3);
    EXPECT_EQ(LoadSrc(control.Get(), other.c_str()), S_OK);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error|Download file error on " + other + "!"});
    EXPECT_EQ(x.QelPreview->PageCount(), 1);
    EXPECT_EQ(x.Src, "");
    EXPECT_EQ(CountFiles(Cache), 1); // the report shown
    EXPECT_TRUE(Script().Done());
}

TEST_F(ControlTest, ScriptsOfAnUntrustedPageLoadOnlyDownloadedFiles)
{
    TComPtr<IQelViewerX> control = NewControl();
    std::string local = WriteReport("local.qel", 1);
    auto safety = QueryAs<IObjectSafety>(control.Get(), IID_IObjectSafety);
    uint32_t supported = 0, enabled = 0;
    // Both safety options are supported, and none is enabled until a container asks.
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IQelViewerX, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA);
    EXPECT_EQ(enabled, 0u);
    // An interface id the control does not serve is refused with E_NOINTERFACE.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(GuidOf("{00000000-0000-0000-0000-0000000000AB}"), 1, 1),
              E_NOINTERFACE);
    // Trusted container: any local file.
    EXPECT_EQ(control->LoadFile(AnsiToUtf16(local)), S_OK);
    EXPECT_EQ(X(control).Src, local);

    ASSERT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER),
              S_OK);
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    // The untrusted-caller option does not restrict SRC, so this load is still downloaded into the
    // cache.
    ASSERT_EQ(LoadSrc(control.Get(), ("file://" + WriteReport("web.qel", 2)).c_str()), S_OK);
    std::string cached = X(control).Src;
    TDispParams load{{TVariant::Str(AnsiToUtf16(local))}};
    TExcepInfo e;
    // Through dispatch, LoadFile of a local path fails with DISP_E_EXCEPTION, and E_ACCESSDENIED
    // is in the exception info.
    EXPECT_EQ(control->Invoke(DISPID_LoadFile, DISPATCH_METHOD, load, nullptr, &e), DISP_E_EXCEPTION);
    EXPECT_EQ(e.Code, E_ACCESSDENIED);
    // A path that begins in the cache but climbs out of it with ".." is refused, and Src is
    // unchanged.
    EXPECT_EQ(control->LoadFile(AnsiToUtf16(Cache + "../local.qel")), E_ACCESSDENIED);
    EXPECT_EQ(X(control).Src, cached);
    // The cached download itself may still be loaded.
    EXPECT_EQ(control->LoadFile(AnsiToUtf16(cached)), S_OK);
}

} // namespace qel::test
