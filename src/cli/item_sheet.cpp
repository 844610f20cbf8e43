/*
 * Keeps items.csv for a rendered run. ItemSheet holds its rows in the order they were first listed
 * or ended, plus a map from each address to its row index. listed seeds rows that say "not tried",
 * and ended replaces or appends a row. Each ended item then rewrites the whole file from sheetText
 * under the mutex. field and utf8Of turn each value into one RFC 4180 cell.
 */
#include "cli/item_sheet.h"

#include "engine/files.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

namespace shibei::cli {

namespace {

// A sheet past this many rows keeps its first ones: far more than a shop's walk gives (500 items
// a list page, 100 pages).
constexpr std::size_t MaxRows = 100000;

// When gb18030ToUtf8 gives no value, text::escapeNonUtf8 of the same text is used instead, so an
// address or folder still fills its cell.
std::string utf8Of(const text::Text& text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
std::string field(const std::string& value) {
    // Only these four characters force quotes: 9,99 becomes "9,99" and a"b becomes "a""b".
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

const char* stateName(SheetState state) {
    switch (state) {
    case SheetState::Saved:
        return "saved";
    case SheetState::Failed:
        return "failed";
    case SheetState::AlreadyComplete:
        return "already complete";
    case SheetState::NotTried:
        // NotTried leaves the switch, so the one return after it also covers any value outside the
        // four cases.
        break;
    }
    return "not tried";
}

} // namespace

std::string sheetText(const std::vector<SheetRow>& rows) {
    std::string sheet = "\xEF\xBB\xBF"
                        "商品ID,标题,价格,主图,颜色,详情,其他,文件夹,地址,状态,原因\r\n";
    for (const SheetRow& row : rows) {
        std::string line = field(row.id) + "," + field(row.title) + "," + field(row.price);
        // The four counts go in the fixed order of the array, one column each, under the four
        // picture columns of the header; as plain numbers they need no quoting.
        for (const std::size_t count : row.pictures) {
            line += "," + std::to_string(count);
        }
        line += "," + field(utf8Of(row.folder)) + "," + field(utf8Of(row.address)) + "," +
                stateName(row.state) + "," + field(row.reason);
        sheet += line + "\r\n";
    }
    return sheet;
}

ItemSheet::ItemSheet(text::Text folder)
    : m_path(engine::folderWithSeparator(folder) + "items.csv") {}

void ItemSheet::listed(const std::vector<text::Text>& addresses) {
    std::lock_guard lock(m_mutex);
    for (const text::Text& address : addresses) {
        // An address already in the map adds no row, so duplicates in one list or across calls
        // count once; past MaxRows, later addresses are dropped.
        if (m_rows.size() < MaxRows && m_byAddress.emplace(address, m_rows.size()).second) {
            SheetRow row;
            row.address = address;
            m_rows.push_back(std::move(row));
        }
    }
}

bool ItemSheet::ended(SheetRow row) {
    std::lock_guard lock(m_mutex);
    // An item that was listed overwrites its row in place, so rows keep their listing order. An
    // unlisted one is appended while room is left; past MaxRows only the write happens.
    if (const auto there = m_byAddress.find(row.address); there != m_byAddress.end()) {
        m_rows[there->second] = std::move(row);
    } else if (m_rows.size() < MaxRows) {
        m_byAddress.emplace(row.address, m_rows.size());
        m_rows.push_back(std::move(row));
    }
    // The file is written even when the row was dropped, so the result tells of the file, not of
    // the row.
    return writeLocked();
}

bool ItemSheet::write() {
    std::lock_guard lock(m_mutex);
    return writeLocked();
}

bool ItemSheet::writeLocked() {
    const std::string sheet = sheetText(m_rows);
    return static_cast<bool>(
        engine::writeWholeFile(m_path, text::Bytes(sheet.begin(), sheet.end())));
}

} // namespace shibei::cli
