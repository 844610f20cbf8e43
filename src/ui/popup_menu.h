#pragma once

// The pop-up menu 右键菜单, built afresh for each showing. Every entry that opens a web page
// carries its address as the action's data (a QString); the entry "关闭程序" carries none and has
// the objectName CloseEntryName. The caller connects the actions, shows the menu and deletes it.

class QMenu;
class QWidget;

namespace shibei::ui {

inline constexpr const char* PopupMenuName = "右键菜单";
inline constexpr const char* CloseEntryName = "关闭程序";

QMenu* buildPopupMenu(QWidget* parent);

} // namespace shibei::ui
