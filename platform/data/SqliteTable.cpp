/*
 * Reads a SQLite table or view, read-only, as a data source. OpenSqliteTable opens the file and
 * maps each column's declared type to a field definition through SqliteFieldDef; when asked, it
 * also hands back a TSqliteCursor that owns the connection. The cursor walks one main statement
 * forward in rowid order from a bound starting key. Prior, Last and Seek each find a rowid with a
 * small cached query and restart the walk there, keeping track of the position by counting rows.
 * ReadValue converts each cell into the value kind its field type calls for and raises on a cell
 * that does not fit; a source with no usable rowid is keyed by position and reached by stepping
 * from the start.
 */
#include "platform/data/SqliteTable.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/NumberFormat.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace qel
{

namespace
{

// Deleters for unique_ptr, so the connection and statements are freed on every way out, including
// the throws in OpenSqliteTable and Fail.
struct TSqliteCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct TStatementCloser {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using TDatabase = std::unique_ptr<sqlite3, TSqliteCloser>;
using TStatement = std::unique_ptr<sqlite3_stmt, TStatementCloser>;

// `upper` must already be upper case; `word` matches anywhere in it, which is why the order of the
// tests in SqliteFieldDef matters.
bool Contains(const AnsiString &upper, const char *word)
{
    return upper.find(word) != AnsiString::npos;
}

// "yyyy-mm-dd[ hh:nn[:ss[.zzz]]]", or "hh:nn[:ss]" alone.
bool IsoToDateTime(const AnsiString &s, TDateTime &out)
{
    // Parts that are not given stay zero, so "12:30" gives 0 seconds and 0 milliseconds.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    TDateTime date = 0, time = 0;
    const char *p = s.c_str();
    int n = 0;
    // %n records how many characters the date took, so p can skip them; text with no date leaves p
    // at the start and is read as a time alone, with date 0.
    if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &n) == 3) {
        if (!TryEncodeDate(y, mo, d, date))
            return false;
        p += n;
        // A date may stand alone or be followed by a space or 'T'; any other character after it
        // fails.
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
        // Trailing spaces are allowed, anything else fails. For example, "12:30:15.250" gives that
        // time of day with date 0.
        while (*p == ' ')
            ++p;
        if (*p || !TryEncodeTime(h, mi, sec, ms, time))
            return false;
    }
    // A TDateTime is days plus a fraction of a day, so the sum joins the date's whole days with
    // the time's fraction.
    out = date + time;
    return true;
}

AnsiString QuoteIdentifier(const AnsiString &name)
{
    // Double quotes inside the name are doubled, so it stays one identifier: a"b becomes "a""b".
    AnsiString q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"')
            q += '"';
    }
    return q + "\"";
}

// A cell's text in the ANSI code page, into `out` (its buffer is reused: ASCII needs no
// conversion).
void AssignText(AnsiString &out, sqlite3_stmt *st, int col)
{
    // The text is fetched before the byte count, so the count is that of the text form; a null
    // pointer gives empty text.
    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    const size_t n = static_cast<size_t>(sqlite3_column_bytes(st, col));
    if (!t) {
        out.clear();
        return;
    }
    // Pure ASCII is copied as it is; the first byte at 0x80 or above sends the whole cell through
    // the UTF-8 conversion.
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(t[i]) >= 0x80) {
            out = Utf8ToAnsi(std::string_view(t, n));
            return;
        }
    out.assign(t, n);
}

// Text of a number column as SQL writes numbers (a '.' decimal point, whatever the locale).
bool SqlTextToFloat(const AnsiString &text, double &value)
{
    // Built once from the current settings with only the decimal separator changed, so "3.5"
    // parses even where the locale uses a comma.
    static const TFormatSettings sql = [] {
        TFormatSettings s = FormatSettings();
        s.DecimalSeparator = '.';
        return s;
    }();
    return TryStrToFloat(text, value, sql);
}

// Reads the cell of column `col` into `v` by the field's type. `position` names the record in
// a conversion error.
void ReadValue(sqlite3_stmt *st, int col, const TFieldDef &def, TFieldValue &v, const AnsiString &table,
               int64_t position)
{
    // A NULL cell becomes null for any field type; Kind alone tells readers this, whatever Int,
    // Float or Bytes still hold from an earlier row.
    const int type = sqlite3_column_type(st, col);
    if (type == SQLITE_NULL) {
        v.Kind = TFieldValue::fvNull;
        return;
    }
    // Reads the cell's text again for the message and always throws EConvertError naming the
    // table, the record position, the text and the field.
    auto refuse = [&](const char *what) {
        AnsiString text;
        AssignText(text, st, col);
        throw EConvertError("Table '" + table + "', record " + IntToStr(position) + ": '" + text + "' in field '" +
                            def.Name + "' is not a valid " + what);
    };
    switch (def.DataType) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        v.Kind = TFieldValue::fvInteger;
        // Text in an integer column is trimmed first: " 42 " gives 42, while "4x" is refused.
        // Bytes keeps the text.
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            AssignText(v.Bytes, st, col);
            if (!TryStrToInt64(Trim(v.Bytes), v.Int))
                refuse("integer value");
        } else if (type == SQLITE_FLOAT) {
            // A real number is an integer only when it is whole and within 64 bits (2^63 is
            // the first double past them); anything else would change it.
            const double d = sqlite3_column_double(st, col);
            if (!(d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0))
                refuse("integer value");
            v.Int = static_cast<int64_t>(d);
        } else {
            // An integer cell is taken as it is.
            v.Int = sqlite3_column_int64(st, col);
        }
        return;
    case ftBoolean:
        v.Kind = TFieldValue::fvInteger;
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            AssignText(v.Bytes, st, col);
            // Only true or false in any case, or exactly "1" or "0", are accepted; "yes" is
            // refused. An integer cell such as 2 is kept as Int 2, which AsBoolean reads as true.
            if (SameText(v.Bytes, "true") || v.Bytes == "1")
                v.Int = 1;
            else if (SameText(v.Bytes, "false") || v.Bytes == "0")
                v.Int = 0;
            else
                refuse("boolean value");
        } else if (type == SQLITE_FLOAT) {
            // As in an integer column: only a whole number is a truth value as it stands;
            // truncating 0.5 to false or 2.7 to true would change what the cell says.
            const double d = sqlite3_column_double(st, col);
            if (!(d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0))
                refuse("boolean value");
            v.Int = static_cast<int64_t>(d);
        } else {
            v.Int = sqlite3_column_int64(st, col);
        }
        return;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        v.Kind = TFieldValue::fvFloat;
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            AssignText(v.Bytes, st, col);
            if (!SqlTextToFloat(v.Bytes, v.Float))
                refuse("floating point value");
        } else {
            // An integer cell is converted to a double by SQLite.
            v.Float = sqlite3_column_double(st, col);
        }
        return;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        v.Kind = TFieldValue::fvFloat;
        // Only text is parsed as a date; a number or blob cell is read as a TDateTime day count.
        if (type == SQLITE_TEXT) {
            AssignText(v.Bytes, st, col);
            // A date that does not parse raises EDatabaseError, not EConvertError like the other
            // types.
            if (!IsoToDateTime(v.Bytes, v.Float))
                throw EDatabaseError("Table '" + table + "', record " + IntToStr(position) + ": '" + v.Bytes +
                                     "' in field '" + def.Name + "' is not a valid date and time");
        } else {
            v.Float = sqlite3_column_double(st, col);
        }
        return;
    case ftBlob: case ftGraphic: case ftTypedBinary: case ftOraBlob: {
        v.Kind = TFieldValue::fvBytes;
        const void *b = sqlite3_column_blob(st, col);
        const int n = sqlite3_column_bytes(st, col);
        // A zero-length blob gives a null pointer, so both cases give empty bytes.
        if (b && n > 0)
            v.Bytes.assign(static_cast<const char *>(b), static_cast<size_t>(n));
        else
            v.Bytes.clear();
        return;
    }
    default:
        // Every other type, ftString, ftMemo and ftUnknown among them, reads as text; a blob cell
        // here gives its bytes through the text conversion.
        v.Kind = TFieldValue::fvText;
        AssignText(v.Bytes, st, col);
        return;
    }
}

// The cursor: one statement stepped forward over the table; the other moves start it again at a
// key. Without a rowid the key is the position and a seek steps to it from the start.
class TSqliteCursor final : public TDataCursor
{
public:
    // Takes ownership of the connection and the main statement; `quoted` is the table name ready
    // for SQL, and an empty `rowid` means the records are keyed by position.
    TSqliteCursor(TDatabase db, TStatement main, const AnsiString &table, const AnsiString &quoted,
                  const AnsiString &rowid, std::vector<TFieldDef> defs)
        : FDb(std::move(db)), FMain(std::move(main)), FTable(table), FQuoted(quoted), FRowid(rowid),
          FDefs(std::move(defs))
    {
    }

    bool First(std::vector<TFieldValue> &row) override
    {
        // Every rowid is at least INT64_MIN, so the walk starts at the beginning, and with 0
        // records before it the first row is position 1.
        Restart(INT64_MIN, 0);
        return Step(row);
    }

    bool Next(std::vector<TFieldValue> &row) override { return Step(row); }

    bool Prior(std::vector<TFieldValue> &row) override
    {
        // On the first record, or before any, there is nothing earlier, and the cursor stays where
        // it is.
        if (FPosition <= 1)
            return false;
        if (FRowid.empty())
            return SeekPosition(FPosition - 1, row);
        // Prepared once and reused; it finds the largest rowid below the current key.
        sqlite3_stmt *st = Prepare(FPrior, "SELECT " + FRowid + " FROM " + FQuoted + " WHERE " + FRowid + " < ?1 ORDER BY " +
                                               FRowid + " DESC LIMIT 1");
        sqlite3_bind_int64(st, 1, FKey);
        const std::optional<int64_t> key = StepInt(st);
        if (!key)
            return false;
        // For example, with rowids 3, 7 and 9, on 9 at position 3: the query finds 7, Restart(7,
        // 1) runs, and Step reads rowid 7 as position 2.
        Restart(*key, FPosition - 2);
        return Step(row);
    }

    bool Last(std::vector<TFieldValue> &row) override
    {
        // The count is cached, so an empty source answers without another query.
        const int64_t count = RecordCount();
        if (count == 0)
            return false;
        if (FRowid.empty())
            return SeekPosition(count, row);
        const std::optional<int64_t> key =
            StepInt(Prepare(FLast, "SELECT max(" + FRowid + ") FROM " + FQuoted));
        if (!key)
            return false;
        // Restarting at the largest rowid with count - 1 records before it makes Step land on
        // position count.
        Restart(*key, count - 1);
        return Step(row);
    }

    bool Seek(int64_t key, std::vector<TFieldValue> &row) override
    {
        // Checked first, so a missing key leaves the cursor on its record.
        if (!Exists(key))
            return false;
        if (FRowid.empty())
            return SeekPosition(key, row);
        // The number of rows with a smaller rowid is the number of records before the target. With
        // rowids 3, 7 and 9, Seek(7) counts 1 and lands on position 2.
        sqlite3_stmt *st = Prepare(FBefore, "SELECT count(*) FROM " + FQuoted + " WHERE " + FRowid + " < ?1");
        sqlite3_bind_int64(st, 1, key);
        Restart(key, StepInt(st).value_or(0));
        return Step(row);
    }

    bool Exists(int64_t key) override
    {
        // Positional keys run from 1 to the count.
        if (FRowid.empty())
            return key >= 1 && key <= RecordCount();
        sqlite3_stmt *st = Prepare(FExists, "SELECT 1 FROM " + FQuoted + " WHERE " + FRowid + " = ?1");
        sqlite3_bind_int64(st, 1, key);
        return StepInt(st).has_value();
    }

    int64_t Key() const override { return FKey; }
    int64_t Position() const override { return FPosition; }

    int64_t RecordCount() override
    {
        // Counted once and kept for the cursor's life, since the connection is opened read-only.
        if (!FCount)
            FCount = StepInt(Prepare(FCountQuery, "SELECT count(*) FROM " + FQuoted)).value_or(0);
        return *FCount;
    }

private:
    [[noreturn]] void Fail(const char *what)
    {
        // Adds SQLite's last error message for the connection.
        throw EDatabaseError("Table '" + FTable + "': " + what + ": " + sqlite3_errmsg(FDb.get()));
    }

    sqlite3_stmt *Prepare(TStatement &slot, const AnsiString &sql)
    {
        // A statement is prepared on first use into its slot and kept; later calls return the same
        // statement.
        if (!slot) {
            sqlite3_stmt *s = nullptr;
            if (sqlite3_prepare_v2(FDb.get(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
                // Any partial statement is finalized before Fail raises.
                sqlite3_finalize(s);
                Fail("cannot read");
            }
            slot.reset(s);
        }
        return slot.get();
    }

    // The integer in the first column of a one-row query (nothing for no row or NULL); the
    // statement is reset for its next use.
    std::optional<int64_t> StepInt(sqlite3_stmt *st)
    {
        std::optional<int64_t> value;
        // The column is read before the reset, because the reset discards the row.
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(st, 0);
        // Reset even on error, so the statement can be bound and stepped on its next use; the
        // error is raised after that.
        sqlite3_reset(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            Fail("cannot read");
        return value;
    }

    // Starts the walk again at the first record whose rowid is at least `key`, which is record
    // `before` + 1.
    void Restart(int64_t key, int64_t before)
    {
        // The main statement has the ?1 parameter only when there is a rowid, so only then is the
        // key bound.
        sqlite3_reset(FMain.get());
        if (!FRowid.empty())
            sqlite3_bind_int64(FMain.get(), 1, key);
        FDone = false;
        // With FStepped set to `before`, the next Step numbers its row before + 1.
        FStepped = before;
    }

    bool SeekPosition(int64_t position, std::vector<TFieldValue> &row)
    {
        Restart(INT64_MIN, 0);
        // Steps without reading until one row short of the target, then Step reads it: position 4
        // skips 3 rows. The cost grows with the position.
        while (FStepped + 1 < position) {
            const int rc = sqlite3_step(FMain.get());
            if (rc != SQLITE_ROW) {
                FDone = true;
                if (rc != SQLITE_DONE)
                    Fail("cannot read");
                return false;
            }
            ++FStepped;
        }
        return Step(row);
    }

    // Steps the statement and reads the record it reaches. Once the statement has run out it is
    // not stepped again (that would start it over).
    bool Step(std::vector<TFieldValue> &row)
    {
        if (FDone)
            return false;
        const int rc = sqlite3_step(FMain.get());
        if (rc != SQLITE_ROW) {
            FDone = true;
            if (rc != SQLITE_DONE)
                Fail("cannot read");
            return false;
        }
        const int64_t position = ++FStepped;
        // With a rowid, the main statement puts it in column 0, which moves each field one column
        // to the right.
        const int offset = FRowid.empty() ? 0 : 1;
        // The row is sized to the definitions, and each cell is read into its own slot so buffers
        // are reused from record to record.
        row.resize(FDefs.size());
        for (size_t c = 0; c < FDefs.size(); ++c)
            ReadValue(FMain.get(), static_cast<int>(c) + offset, FDefs[c], row[c], FTable, position);
        FKey = offset ? sqlite3_column_int64(FMain.get(), 0) : position;
        // FKey and FPosition change only after every cell has been read, so a raising ReadValue
        // leaves them on the earlier record.
        FPosition = position;
        return true;
    }

    TDatabase FDb; // declared first: the statements are finalized before it closes
    TStatement FMain, FPrior, FLast, FBefore, FExists, FCountQuery;
    AnsiString FTable, FQuoted, FRowid; // FRowid: the rowid's name in queries; empty without one
    std::vector<TFieldDef> FDefs;
    // Starts out done, so a Next before First answers no record.
    bool FDone = true;
    int64_t FStepped = 0; // position of the row the statement is on
    int64_t FKey = 0, FPosition = 0;
    std::optional<int64_t> FCount;
};

} // namespace

TFieldDef SqliteFieldDef(const AnsiString &name, const AnsiString &declared)
{
    TFieldDef d;
    d.Name = name;
    AnsiString t = UpperCase(declared);
    int size = 0;
    // The size is the first number inside the parentheses: "VARCHAR(40)" gives 40 and
    // "DECIMAL(10,2)" gives 10; a value that is not positive or cannot be read leaves 0.
    size_t open = t.find('(');
    if (open != AnsiString::npos) {
        int32_t n = 0;
        AnsiString digits = t.substr(open + 1, t.find_first_of(",)", open) - open - 1);
        if (TryStrToInt(Trim(digits), n) && n > 0)
            size = n;
    }
    // The first match wins. BIGINT and SMALLINT are tested before INT, and DATETIME and TIMESTAMP
    // before DATE and TIME; matching is by substring, so "TINYINT" becomes ftInteger, while only
    // the exact word "BIT" means boolean.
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
    else { // a one-line string: text is read in the ANSI code page
        // TEXT with no size was taken as a memo above, but "TEXT(80)" lands here with size 80. An
        // empty declared type, such as a view's expression column, gets the size 255.
        d.DataType = ftString;
        d.Size = size ? size : 255;
    }
    return d;
}

std::unique_ptr<TDataCursor> OpenSqliteTable(const AnsiString &file, const AnsiString &table,
                                             std::vector<TFieldDef> &defs, bool cursor)
{
    const AnsiString notFound = "Table '" + table + "' not found in " + file;
    if (!FileExists(file)) // the database itself is missing, not a table of it
        throw EDatabaseError("Table '" + table + "': database not found: " + file);
    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // The handle is wrapped before rc is checked, because sqlite3_open_v2 can hand back a handle
    // even when it fails, and that handle still needs closing.
    TDatabase db(raw);
    if (rc != SQLITE_OK)
        throw EDatabaseError("Table '" + table + "': cannot open " + file);
    // `out` takes whatever SQLite gave, which is null on failure; the result is whether the
    // prepare succeeded, and the error stays readable through sqlite3_errmsg.
    auto prepare = [&](const AnsiString &sql, TStatement &out) {
        sqlite3_stmt *s = nullptr;
        const bool ok = sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &s, nullptr) == SQLITE_OK;
        out.reset(s);
        return ok;
    };
    // The SQL gets the name in UTF-8, quoted; the messages keep the ANSI name.
    const AnsiString quoted = QuoteIdentifier(AnsiToUtf8(table));
    TStatement all;
    // Preparing SELECT * fails both for a missing table and for other errors; only SQLite's "no
    // such table" text turns into the not-found message.
    if (!prepare("SELECT * FROM " + quoted, all)) {
        AnsiString message = sqlite3_errmsg(db.get());
        if (message.find("no such table") != AnsiString::npos)
            throw EDatabaseError(notFound);
        throw EDatabaseError("Table '" + table + "': cannot read " + file + ": " + message);
    }
    const int columns = sqlite3_column_count(all.get());
    defs.clear();
    // Column names are converted to ANSI; a null declared type, as an expression column has, is
    // passed as "" and becomes a 255-character string.
    for (int c = 0; c < columns; ++c) {
        const char *decl = sqlite3_column_decltype(all.get(), c);
        defs.push_back(SqliteFieldDef(Utf8ToAnsi(sqlite3_column_name(all.get(), c)), decl ? decl : ""));
    }
    // Only definitions were asked for; the connection and statement close as the function returns.
    if (!cursor)
        return nullptr;

    // The rowid under a name that no column shadows; a source without one (a view, a table
    // WITHOUT ROWID) is walked as it comes, its records keyed by position.
    AnsiString rowid;
    TStatement kind;
    bool isTable = false;
    // The name is matched without case, as SQLite matches identifiers. If this query cannot be
    // prepared or finds no row, isTable stays false and the source is keyed by position.
    if (prepare("SELECT type FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE", kind)) {
        const std::string utf8 = AnsiToUtf8(table);
        sqlite3_bind_text(kind.get(), 1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        const unsigned char *type = sqlite3_step(kind.get()) == SQLITE_ROW ? sqlite3_column_text(kind.get(), 0) : nullptr;
        isTable = type && std::strcmp(reinterpret_cast<const char *>(type), "table") == 0;
    }
    kind.reset();
    // Picks the first of the three rowid names that no column uses; if all are taken, or the
    // source is not a table, rowid stays empty.
    for (const char *name : {"rowid", "_rowid_", "oid"}) {
        if (!isTable)
            break;
        bool taken = false;
        for (int c = 0; c < columns; ++c)
            taken = taken || SameText(sqlite3_column_name(all.get(), c), name);
        if (!taken) {
            rowid = name;
            break;
        }
    }
    TStatement main;
    // A table declared WITHOUT ROWID has no rowid, so this prepare fails and the code falls back
    // below.
    if (rowid.empty() || !prepare("SELECT " + rowid + ", * FROM " + quoted + " WHERE " + rowid + " >= ?1 ORDER BY " + rowid,
                                  main)) {
        rowid.clear();
        // The fallback is the plain SELECT *, which has no parameter and is walked in the order
        // SQLite gives.
        main = std::move(all);
    }
    all.reset();
    // `defs` is passed by value, so the cursor gets its own copy and the caller keeps the
    // definitions it was filled with.
    return std::make_unique<TSqliteCursor>(std::move(db), std::move(main), table, quoted, rowid, defs);
}

} // namespace qel
