// A data set holds its current record, not its table: walking a table of 32 MB of text raises
// the peak resident size by far less than the table.
#include "platform/data/Ado.h"
#include "platform/rtl/tests/PeakMemory.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

// Freed blocks wait in the address sanitizer's quarantine (256 MB by default) before they are
// reused, so every record read would count in the peak; this program keeps it small.
#if defined(__SANITIZE_ADDRESS__)
#define QEL_DATA_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_DATA_MEMORY_ASAN 1
#endif
#endif
#ifdef QEL_DATA_MEMORY_ASAN
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=4";
}
#endif

using namespace qel;

TEST(DataMemory, WalkingATableHoldsOneRecord)
{
    constexpr int Rows = 8000, TextBytes = 4000;
    constexpr int64_t MB = 1024 * 1024;
    const std::string folder = std::string(QEL_BINARY_DIR) + "/data_memory_tests/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((folder + "big.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE big(n INTEGER, notes MEMO); BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO big VALUES(?1, ?2)", -1, &st, nullptr);
        std::string text(TextBytes, 'x');
        for (int i = 0; i < Rows; ++i) {
            text[static_cast<size_t>(i) % text.size()] = static_cast<char>('a' + i % 26);
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    TADOTable table;
    table.SetConnectionString("Data Source=" + folder);
    table.SetTableName("big");
    qel::test::TPeakMemory peak;
    table.Open();
    EXPECT_EQ(table.RecordCount(), Rows);
    int64_t sum = 0, bytes = 0;
    for (; !table.Eof(); table.Next()) {
        sum += table.Fields(0)->AsInteger();
        bytes += static_cast<int64_t>(table.Fields(1)->AsString().size());
    }
    table.Close();
    EXPECT_EQ(sum, int64_t(Rows) * (Rows - 1) / 2);
    EXPECT_EQ(bytes, int64_t(Rows) * TextBytes);
    EXPECT_LT(peak.Growth(), 8 * MB) << "grew " << peak.Growth() / MB << " MB; the table holds " << Rows * TextBytes / MB << " MB of text";
}
