#pragma once

// The pop-up menu 右键菜单, built afresh for each showing. Every entry that opens a web page
// carries its address as the action's data (a QString); the entry "关闭程序" carries none and has
// the objectName CloseEntryName. The caller connects the actions, shows the menu and deletes it.

class QMenu;
class QWidget;

namespace shibei::ui {

inline constexpr const char* PopupMenuName = "右键菜单";
inline constexpr const char* CloseEntryName = "关闭程序";
// The main window's last entry, below 关闭程序: the last job's failed links once more.
inline constexpr const char* RetryEntryName = "重试失败";

// The partner entry's text. Texts are UTF-8; the menu turns them into QString.
inline constexpr const char* PartnerEntry = "下载贝壳安全卫士";

// The pages that the menu's entries open in the user's browser.
inline constexpr const char* AuthorShopAddress = "https://shop.shibei.example/";
inline constexpr const char* FavouriteShopAddress = "https://shop.shibei.example/favourite";
inline constexpr const char* ShoppingGuideAddress = "https://guide.shibei.example/";
inline constexpr const char* OfficialSiteAddress = "https://www.shibei.example/";
inline constexpr const char* NewVersionAddress = "https://files.shibei.example/shibei/";
inline constexpr const char* PartnerDownloadAddress = "https://partner.shibei.example/download";

QMenu* buildPopupMenu(QWidget* parent);

} // namespace shibei::ui
