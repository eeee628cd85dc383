/*
 * Implements the ADO connection and table over SQLite tables. DataSourceFolder pulls "Data Source"
 * out of a connection string and resolves it to a folder. The table takes that string from its
 * connection if it has one, otherwise from its own property, then opens "<TableName>.db" in the
 * folder through OpenSqliteTable. Connection and table keep a two-way link: each connection holds
 * the tables pointing at it and clears their pointers when it is destroyed.
 */
#include "platform/data/Ado.h"

#include "platform/data/SqliteTable.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>

namespace qel
{

// The names are listed in the TCursorType declaration order, so each name's index is its enum
// value.
const TEnumInfo CursorTypeInfo{"TCursorType", {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"}};

// Splits the string on ';' and reads each "key=value" part. The key is trimmed and matched without
// case, and the last "Data Source" wins. Backslashes become '/', and a relative folder loses its
// leading "./" prefixes before it is joined to the base. Example: "Provider=X;Data
// Source=.\Tables" gives ".\Tables", then "./Tables", then "Tables", then base + "Tables/".
AnsiString DataSourceFolder(const AnsiString &connectionString, const AnsiString &programFolder)
{
    AnsiString folder;
    size_t i = 0;
    // Using <= lets the part after the last ';' (or the whole string when there is no ';') be
    // read. Setting i = e + 1 past the end stops the loop.
    while (i <= connectionString.size()) {
        size_t e = connectionString.find(';', i);
        if (e == AnsiString::npos)
            e = connectionString.size();
        AnsiString part = connectionString.substr(i, e - i);
        size_t eq = part.find('=');
        if (eq != AnsiString::npos && SameText(Trim(part.substr(0, eq)), "Data Source"))
            folder = Trim(part.substr(eq + 1));
        i = e + 1;
    }
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty() || folder[0] != '/') {
        AnsiString base = programFolder.empty() ? ProgramFolder() : IncludeTrailingPathDelimiter(programFolder);
        while (folder.rfind("./", 0) == 0)
            folder.erase(0, 2);
        // A bare "." or an empty Data Source means the base folder itself.
        if (folder == ".")
            folder.clear();
        folder = base + folder;
    }
    return IncludeTrailingPathDelimiter(folder);
}

const TClassInfo &TADOConnection::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TADOConnection>("TADOConnection", &TComponent::StaticClassInfo())
            .Creatable()
            .String("ConnectionString", &TADOConnection::ConnectionString, &TADOConnection::SetConnectionString)
            .Boolean("LoginPrompt", &TADOConnection::LoginPrompt, &TADOConnection::SetLoginPrompt, true)
            .Build();
    return info;
}

// Tables that outlive the connection are unhooked, so they fall back to their own ConnectionString
// instead of holding a dangling pointer.
TADOConnection::~TADOConnection()
{
    for (TADOTable *t : FTables)
        t->FConnection = nullptr;
}

const TClassInfo &TADOTable::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TADOTable>("TADOTable", &TDataSet::StaticClassInfo())
            .Creatable()
            .Component("Connection", &TADOTable::Connection, &TADOTable::SetConnection)
            .String("ConnectionString", &TADOTable::ConnectionString, &TADOTable::SetConnectionString)
            .Enum("CursorType", &TADOTable::CursorType, &TADOTable::SetCursorType, CursorTypeInfo, ctKeyset)
            .String("TableName", &TADOTable::TableName, &TADOTable::SetTableName)
            .Build();
    return info;
}

TADOTable::~TADOTable()
{
    SetConnection(nullptr);
}

// Keeps the connection's FTables list in step: the table leaves the old connection's list before
// joining the new one. The early return for the same connection stops it from being listed twice.
void TADOTable::SetConnection(TADOConnection *c)
{
    if (c == FConnection)
        return;
    if (FConnection)
        FConnection->FTables.erase(std::remove(FConnection->FTables.begin(), FConnection->FTables.end(), this),
                                   FConnection->FTables.end());
    FConnection = c;
    if (FConnection)
        FConnection->FTables.push_back(this);
}

std::unique_ptr<TDataCursor> TADOTable::InternalOpen(std::vector<TFieldDef> &defs, bool cursor)
{
    // A connection, when set, overrides the table's own ConnectionString.
    const AnsiString &cs = FConnection ? FConnection->ConnectionString() : FConnectionString;
    AnsiString folder = DataSourceFolder(cs);
    if (FTableName.empty())
        throw EDatabaseError(Name() + ": Missing TableName property");
    // Refusing separators and ".." keeps the database file inside the data source folder.
    if (FTableName.find_first_of("/\\") != AnsiString::npos || FTableName.find("..") != AnsiString::npos)
        throw EDatabaseError("Table '" + FTableName + "': not a table name");
    return OpenSqliteTable(folder + FTableName + ".db", FTableName, defs, cursor);
}

// Registers the class info of the ADO classes, the data source and each field class, so stored
// definitions can create them by class name.
void RegisterDataClasses()
{
    for (const TClassInfo *c :
         {&TADOConnection::StaticClassInfo(), &TADOTable::StaticClassInfo(), &TDataSource::StaticClassInfo(),
          &TStringField::StaticClassInfo(), &TWideStringField::StaticClassInfo(), &TSmallintField::StaticClassInfo(),
          &TIntegerField::StaticClassInfo(), &TWordField::StaticClassInfo(), &TAutoIncField::StaticClassInfo(),
          &TLargeintField::StaticClassInfo(), &TBooleanField::StaticClassInfo(), &TFloatField::StaticClassInfo(),
          &TCurrencyField::StaticClassInfo(), &TDateField::StaticClassInfo(), &TTimeField::StaticClassInfo(),
          &TDateTimeField::StaticClassInfo(), &TBlobField::StaticClassInfo(), &TMemoField::StaticClassInfo(),
          &TGraphicField::StaticClassInfo()})
        RegisterClass(*c);
}

} // namespace qel
