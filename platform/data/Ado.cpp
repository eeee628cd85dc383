#include "platform/data/Ado.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/NumberFormat.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace qel
{

const TEnumInfo CursorTypeInfo{"TCursorType", {"ctUnspecified", "ctOpenForwardOnly", "ctKeyset", "ctDynamic", "ctStatic"}};

namespace
{

struct TSqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct TStatementCloser {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using TDatabase = std::unique_ptr<sqlite3, TSqliteCloser>;
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementCloser>;

bool Contains(const AnsiString &upper, const char *word)
{
    return upper.find(word) != AnsiString::npos;
}

TFieldDef FieldDefFor(const AnsiString &name, const AnsiString &declared)
{
    TFieldDef d;
    d.Name = name;
    AnsiString t = UpperCase(declared);
    int size = 0;
    size_t open = t.find('(');
    if (open != AnsiString::npos) {
        int32_t n = 0;
        AnsiString digits = t.substr(open + 1, t.find_first_of(",)", open) - open - 1);
        if (TryStrToInt(Trim(digits), n) && n > 0)
            size = n;
    }
    if (Contains(t, "AUTOINC") || Contains(t, "COUNTER"))
        d.DataType = ftAutoInc;
    else if (Contains(t, "SMALLINT"))
        d.DataType = ftSmallint;
    else if (Contains(t, "BIGINT"))
        d.DataType = ftLargeint;
    else if (Contains(t, "INT"))
        d.DataType = ftInteger;
    else if (Contains(t, "BOOL") || t == "BIT" || Contains(t, "LOGICAL"))
        d.DataType = ftBoolean;
    else if (Contains(t, "CURRENCY") || Contains(t, "MONEY"))
        d.DataType = ftCurrency;
    else if (Contains(t, "FLOAT") || Contains(t, "REAL") || Contains(t, "DOUBLE") || Contains(t, "NUMERIC") ||
             Contains(t, "DECIMAL"))
        d.DataType = ftFloat;
    else if (Contains(t, "DATETIME") || Contains(t, "TIMESTAMP"))
        d.DataType = ftDateTime;
    else if (Contains(t, "DATE"))
        d.DataType = ftDate;
    else if (Contains(t, "TIME"))
        d.DataType = ftTime;
    else if (Contains(t, "GRAPHIC") || Contains(t, "IMAGE") || Contains(t, "PICTURE"))
        d.DataType = ftGraphic;
    else if (Contains(t, "BLOB") || Contains(t, "BINARY"))
        d.DataType = ftBlob;
    else if (Contains(t, "MEMO") || Contains(t, "CLOB") || (Contains(t, "TEXT") && size == 0))
        d.DataType = ftMemo;
    else {
        d.DataType = ftWideString;
        d.Size = size ? size : 255;
    }
    return d;
}

// "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]", or "hh:nn[:ss]" alone.
bool IsoToDateTime(const AnsiString &s, TDateTime &out)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    TDateTime date = 0, time = 0;
    const char *p = s.c_str();
    int n = 0;
    if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3) {
        if (!TryEncodeDate(y, mo, d, date))
            return false;
        p += n;
        if (*p == ' ' || *p == 'T')
            ++p;
        else if (*p) 
            return false;
    }
    if (*p) {
        n = 0;
        int got = std::sscanf(p, "%2d:%2d%n", &h, &mi, &n);
        if (got != 2)
            return false;
        p += n;
        if (*p == ':') {
            ++p;
            if (std::sscanf(p, "%2d%n", &sec, &n) != 1)
                return false;
            p += n;
            if (*p == '.') {
                ++p;
                if (std::sscanf(p, "%3d%n", &ms, &n) != 1)
                    return false;
                p += n;
            }
        }
        while (*p == ' ')
            ++p;
        if (*p || !TryEncodeTime(h, mi, sec, ms, time))
            return false;
    }
    out = date + time;
    return true;
}

TFieldValue ReadValue(sqlite3_stmt *st, int col, const TFieldDef &def, const AnsiString &table)
{
    TFieldValue v;
    int type = sqlite3_column_type(st, col);
    if (type == SQLITE_NULL)
        return v;
    switch (def.DataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftBoolean:
        if (type == SQLITE_TEXT && def.DataType == ftBoolean) {
            AnsiString t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
            v.Kind = TFieldValue::fvInteger;
            v.Int = SameText(t, "true") || t == "1" ? 1 : 0;
            return v;
        }
        v.Kind = TFieldValue::fvInteger;
        v.Int = sqlite3_column_int64(st, col);
        return v;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        v.Kind = TFieldValue::fvFloat;
        v.Float = sqlite3_column_double(st, col);
        return v;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        v.Kind = TFieldValue::fvFloat;
        if (type == SQLITE_TEXT) {
            AnsiString t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
            if (!IsoToDateTime(t, v.Float))
                throw EDatabaseError("Table '" + table + "': '" + t + "' in field '" + def.Name +
                                     "' is not a valid date and time");
        } else {
            v.Float = sqlite3_column_double(st, col);
        }
        return v;
    case ftBlob: case ftGraphic: case ftTypedBinary: case ftOraBlob: {
        v.Kind = TFieldValue::fvBytes;
        const void *b = sqlite3_column_blob(st, col);
        int n = sqlite3_column_bytes(st, col);
        if (b && n > 0)
            v.Bytes.assign(static_cast<const char *>(b), static_cast<size_t>(n));
        return v;
    }
    default: {
        v.Kind = TFieldValue::fvText;
        const unsigned char *t = sqlite3_column_text(st, col);
        int n = sqlite3_column_bytes(st, col);
        v.Bytes = Utf8ToAnsi(std::string_view(reinterpret_cast<const char *>(t), static_cast<size_t>(n)));
        return v;
    }
    }
}

AnsiString QuoteIdentifier(const AnsiString &name)
{
    AnsiString q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"')
            q += '"';
    }
    return q + "\"";
}

} // namespace

AnsiString DataSourceFolder(const AnsiString &connectionString, const AnsiString &programFolder)
{
    AnsiString folder;
    size_t i = 0;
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

void TADOTable::InternalOpen(std::vector<TFieldDef> &defs, std::vector<std::vector<TFieldValue>> *rows)
{
    const AnsiString &cs = FConnection ? FConnection->ConnectionString() : FConnectionString;
    AnsiString folder = DataSourceFolder(cs);
    if (FTableName.empty())
        throw EDatabaseError(Name() + ": Missing TableName property");
    if (FTableName.find_first_of("/\\") != AnsiString::npos || FTableName.find("..") != AnsiString::npos)
        throw EDatabaseError("Table '" + FTableName + "': not a table name");
    AnsiString file = folder + FTableName + ".db";
    if (!FileExists(file))
        throw EDatabaseError("Table '" + FTableName + "' not found in " + folder);
    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    TDatabase db(raw);
    if (rc != SQLITE_OK)
        throw EDatabaseError("Table '" + FTableName + "': cannot open " + file);
    auto fail = [&](const char *what) {
        throw EDatabaseError("Table '" + FTableName + "': " + what + ": " + sqlite3_errmsg(db.get()));
    };
    AnsiString utf8Name = AnsiToUtf8(FTableName);
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db.get(), ("SELECT * FROM " + QuoteIdentifier(utf8Name)).c_str(), -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        if (AnsiString(sqlite3_errmsg(db.get())).find("no such table") != AnsiString::npos)
            throw EDatabaseError("Table '" + FTableName + "' not found in " + folder);
        fail("cannot read");
    }
    TStatement st(s);
    int columns = sqlite3_column_count(st.get());
    defs.clear();
    for (int c = 0; c < columns; ++c) {
        const char *decl = sqlite3_column_decltype(st.get(), c);
        defs.push_back(FieldDefFor(Utf8ToAnsi(sqlite3_column_name(st.get(), c)), decl ? decl : ""));
    }
    if (!rows)
        return;
    rows->clear();
    for (;;) {
        rc = sqlite3_step(st.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail("cannot read");
        std::vector<TFieldValue> row;
        row.reserve(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(ReadValue(st.get(), c, defs[static_cast<size_t>(c)], FTableName));
        rows->push_back(std::move(row));
    }
}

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
