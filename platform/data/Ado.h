// The ADO connection and table of stored definitions, over SQLite.
//
// The connection string is "Key=Value;..." as ADO's; only "Data Source" is used: it names the
// folder that holds the tables. A relative folder (".\" and the like) is taken from the running
// program's folder, never from the process's current folder. Table T of that folder is the table
// T of the SQLite database file "T.db" in it (the file a Paradox table of that name has), opened
// read-only; a table name with a path separator or ".." is refused.
//
// Field types come from the columns' declared types: INTEGER/INT -> ftInteger (SMALLINT
// ftSmallint, BIGINT ftLargeint, AUTOINC/COUNTER ftAutoInc), BOOLEAN/BIT/LOGICAL ftBoolean,
// CURRENCY/MONEY ftCurrency, FLOAT/REAL/DOUBLE/NUMERIC/DECIMAL ftFloat, DATE ftDate, TIME ftTime,
// DATETIME/TIMESTAMP ftDateTime, CHAR(n)/VARCHAR(n)/NVARCHAR(n)/TEXT(n)/STRING ftString (a
// one-line string) of size n (255 without one), TEXT/MEMO/CLOB ftMemo, GRAPHIC/IMAGE/PICTURE
// ftGraphic, BLOB/BINARY ftBlob, anything else ftString. (A persistent TWideStringField of a
// stored definition still binds to such a column.) Text is stored as UTF-8 and read in the ANSI
// code page;
// dates as "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]" text or as a number of days (TDateTime).
//
// The open table holds its database file open and reads one record at a time (SqliteTable.h):
// records in rowid order, bookmarks by rowid, the record count by a count query. Open raises
// EDatabaseError naming the table and the database file when the file or the table is missing or
// unreadable ("Table 'T' not found in <folder>/T.db"); the table then stays closed and nothing
// is left open. A cell whose text does not convert to its column's type is an error of the move
// that reaches its record, naming the field and the record.
#pragma once

#include "platform/data/DataSet.h"

namespace qel
{

enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
extern const TEnumInfo CursorTypeInfo;

// The folder a connection string's "Data Source" names, with a trailing '/'; relative folders
// resolved against `programFolder` (default: the running program's folder).
AnsiString DataSourceFolder(const AnsiString &connectionString, const AnsiString &programFolder = AnsiString());

class TADOTable;

class TADOConnection : public TComponent
{
    QEL_CLASS_INFO()
public:
    explicit TADOConnection(TComponent *owner = nullptr) : TComponent(owner) {}
    ~TADOConnection() override;
    const AnsiString &ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const AnsiString &s) { FConnectionString = s; }
    bool LoginPrompt() const { return FLoginPrompt; }
    void SetLoginPrompt(bool v) { FLoginPrompt = v; }

private:
    friend class TADOTable;
    AnsiString FConnectionString;
    bool FLoginPrompt = true;
    std::vector<TADOTable *> FTables; // tables using this connection, unhooked when it goes
};

class TADOTable : public TDataSet
{
    QEL_CLASS_INFO()
public:
    explicit TADOTable(TComponent *owner = nullptr) : TDataSet(owner) {}
    ~TADOTable() override;

    const AnsiString &ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const AnsiString &s) { FConnectionString = s; }
    TADOConnection *Connection() const { return FConnection; }
    void SetConnection(TADOConnection *c);
    const AnsiString &TableName() const { return FTableName; }
    void SetTableName(const AnsiString &name) { FTableName = name; }
    TCursorType CursorType() const { return FCursorType; }
    void SetCursorType(TCursorType t) { FCursorType = t; }

protected:
    std::unique_ptr<TDataCursor> InternalOpen(std::vector<TFieldDef> &defs, bool cursor) override;

private:
    friend class TADOConnection;
    AnsiString FConnectionString;
    TADOConnection *FConnection = nullptr;
    AnsiString FTableName;
    TCursorType FCursorType = ctKeyset;
};

// Registers the data classes for stored definitions.
void RegisterDataClasses();

} // namespace qel
