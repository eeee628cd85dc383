// Reading back the worksheet files the spreadsheet writer makes: records and cells.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace qel::testing
{

// One record: its 16-bit type and the payload that follows the four-byte header.
struct TBiffRecord {
    uint16_t Type = 0;
    AnsiString Data;
};

// Little-endian 16-bit value at a byte offset: bytes 0x34, 0x12 give 0x1234. The caller makes sure
// both bytes exist.
inline uint16_t U16(const AnsiString &s, size_t at)
{
    return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}

// Each header holds a type and a payload length; the walk stops once fewer than four bytes remain,
// and a length past the end yields a shorter payload.
inline std::vector<TBiffRecord> ReadBiffRecords(const AnsiString &file)
{
    std::vector<TBiffRecord> records;
    size_t at = 0;
    while (at + 4 <= file.size()) {
        TBiffRecord r;
        r.Type = U16(file, at);
        const size_t length = U16(file, at + 2);
        r.Data = file.substr(at + 4, length);
        at += 4 + length;
        records.push_back(std::move(r));
    }
    return records;
}

struct TBiffCell {
    uint16_t Record = 0;
    int Row = 0, Column = 0;
    uint8_t Attributes[3] = {};
    AnsiString Text; // LABEL
    double Value = 0; // INTEGER, NUMBER
};

// Keeps the three cell record types: row at offset 0, column at 2, three attribute bytes at 4,
// then a length byte at 7 and text from 8 for LABEL, a 16-bit value at 7 for INTEGER, an
// eight-byte double at 7 for NUMBER.
inline std::vector<TBiffCell> CellsOf(const AnsiString &file)
{
    std::vector<TBiffCell> cells;
    for (const TBiffRecord &r : ReadBiffRecords(file)) {
        if (r.Type != 0x0002 && r.Type != 0x0003 && r.Type != 0x0004)
            continue;
        TBiffCell c;
        c.Record = r.Type;
        c.Row = U16(r.Data, 0);
        c.Column = U16(r.Data, 2);
        std::memcpy(c.Attributes, r.Data.data() + 4, 3);
        if (r.Type == 0x0004)
            c.Text = r.Data.substr(8, uint8_t(r.Data[7]));
        else if (r.Type == 0x0002)
            c.Value = U16(r.Data, 7);
        else
            std::memcpy(&c.Value, r.Data.data() + 7, 8);
        cells.push_back(c);
    }
    return cells;
}

} // namespace qel::testing
