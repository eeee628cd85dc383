/*
 * Keeps one process-wide table from Windows face names to replacement family names, keyed by the
 * name with ASCII letters folded to lower case. Table() builds it on first use from a fixed list
 * of rows. After that, every lookup, insertion and listing takes the table's mutex. Each entry
 * keeps the name as it was given next to its family, so the listing shows that spelling rather
 * than the folded key.
 */
#include "platform/gdi/FontAlias.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace qel
{

namespace
{

// ASCII letters folded to lower case; other bytes (UTF-8 of CJK names) unchanged.
std::string Fold(std::string_view s)
{
    std::string out(s);
    // Only 'A' to 'Z' change. Bytes at 0x80 and above pass through, so UTF-8 sequences stay
    // intact. For example, "ARIAL" and "Arial" both give "arial".
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

struct TAliasTable {
    std::mutex Mutex;
    std::map<std::string, std::pair<std::string, std::string>> Map; // folded -> (name, family)

    TAliasTable()
    {
        static const char *const table[][2] = {
            // Latin faces of Windows and their metric-compatible stand-ins.
            {"Arial", "Liberation Sans"},
            {"Helvetica", "Liberation Sans"},
            {"MS Sans Serif", "Liberation Sans"},
            {"Microsoft Sans Serif", "Liberation Sans"},
            {"MS Shell Dlg", "Liberation Sans"},
            {"MS Shell Dlg 2", "Liberation Sans"},
            {"Tahoma", "Liberation Sans"},
            {"Verdana", "Liberation Sans"},
            {"Segoe UI", "Liberation Sans"},
            {"System", "Liberation Sans"},
            {"Small Fonts", "Liberation Sans"},
            {"Times New Roman", "Liberation Serif"},
            {"Times", "Liberation Serif"},
            {"MS Serif", "Liberation Serif"},
            {"Georgia", "Liberation Serif"},
            {"Courier New", "Liberation Mono"},
            {"Courier", "Liberation Mono"},
            {"Fixedsys", "Liberation Mono"},
            {"Terminal", "Liberation Mono"},
            {"Lucida Console", "Liberation Mono"},
            {"Consolas", "Liberation Mono"},
            // Traditional Chinese faces.
            {"細明體", "AR PL UMing TW"},
            {"MingLiU", "AR PL UMing TW"},
            {"新細明體", "AR PL UMing TW"},
            {"PMingLiU", "AR PL UMing TW"},
            {"細明體_HKSCS", "AR PL UMing HK"},
            {"MingLiU_HKSCS", "AR PL UMing HK"},
            {"新細明體-ExtB", "AR PL UMing TW"},
            {"PMingLiU-ExtB", "AR PL UMing TW"},
            {"細明體-ExtB", "AR PL UMing TW"},
            {"MingLiU-ExtB", "AR PL UMing TW"},
            {"標楷體", "AR PL UKai TW"},
            {"DFKai-SB", "AR PL UKai TW"},
            {"微軟正黑體", "AR PL UMing TW"},
            {"Microsoft JhengHei", "AR PL UMing TW"},
            // Simplified Chinese faces.
            {"宋体", "AR PL UMing CN"},
            {"SimSun", "AR PL UMing CN"},
            {"新宋体", "AR PL UMing CN"},
            {"NSimSun", "AR PL UMing CN"},
            {"黑体", "AR PL UMing CN"},
            {"SimHei", "AR PL UMing CN"},
            {"楷体", "AR PL UKai CN"},
            {"KaiTi", "AR PL UKai CN"},
            {"楷体_GB2312", "AR PL UKai CN"},
            // Symbols.
            {"Symbol", "Standard Symbols PS"},
        };
        // Rows whose names fold to the same key would keep the last one. The constructor runs
        // before the table is shared, so it takes no lock.
        for (const auto &row : table)
            Map[Fold(row[0])] = {row[0], row[1]};
    }
};

TAliasTable &Table()
{
    // A function-local static is initialized exactly once, even when several threads call this at
    // the same time.
    static TAliasTable table;
    return table;
}

} // namespace

std::string FontAliasFor(std::string_view utf8Face)
{
    TAliasTable &t = Table();
    std::lock_guard lock(t.Mutex);
    auto it = t.Map.find(Fold(utf8Face));
    // On a miss the input comes back as it was, case included. An empty name also comes back empty
    // unless an empty name was added.
    return it == t.Map.end() ? std::string(utf8Face) : it->second.second;
}

void AddFontAlias(std::string_view utf8Face, std::string_view family)
{
    TAliasTable &t = Table();
    std::lock_guard lock(t.Mutex);
    // Assignment through operator[] replaces any entry whose name differs only in ASCII case. The
    // stored spelling becomes this one.
    t.Map[Fold(utf8Face)] = {std::string(utf8Face), std::string(family)};
}

std::vector<std::pair<std::string, std::string>> FontAliases()
{
    TAliasTable &t = Table();
    std::lock_guard lock(t.Mutex);
    std::vector<std::pair<std::string, std::string>> out;
    // Pairs come out sorted by folded key, not in the order they were added. They are copied while
    // the lock is held, so the caller gets a snapshot.
    for (const auto &[key, value] : t.Map)
        out.push_back(value);
    return out;
}

} // namespace qel
