// One table of an SQLite database file, read for a data set: field definitions from the
// columns' declared types, and a cursor that steps one prepared statement as the data set moves,
// so that only the current record is held.
//
// The table's name is only ever quoted as an identifier and every value is bound, so neither a
// name nor a value can change what the SQL does. Records come in rowid order; a bookmark is the
// row's rowid, or the record's position where the table has no rowid (a view, a table WITHOUT
// ROWID). The record count is a count query, asked once per open.
//
// Cell values convert by the field type (see Ado.h); text that is no number in a numeric column,
// or neither "true"/"false" nor 1/0 in a boolean one, raises EConvertError naming the table, the
// record and the field; a date that is none raises EDatabaseError the same way.
#pragma once

#include "platform/data/DataSet.h"

#include <memory>
#include <vector>

namespace qel
{

// The field definition of a column by its declared type.
TFieldDef SqliteFieldDef(const AnsiString &name, const AnsiString &declared);

// Opens table `table` (ANSI) of the database file `file` read-only and reads its field
// definitions into `defs`; with `cursor` set, answers a cursor before its first record that
// owns the open database (nothing is held otherwise). Raises EDatabaseError naming the table and
// the file when the file or the table is missing or cannot be read; nothing stays open then.
std::unique_ptr<TDataCursor> OpenSqliteTable(const AnsiString &file, const AnsiString &table,
                                             std::vector<TFieldDef> &defs, bool cursor);

} // namespace qel
