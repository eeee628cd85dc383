// The registry store: the two hives a COM server and a browser use (HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE) kept in one text file whose location the environment variable
// QEL_REGISTRY names (by default ~/.config/qel/registry.reg). Tests point it at a temporary
// file.
//
// TRegistryStore is the tree in memory: keys compare without case and keep the case they were
// created with; a key holds named values (the empty name is the default value) of three
// kinds: string, binary, 32-bit integer. Text() writes the file form, Parse reads it and
// raises ERegistryError naming the line of anything it cannot read.
//
// TRegistryTransaction is how the store is changed: it takes an exclusive lock on the file's
// lock file (QEL_REGISTRY + ".lock"), loads the file, lets the caller change Store(), and
// Commit writes a temporary file beside it and renames it over the old one, so two processes
// registering at once both land and no reader ever sees half a file. Without Commit nothing is
// written. TRegistry is the class library's registry object over a store: a root key, a current
// key opened by path ("\A\B" from the root, "A\B" below the current key), values read and
// written there.
#pragma once

#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel
{

class ERegistryError : public Exception
{
public:
    using Exception::Exception;
};

enum TRootKey : uint8_t { HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE };
enum TRegDataType : uint8_t { rdString, rdBinary, rdInteger };

struct TRegValue {
    TRegDataType Type = rdString;
    AnsiString Data;    // string or binary bytes
    int32_t Integer = 0;
    bool operator==(const TRegValue &) const = default;
};

class TRegistryStore
{
public:
    struct TKey {
        AnsiString Name;
        std::map<AnsiString, std::pair<AnsiString, TRegValue>> Values; // lower name -> (name, value)
        std::map<AnsiString, TKey> SubKeys;                            // lower name -> key
    };

    // The key at path below the root ("A\B"; leading and doubled separators are ignored);
    // created with its parents when create is set, else null when missing.
    TKey *FindKey(TRootKey root, const AnsiString &path, bool create);
    const TKey *FindKey(TRootKey root, const AnsiString &path) const;
    // Removes the key with all its subkeys; false when it was not there.
    bool DeleteKey(TRootKey root, const AnsiString &path);

    std::string Text() const;
    static TRegistryStore Parse(const std::string &text, const AnsiString &fileName);

private:
    TKey FRoots[2];
};

// The file the store lives in (QEL_REGISTRY, or ~/.config/qel/registry.reg).
AnsiString RegistryFileName();

// Reads the store without changing it (an empty store when the file does not exist).
TRegistryStore LoadRegistry(const AnsiString &fileName = RegistryFileName());

class TRegistryTransaction
{
public:
    explicit TRegistryTransaction(AnsiString fileName = RegistryFileName());
    ~TRegistryTransaction();
    TRegistryTransaction(const TRegistryTransaction &) = delete;
    TRegistryTransaction &operator=(const TRegistryTransaction &) = delete;

    TRegistryStore &Store() { return FStore; }
    void Commit(); // raises ERegistryError when the file cannot be written

private:
    AnsiString FFileName;
    int FLock = -1;
    TRegistryStore FStore;
};

class TRegistry
{
public:
    explicit TRegistry(TRegistryStore &store) : FStore(store) {}

    TRootKey RootKey = HKEY_CLASSES_ROOT;
    bool OpenKey(const AnsiString &path, bool canCreate);
    bool OpenKeyReadOnly(const AnsiString &path) { return OpenKey(path, false); }
    void CloseKey() { FCurrent.clear(); FOpen = false; }
    bool KeyExists(const AnsiString &path) const;
    bool DeleteKey(const AnsiString &path);

    // Values of the open key (the empty name is the default value). Reading a missing value
    // gives an empty string or 0; writing without an open key raises ERegistryError.
    bool ValueExists(const AnsiString &name) const;
    AnsiString ReadString(const AnsiString &name) const;
    int32_t ReadInteger(const AnsiString &name) const;
    std::optional<TRegValue> ReadValue(const AnsiString &name) const;
    void WriteString(const AnsiString &name, const AnsiString &value);
    void WriteBinaryData(const AnsiString &name, const void *data, size_t size);
    void WriteInteger(const AnsiString &name, int32_t value);

private:
    AnsiString Resolve(const AnsiString &path) const;
    TRegistryStore::TKey *Current() const;
    TRegistryStore &FStore;
    AnsiString FCurrent;
    bool FOpen = false;
};

} // namespace qel
