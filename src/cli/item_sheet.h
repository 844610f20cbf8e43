#pragma once

// items.csv: one row per item of a rendered run of many items, beside their folders, for a
// spreadsheet: UTF-8 with a byte order mark (so that a spreadsheet reads it as UTF-8), RFC 4180
// quoting, CRLF line ends. The header is Chinese, as the role folders are:
//
//     商品ID,标题,价格,主图,颜色,详情,其他,文件夹,地址,状态,原因
//
// 状态 is one of saved, failed, already complete, not tried. The whole sheet is written anew
// (a temporary file renamed onto items.csv) each time an item ends, so that a run cut at any
// moment leaves a whole sheet of the items ended so far.
//
// Thread: any; rows come from the web engine's thread and the saving thread.

#include <array>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "text/text.h"

namespace shibei::cli {

enum class SheetState { NotTried, Saved, Failed, AlreadyComplete };

struct SheetRow {
    text::Text address; // as given or as the shop's list gave it (GB18030)
    std::string id;     // UTF-8, as the rest
    std::string title;
    std::string price;
    std::array<std::size_t, 4> pictures{}; // 主图, 颜色, 详情, 其他
    text::Text folder;                     // the item folder, relative to the job's folder
    SheetState state = SheetState::NotTried;
    std::string reason;
};

// The sheet's text: its mark, its header and its rows.
std::string sheetText(const std::vector<SheetRow>& rows);

class ItemSheet {
public:
    // folder: the job's folder; the sheet is items.csv in it.
    explicit ItemSheet(text::Text folder);

    // Items to come, in their order, each once; their rows say "not tried" until they end.
    void listed(const std::vector<text::Text>& addresses);
    // The row of row.address as the item ended (added where it was not listed); the sheet is
    // written anew. False when it could not be written.
    bool ended(SheetRow row);
    // Writes the sheet as it stands.
    bool write();

private:
    bool writeLocked();

    std::mutex m_mutex;
    const text::Text m_path;
    std::vector<SheetRow> m_rows;
    std::map<text::Text, std::size_t> m_byAddress;
};

} // namespace shibei::cli
