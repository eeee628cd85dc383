/*
 * Keeps registry keys in memory as a tree under two roots; each key holds sub-keys and named
 * values in maps keyed by lower-cased name, with the written case kept for output. Text and Parse
 * turn the tree into a line-based store and back: a magic line, then each key as a bracketed full
 * path followed by its values. TRegistryTransaction serializes writers with an exclusive flock on
 * a side ".lock" file, loads under that lock, and Commit replaces the file through a temporary.
 * TRegistry reads and writes values in the key at its current path.
 */
#include "platform/com/Registry.h"

#include "platform/rtl/Files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

namespace
{

const char *const RootNames[2] = {"HKEY_CLASSES_ROOT", "HKEY_LOCAL_MACHINE"};
const char *const FileMagic = "QEL REGISTRY 1";

AnsiString Lower(AnsiString s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Empty segments are dropped, so "\A\\B\" gives A and B, and an empty path gives no parts, meaning
// the root itself.
std::vector<AnsiString> SplitPath(const AnsiString &path)
{
    std::vector<AnsiString> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('\\', i);
        if (j == AnsiString::npos)
            j = path.size();
        if (j > i)
            parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

// A ']' or line break would end the bracketed header line Text writes, so such names are refused
// before a key is made.
void CheckKeyName(const AnsiString &name)
{
    for (char c : name)
        if (c == ']' || c == '\n' || c == '\r' || c == 0)
            throw ERegistryError("Invalid registry key name: " + name);
}

// Escapes exactly the five characters ReadQuoted undoes: backslash, quote, LF, CR and NUL.
std::string Escape(const AnsiString &s)
{
    std::string r = "\"";
    for (char c : s) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '"': r += "\\\""; break;
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\0': r += "\\0"; break;
        default: r += c;
        }
    }
    return r + "\"";
}

// Writes the header, the values in lower-name order, then each sub-key recursively under its
// stored case; the empty name is written as "@".
void DumpKey(std::string &out, const AnsiString &path, const TRegistryStore::TKey &key)
{
    out += "[" + path + "]\n";
    for (const auto &[lower, entry] : key.Values) {
        const auto &[name, v] = entry;
        out += name.empty() ? std::string("@") : Escape(name);
        out += "=";
        char buf[16];
        switch (v.Type) {
        case rdString:
            out += Escape(v.Data);
            break;
        case rdInteger:
            // Eight hex digits of the unsigned bits: 255 gives dword:000000ff and -1 gives
            // dword:ffffffff.
            std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<uint32_t>(v.Integer));
            out += buf;
            break;
        case rdBinary:
            out += "hex:";
            for (size_t i = 0; i < v.Data.size(); ++i) {
                // Bytes 1 and 255 give hex:01,ff; empty data gives just hex:.
                std::snprintf(buf, sizeof buf, "%s%02x", i ? "," : "",
                              static_cast<unsigned char>(v.Data[i]));
                out += buf;
            }
            break;
        }
        out += "\n";
    }
    for (const auto &[lower, sub] : key.SubKeys)
        DumpKey(out, path + "\\" + sub.Name, sub);
}

// Reads a quoted string at s[i] (i at the opening quote); i ends after the closing one.
bool ReadQuoted(const std::string &s, size_t &i, AnsiString &out)
{
    if (i >= s.size() || s[i] != '"')
        return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c == '\\') {
            // A backslash at the end of the text, or before any character but the five known
            // escapes, fails the read.
            if (++i >= s.size())
                return false;
            switch (s[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case '0': out += '\0'; break;
            default: return false;
            }
        } else {
            out += c;
        }
    }
    return false;
}

bool ParseValue(const std::string &s, size_t i, TRegValue &v)
{
    if (i < s.size() && s[i] == '"') {
        v.Type = rdString;
        // A string must close exactly at the line's end; anything after the closing quote fails.
        return ReadQuoted(s, i, v.Data) && i == s.size();
    }
    std::string rest = s.substr(i);
    if (rest.rfind("dword:", 0) == 0) {
        std::string hex = rest.substr(6);
        // Exactly eight hex digits are required, so the value fits 32 bits before being taken as
        // signed.
        if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        v.Type = rdInteger;
        v.Integer = static_cast<int32_t>(std::strtoul(hex.c_str(), nullptr, 16));
        return true;
    }
    if (rest.rfind("hex:", 0) == 0) {
        v.Type = rdBinary;
        v.Data.clear();
        std::string hex = rest.substr(4);
        // Takes two hex digits every three characters, each pair followed by a comma unless it
        // ends the text.
        for (size_t p = 0; p < hex.size(); p += 3) {
            if (p + 2 > hex.size() || !std::isxdigit(static_cast<unsigned char>(hex[p])) ||
                !std::isxdigit(static_cast<unsigned char>(hex[p + 1])) ||
                (p + 2 < hex.size() && hex[p + 2] != ','))
                return false;
            v.Data += static_cast<char>(std::strtoul(hex.substr(p, 2).c_str(), nullptr, 16));
        }
        return true;
    }
    return false;
}

} // namespace

TRegistryStore::TKey *TRegistryStore::FindKey(TRootKey root, const AnsiString &path, bool create)
{
    TKey *key = &FRoots[root];
    for (const AnsiString &part : SplitPath(path)) {
        // Parts compare lower-cased, so "Software\CLSID" finds a key written "SOFTWARE\clsid";
        // with create set, each missing part is checked and added under its written case.
        auto it = key->SubKeys.find(Lower(part));
        if (it == key->SubKeys.end()) {
            if (!create)
                return nullptr;
            CheckKeyName(part);
            it = key->SubKeys.emplace(Lower(part), TKey{part, {}, {}}).first;
        }
        key = &it->second;
    }
    return key;
}

const TRegistryStore::TKey *TRegistryStore::FindKey(TRootKey root, const AnsiString &path) const
{
    // Goes through the non-const overload with create false, so no key is added.
    return const_cast<TRegistryStore *>(this)->FindKey(root, path, false);
}

bool TRegistryStore::DeleteKey(TRootKey root, const AnsiString &path)
{
    // An empty path names the root, which cannot be deleted.
    std::vector<AnsiString> parts = SplitPath(path);
    if (parts.empty())
        return false;
    AnsiString leaf = parts.back();
    parts.pop_back();
    AnsiString parentPath;
    // The trailing backslash this loop leaves is dropped again by SplitPath.
    for (const auto &p : parts)
        parentPath += p + "\\";
    TKey *parent = FindKey(root, parentPath, false);
    // Erasing the map entry drops the key with all its sub-keys and values.
    return parent && parent->SubKeys.erase(Lower(leaf)) > 0;
}

std::string TRegistryStore::Text() const
{
    std::string out = std::string(FileMagic) + "\n";
    // Roots always come in the same order, so one tree always yields the same text.
    for (int r = 0; r < 2; ++r)
        DumpKey(out, RootNames[r], FRoots[r]);
    return out;
}

TRegistryStore TRegistryStore::Parse(const std::string &text, const AnsiString &fileName)
{
    TRegistryStore store;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    TKey *key = nullptr;
    auto fail = [&](const char *what) {
        throw ERegistryError("Registry store " + fileName + " line " + std::to_string(number) +
                             ": " + what);
    };
    while (std::getline(in, line)) {
        ++number;
        // The first line must equal the magic exactly, or the whole text fails.
        if (number == 1) {
            if (line != FileMagic)
                fail("not a registry store");
            continue;
        }
        if (line.empty())
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                fail("unterminated key");
            AnsiString path = line.substr(1, line.size() - 2);
            // The root is the text before the first backslash; "[HKEY_LOCAL_MACHINE]" alone names
            // the root key.
            size_t cut = path.find('\\');
            AnsiString root = path.substr(0, cut);
            int r = root == RootNames[0] ? 0 : root == RootNames[1] ? 1 : -1;
            if (r < 0)
                fail("unknown root key");
            // Keys are created as named, so a repeated header adds to the same key, and a bad key
            // name throws from CheckKeyName.
            key = store.FindKey(static_cast<TRootKey>(r),
                                cut == AnsiString::npos ? AnsiString() : path.substr(cut + 1), true);
            continue;
        }
        if (!key)
            fail("value outside a key");
        AnsiString name;
        size_t i = 0;
        if (line[0] == '@')
            i = 1;
        else if (!ReadQuoted(line, i, name))
            fail("bad value name");
        if (i >= line.size() || line[i] != '=')
            fail("missing '='");
        TRegValue v;
        if (!ParseValue(line, i + 1, v))
            fail("bad value");
        // A name repeated within one key keeps the last line's value.
        key->Values[Lower(name)] = {name, v};
    }
    return store;
}

AnsiString RegistryFileName()
{
    // QEL_REGISTRY wins when set and non-empty; otherwise HOME is used, or /tmp when HOME is unset
    // or empty.
    if (const char *env = std::getenv("QEL_REGISTRY"); env && *env)
        return env;
    const char *home = std::getenv("HOME");
    return AnsiString(home && *home ? home : "/tmp") + "/.config/qel/registry.reg";
}

namespace
{

bool ReadWhole(const AnsiString &fileName, std::string &text)
{
    FILE *f = std::fopen(fileName.c_str(), "rb");
    if (!f) {
        // A missing file reads as an empty store; any other open or read error throws.
        if (errno == ENOENT)
            return false;
        throw ERegistryError("Cannot read the registry store " + fileName + ": " +
                             std::strerror(errno));
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad)
        throw ERegistryError("Cannot read the registry store " + fileName);
    return true;
}

} // namespace

TRegistryStore LoadRegistry(const AnsiString &fileName)
{
    std::string text;
    if (!ReadWhole(fileName, text))
        return {};
    return TRegistryStore::Parse(text, fileName);
}

TRegistryTransaction::TRegistryTransaction(AnsiString fileName) : FFileName(std::move(fileName))
{
    ForceDirectories(ExtractFilePath(FFileName));
    // The lock lives on its own file because Commit replaces the store by rename, and a lock on
    // the old store file would not cover the new one.
    AnsiString lockName = FFileName + ".lock";
    FLock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FLock < 0)
        throw ERegistryError("Cannot lock the registry store " + lockName + ": " +
                             std::strerror(errno));
    // Waits until every other transaction on this store has ended; a signal only restarts the
    // wait.
    while (::flock(FLock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(FLock);
            throw ERegistryError("Cannot lock the registry store " + lockName);
        }
    }
    // A throwing constructor gets no destructor call, so the lock descriptor is closed here before
    // rethrowing.
    try {
        FStore = LoadRegistry(FFileName);
    } catch (...) {
        ::close(FLock);
        throw;
    }
}

TRegistryTransaction::~TRegistryTransaction()
{
    // Commit is not implied: a transaction dropped without it leaves the store file as it was.
    if (FLock >= 0)
        ::close(FLock); // releases the lock
}

void TRegistryTransaction::Commit()
{
    std::string text = FStore.Text();
    // mkstemp fills the six X's in place, making a unique temp file in the store's own folder for
    // the rename.
    AnsiString temp = FFileName + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw ERegistryError("Cannot write the registry store " + FFileName + ": " +
                             std::strerror(errno));
    bool ok = true;
    size_t done = 0;
    // Loops over partial writes and retries on EINTR; a zero or failed write stops with ok false.
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    // mkstemp creates the file as 0600, so it is widened to 0644; fsync puts the text on disk
    // before rename makes it the store.
    ok = ok && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    // On any failure the temp file is removed and the old store stays in place.
    if (!ok || ::rename(temp.c_str(), FFileName.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw ERegistryError("Cannot write the registry store " + FFileName);
    }
}

//----- TRegistry

AnsiString TRegistry::Resolve(const AnsiString &path) const
{
    // A leading backslash starts from the root key; otherwise the path is joined to the current
    // one, so "Software" and "Foo" give "Software\Foo".
    if (!path.empty() && path[0] == '\\')
        return path;
    return FCurrent + "\\" + path;
}

bool TRegistry::OpenKey(const AnsiString &path, bool canCreate)
{
    AnsiString full = Resolve(path);
    // On failure the current path and open state stay as they were.
    if (!FStore.FindKey(RootKey, full, canCreate))
        return false;
    FCurrent = full;
    FOpen = true;
    return true;
}

bool TRegistry::KeyExists(const AnsiString &path) const
{
    return FStore.FindKey(RootKey, Resolve(path)) != nullptr;
}

bool TRegistry::DeleteKey(const AnsiString &path)
{
    return FStore.DeleteKey(RootKey, Resolve(path));
}

TRegistryStore::TKey *TRegistry::Current() const
{
    // Looked up again on each call, so a key deleted since it was opened reads as none.
    return FOpen ? FStore.FindKey(RootKey, FCurrent, false) : nullptr;
}

std::optional<TRegValue> TRegistry::ReadValue(const AnsiString &name) const
{
    TRegistryStore::TKey *key = Current();
    if (!key)
        return std::nullopt;
    auto it = key->Values.find(Lower(name));
    if (it == key->Values.end())
        return std::nullopt;
    return it->second.second;
}

bool TRegistry::ValueExists(const AnsiString &name) const { return ReadValue(name).has_value(); }

AnsiString TRegistry::ReadString(const AnsiString &name) const
{
    auto v = ReadValue(name);
    // A value of another type reads as an empty string, as ReadInteger gives 0.
    return v && v->Type == rdString ? v->Data : AnsiString();
}

int32_t TRegistry::ReadInteger(const AnsiString &name) const
{
    auto v = ReadValue(name);
    return v && v->Type == rdInteger ? v->Integer : 0;
}

void TRegistry::WriteString(const AnsiString &name, const AnsiString &value)
{
    TRegistryStore::TKey *key = Current();
    // Writing with no open key, or after that key was deleted, throws.
    if (!key)
        throw ERegistryError("Failed to set data for '" + name + "'");
    // Replaces any value of that name whatever its type, keeping the name's case as last written.
    key->Values[Lower(name)] = {name, TRegValue{rdString, value, 0}};
}

void TRegistry::WriteBinaryData(const AnsiString &name, const void *data, size_t size)
{
    TRegistryStore::TKey *key = Current();
    if (!key)
        throw ERegistryError("Failed to set data for '" + name + "'");
    key->Values[Lower(name)] = {
        name, TRegValue{rdBinary, AnsiString(static_cast<const char *>(data), size), 0}};
}

void TRegistry::WriteInteger(const AnsiString &name, int32_t value)
{
    TRegistryStore::TKey *key = Current();
    if (!key)
        throw ERegistryError("Failed to set data for '" + name + "'");
    key->Values[Lower(name)] = {name, TRegValue{rdInteger, AnsiString(), value}};
}

} // namespace qel
