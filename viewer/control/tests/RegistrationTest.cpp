/*
 * Tests registering and unregistering the viewer control against registry stores. Registration
 * must write the file-type, MIME, ProgID, class, type library and interface entries, quoting the
 * browser path it finds under the App Paths key. Unregistering must give back the store as it was
 * and leave keys that another program has changed. Helpers build a store that already holds a
 * browser's entries and list the entries expected for a given browser path. The server entry
 * points are checked through a file store named by the QEL_REGISTRY environment variable, which
 * the test sets before calling them and clears afterwards.
 */
#include "platform/com/Registry.h"
#include "viewer/control/QelViewerServer.h"
#include "viewer/control/QelViewerX.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace qel;

namespace
{

// The class id that registration writes under CLSID, into both content types and into the ProgID's
// Clsid key.
const char *const C = "{20456721-26BE-11D5-97A8-0050BADA21BA}";
// Library path handed to registration; it comes back as InprocServer32's default value and, with
// ",1" appended, as ToolboxBitmap32.
const char *const Lib = "/opt/qel/libQelViewer.so";
// Key under HKEY_LOCAL_MACHINE whose default value StoreWithBrowser sets to the browser path; the
// expected DefaultIcon and open command quote that path.
const char *const AppPaths = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";

// One expected value. A Name of "-" means only the key must exist, and an empty Name is the key's
// default value.
struct TEntry {
    std::string Key, Name, Value;
};

// The browser's entries for report files, as registration must write them (P: browser path).
std::vector<TEntry> FileTypeEntries(const std::string &p)
{
    std::string c = C;
    // EditFlags is built with an explicit length of four so its embedded zero bytes are kept. With
    // p empty, the icon and the command quote an empty path.
    return {
        {"\\MIME\\Database\\Content Type\\application/x-qel", "CLSID", c},
        {"\\MIME\\Database\\Content Type\\application/x-qel", "Extension", ".qel"},
        {"\\.qel", "", "QelViewer.QelViewerX"},
        {"\\.qel", "Content Type", "application/x-qel"},
        {"\\CLSID\\" + c + "\\EnableFullPage\\.qel", "-", ""},
        {"\\MIME\\Database\\Content Type\\application/x-qez", "CLSID", c},
        {"\\MIME\\Database\\Content Type\\application/x-qez", "Extension", ".qez"},
        {"\\.qez", "", "QelViewer.QelViewerX"},
        {"\\.qez", "Content Type", "application/x-qez"},
        {"\\CLSID\\" + c + "\\EnableFullPage\\.qez", "-", ""},
        {"\\QelViewer.QelViewerX", "", "Qel Report"},
        {"\\QelViewer.QelViewerX", "EditFlags", std::string("\0\0\1\0", 4)},
        {"\\QelViewer.QelViewerX\\Clsid", "Clsid", c},
        {"\\QelViewer.QelViewerX\\DefaultIcon", "", "\"" + p + "\",20"},
        {"\\QelViewer.QelViewerX\\Shell\\open\\command", "", "\"" + p + "\" -nohome"},
        {"\\QelViewer.QelViewerX\\Shell\\open\\ddeexec", "", "\"file://%1\",,-1,,,,,"},
        {"\\QelViewer.QelViewerX\\Shell\\open\\ddeexec\\Application", "", "IExplore"},
        {"\\QelViewer.QelViewerX\\Shell\\open\\ddeexec\\Topic", "", "WWW_OpenURL"},
    };
}

// A failed ASSERT returns from this helper only, so later entries go unchecked while the calling
// test goes on. Every value must be a string except EditFlags, which must be binary.
void ExpectEntries(TRegistryStore &store, const std::vector<TEntry> &entries)
{
    TRegistry reg(store);
    for (const auto &e : entries) {
        ASSERT_TRUE(reg.OpenKeyReadOnly(e.Key)) << e.Key;
        if (e.Name == "-")
            continue; // the key alone
        auto v = reg.ReadValue(e.Name);
        ASSERT_TRUE(v.has_value()) << e.Key << " " << e.Name;
        EXPECT_EQ(v->Data, e.Value) << e.Key << " " << e.Name;
        EXPECT_EQ(v->Type, e.Name == "EditFlags" ? rdBinary : rdString);
    }
}

// Called twice in the first test, so a fresh copy serves as the expected state after
// unregistering.
TRegistryStore StoreWithBrowser(const std::string &path)
{
    TRegistryStore store;
    TRegistry m(store);
    m.RootKey = HKEY_LOCAL_MACHINE;
    m.OpenKey(AppPaths, true);
    m.WriteString("", path);
    m.WriteString("Path", "C:\\Program Files\\Internet Explorer;");
    // r keeps the default root key, the one ExpectEntries and the tests read from.
    TRegistry r(store);
    // Keys every machine has, which unregistering leaves.
    for (const char *key : {"\\CLSID", "\\Interface", "\\TypeLib", "\\MIME\\Database\\Content Type"})
        r.OpenKey(key, true);
    r.OpenKey("\\htmlfile\\shell\\open\\command", true);
    r.WriteString("", "\"" + path + "\" -nohome");
    return store;
}

} // namespace

TEST(Registration, WritesTheBrowsersEntriesWithItsPath)
{
    const std::string ie = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
    TRegistryStore store = StoreWithBrowser(ie);
    RegisterQelViewer(store, Lib);
    ExpectEntries(store, FileTypeEntries(ie));

    // The class's own entries.
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\CLSID\\") + C + "\\InprocServer32"));
    EXPECT_EQ(reg.ReadString(""), Lib);
    EXPECT_EQ(reg.ReadString("ThreadingModel"), "Apartment");
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\CLSID\\") + C + "\\MiscStatus\\1"));
    // The expected text is the decimal form of the two masks ORed: 0x20191 | 0x12000 = 0x32191,
    // written as "205201".
    EXPECT_EQ(reg.ReadString(""), std::to_string(0x20191 | 0x12000));
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\CLSID\\") + C + "\\ProgID"));
    EXPECT_EQ(reg.ReadString(""), "QelViewer.QelViewerX");
    EXPECT_TRUE(reg.KeyExists(std::string("\\CLSID\\") + C + "\\Control"));
    ASSERT_TRUE(reg.OpenKeyReadOnly(std::string("\\CLSID\\") + C + "\\ToolboxBitmap32"));
    EXPECT_EQ(reg.ReadString(""), std::string(Lib) + ",1");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\TypeLib\\{2045671C-26BE-11D5-97A8-0050BADA21BA}\\1.0"));
    EXPECT_EQ(reg.ReadString(""), "QelViewer Library");
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Interface\\{2045671D-26BE-11D5-97A8-0050BADA21BA}"));
    EXPECT_EQ(reg.ReadString(""), "IQelViewerX");

    // Unregistering gives back the store as it was: the browser's entries untouched.
    TRegistryStore before = StoreWithBrowser(ie);
    UnregisterQelViewer(store);
    // Text() covers the whole store, so equality shows that nothing was left behind and nothing of
    // the browser's was removed.
    EXPECT_EQ(store.Text(), before.Text());
}

TEST(Registration, WithoutTheBrowsersPathTheCommandQuotesNothing)
{
    TRegistryStore store;
    // An empty store has no App Paths entry, so the path written is empty.
    RegisterQelViewer(store, Lib);
    ExpectEntries(store, FileTypeEntries(""));
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\QelViewer.QelViewerX\\DefaultIcon"));
    EXPECT_EQ(reg.ReadString(""), "\"\",20");
    // Registering twice changes nothing.
    std::string once = store.Text();
    RegisterQelViewer(store, Lib);
    EXPECT_EQ(store.Text(), once);
}

TEST(Registration, UnregisteringLeavesFileTypesAnotherProgramTookOver)
{
    TRegistryStore store;
    RegisterQelViewer(store, Lib);
    TRegistry reg(store);
    // Another program takes over .qel's default value and the x-qel CLSID. Unregistering must keep
    // both keys, including .qel's Content Type, while the .qez entries, the class and the ProgID
    // go.
    reg.OpenKey("\\.qel", true);
    reg.WriteString("", "Other.Viewer");
    reg.OpenKey("\\MIME\\Database\\Content Type\\application/x-qel", true);
    reg.WriteString("CLSID", "{00000000-1111-2222-3333-444444444444}");
    UnregisterQelViewer(store);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\.qel"));
    EXPECT_EQ(reg.ReadString(""), "Other.Viewer");
    EXPECT_EQ(reg.ReadString("Content Type"), "application/x-qel");
    EXPECT_TRUE(reg.KeyExists("\\MIME\\Database\\Content Type\\application/x-qel"));
    EXPECT_FALSE(reg.KeyExists("\\.qez"));
    EXPECT_FALSE(reg.KeyExists("\\MIME\\Database\\Content Type\\application/x-qez"));
    EXPECT_FALSE(reg.KeyExists(std::string("\\CLSID\\") + C));
    EXPECT_FALSE(reg.KeyExists("\\QelViewer.QelViewerX"));
}

TEST(Registration, ServerFunctionsUseTheStoreTheSettingNames)
{
    char tmpl[] = "/tmp/qelregsXXXXXX";
    // mkdtemp fills in the X's of tmpl in place. The reg subdirectory is not created here, so
    // registering through the server function has to create it before LoadRegistry can read the
    // result.
    std::string dir = ::mkdtemp(tmpl);
    std::string file = dir + "/reg/store.reg";
    ::setenv("QEL_REGISTRY", file.c_str(), 1);
    EXPECT_EQ(QelRegisterServer(Lib), S_OK);
    TRegistryStore store = LoadRegistry(file);
    ExpectEntries(store, FileTypeEntries(""));
    EXPECT_EQ(QelUnregisterServer(), S_OK);
    TRegistryStore after = LoadRegistry(file);
    TRegistry reg(after);
    for (const char *key : {"\\.qel", "\\.qez", "\\QelViewer.QelViewerX", "\\CLSID\\{20456721-26BE-11D5-97A8-0050BADA21BA}",
                            "\\MIME\\Database\\Content Type\\application/x-qel"})
        EXPECT_FALSE(reg.KeyExists(key)) << key;
    // A store that cannot be read is a registration failure, and stays as it was.
    std::ofstream(file, std::ios::trunc) << "not a store\n";
    // The garbage file must make registration fail with this code, and the file's text is checked
    // afterwards to be unchanged.
    EXPECT_EQ(QelRegisterServer(Lib), SELFREG_E_CLASS);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "not a store\n");
    ::unsetenv("QEL_REGISTRY");
    // Removes the temporary directory and the store through the shell.
    std::system(("rm -rf " + dir).c_str());
}

TEST(Registration, TypeLibraryTables)
{
    // QEL_SOURCE_DIR is a macro defined at build time. If the file cannot be opened, the expected
    // text is empty and the comparison fails.
    std::ifstream f(std::string(QEL_SOURCE_DIR) + "/viewer/control/tests/QelViewer.tlb.txt");
    std::stringstream expected;
    expected << f.rdbuf();
    EXPECT_EQ(DumpTypeLibrary(QelViewerTypeLibrary()), expected.str());
}
