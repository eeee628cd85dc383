/*
 * Tests the registry layer. TRegistry reads and writes keys and values of a TRegistryStore, which
 * also has a text form that Parse reads back. Parse errors name the store and the line.
 * TRegistryTransaction loads a store file, hands out its Store, and writes it back only on Commit.
 * The transaction test forks several processes that commit to one file, then checks that every
 * write landed and that only the store and its lock file remain.
 */
#include "platform/com/Registry.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qel;

namespace
{

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp needs a writable template. The store file sits in a "sub" folder that SetUp does
        // not create.
        char tmpl[] = "/tmp/qelregXXXXXX";
        Dir = ::mkdtemp(tmpl);
        File = Dir + "/sub/registry.reg";
    }
    void TearDown() override { std::system(("rm -rf " + Dir).c_str()); }
    // Returns the sorted names in the "sub" folder, leaving out dot entries, so the test can
    // compare against an exact list. A missing folder gives an empty list.
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        if (DIR *d = ::opendir((Dir + "/sub").c_str())) {
            while (dirent *e = ::readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Dir, File;
};

} // namespace

// OpenKey with create false fails on a missing key, and with create true makes it. Later lookups
// match key and value names without regard to case, but the text keeps the spelling first written
// ("Prog.Id", "open").
TEST_F(RegistryTest, KeysIgnoreCaseValuesOfEachKindAndDeleteWithSubkeys)
{
    TRegistryStore store;
    TRegistry reg(store);
    reg.RootKey = HKEY_CLASSES_ROOT;
    EXPECT_FALSE(reg.OpenKey("\\Prog.Id\\Shell", false));
    ASSERT_TRUE(reg.OpenKey("\\Prog.Id\\Shell", true));
    // The empty value name is the key's default value, written as @= in the text.
    reg.WriteString("", "default \"quoted\" \\ text");
    // The text stores -2 as the 32-bit two's complement dword fffffffe.
    reg.WriteInteger("N", -2);
    const unsigned char flags[] = {0, 0, 1, 0};
    reg.WriteBinaryData("EditFlags", flags, 4);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\PROG.ID\\shell"));
    EXPECT_EQ(reg.ReadString(""), "default \"quoted\" \\ text");
    EXPECT_EQ(reg.ReadInteger("n"), -2);
    EXPECT_EQ(reg.ReadValue("editflags")->Data, AnsiString("\0\0\1\0", 4));
    EXPECT_EQ(reg.ReadString("missing"), "");
    // A path without a leading backslash is taken relative to the currently open key.
    ASSERT_TRUE(reg.OpenKey("open\\command", true)); // below the current key
    EXPECT_TRUE(reg.KeyExists("\\Prog.Id\\Shell\\Open\\Command"));
    reg.CloseKey();
    // With no key open, a write raises ERegistryError instead of going anywhere.
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistryError);

    std::string text = store.Text();
    // Quotes and backslashes in strings are escaped with a backslash. The values come out as
    // EditFlags then N, though they were written as N then EditFlags, and HKEY_LOCAL_MACHINE
    // appears even though it was never touched.
    EXPECT_EQ(text, "QEL REGISTRY 1\n"
                    "[HKEY_CLASSES_ROOT]\n"
                    "[HKEY_CLASSES_ROOT\\Prog.Id]\n"
                    "[HKEY_CLASSES_ROOT\\Prog.Id\\Shell]\n"
                    "@=\"default \\\"quoted\\\" \\\\ text\"\n"
                    "\"EditFlags\"=hex:00,00,01,00\n"
                    "\"N\"=dword:fffffffe\n"
                    "[HKEY_CLASSES_ROOT\\Prog.Id\\Shell\\open]\n"
                    "[HKEY_CLASSES_ROOT\\Prog.Id\\Shell\\open\\command]\n"
                    "[HKEY_LOCAL_MACHINE]\n");
    // Parsing the text and writing it again must reproduce it byte for byte.
    EXPECT_EQ(TRegistryStore::Parse(text, "t").Text(), text);

    // Deleting a key takes its subkeys with it, and deleting it again reports false.
    EXPECT_TRUE(reg.DeleteKey("\\prog.id"));
    EXPECT_FALSE(reg.KeyExists("\\Prog.Id\\Shell\\open"));
    EXPECT_FALSE(reg.DeleteKey("\\prog.id"));
}

TEST_F(RegistryTest, DamagedFilesNameTheLine)
{
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"REGEDIT4\n", "line 1: not a registry store"},
        {"QEL REGISTRY 1\n\"a\"=\"b\"\n", "line 2: value outside a key"},
        {"QEL REGISTRY 1\n[HKEY_USERS\\x]\n", "line 2: unknown root key"},
        {"QEL REGISTRY 1\n[HKEY_CLASSES_ROOT\\x\n", "line 2: unterminated key"},
        {"QEL REGISTRY 1\n[HKEY_CLASSES_ROOT]\n\"a\"=\"b\n", "line 3: bad value"},
        {"QEL REGISTRY 1\n[HKEY_CLASSES_ROOT]\n\"a\"=hex:0\n", "line 3: bad value"},
        {"QEL REGISTRY 1\n[HKEY_CLASSES_ROOT]\n\"a\"=dword:1\n", "line 3: bad value"},
        {"QEL REGISTRY 1\n[HKEY_CLASSES_ROOT]\nab\n", "line 3: bad value name"},
        {"QEL REGISTRY 1\n[HKEY_CLASSES_ROOT]\n@\"x\"\n", "line 3: missing '='"},
    };
    for (const auto &k : cases) {
        try {
            TRegistryStore::Parse(k.text, "f.reg");
            // Reached only if Parse accepted a text that must be refused.
            ADD_FAILURE() << k.text;
        } catch (const ERegistryError &e) {
            EXPECT_EQ(e.Message(), std::string("Registry store f.reg ") + k.message);
        }
    }
}

// Six forked children each commit five rounds to their own key W<i>. After all of them exit, each
// key must hold its last round, 4, which shows no commit overwrote another process's key.
TEST_F(RegistryTest, TransactionsOfSeveralProcessesAllLand)
{
    constexpr int writers = 6;
    std::vector<pid_t> pids;
    for (int i = 0; i < writers; ++i) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int round = 0; round < 5; ++round) {
                TRegistryTransaction t(File);
                TRegistry reg(t.Store());
                reg.OpenKey("\\W" + std::to_string(i), true);
                reg.WriteInteger("Round", round);
                t.Commit();
            }
            ::_exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    TRegistryStore store = LoadRegistry(File);
    TRegistry reg(store);
    for (int i = 0; i < writers; ++i) {
        ASSERT_TRUE(reg.OpenKeyReadOnly("\\W" + std::to_string(i))) << i;
        EXPECT_EQ(reg.ReadInteger("Round"), 4);
    }
    // Only the store and its lock file are left: no temporary file.
    EXPECT_EQ(Files(), (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

// The transaction goes out of scope without Commit, so the key is dropped and no file appears.
TEST_F(RegistryTest, NothingIsWrittenWithoutCommit)
{
    {
        TRegistryTransaction t(File);
        TRegistry reg(t.Store());
        reg.OpenKey("\\X", true);
    }
    EXPECT_FALSE(FileExists(File));
    // Loading a missing file gives an empty store that still lists both root keys.
    EXPECT_EQ(LoadRegistry(File).Text(), "QEL REGISTRY 1\n[HKEY_CLASSES_ROOT]\n[HKEY_LOCAL_MACHINE]\n");
}
