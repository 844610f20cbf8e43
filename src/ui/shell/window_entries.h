#pragma once

// The pop-up menu's entries that act on the main window rather than open a web page:
// "打开保存位置" opens the folder box's folder in the file manager, and the submenu "同时下载"
// chooses how many images a page job fetches at once, and "重试失败" tries the last job's failed
// links again. They go in just above "关闭程序", which stays the last entry: the keyboard way to
// quit (the menu, Up, Return) reaches it.
//
// Thread: the window's thread. The entries belong to the menu and act when triggered.

class QMenu;

namespace shibei::ui {

class MainWindow;

inline constexpr const char* OpenFolderEntry = "打开保存位置";
inline constexpr const char* TransfersMenuName = "同时下载";

// The choices of 同时下载.
inline constexpr int TransferChoices[] = {1, 2, 4, 8, 16};

// Adds the entries to menu for window. The open entry is disabled while the folder box names no
// existing folder; the transfers entry that the window has is checked.
void addWindowEntries(QMenu& menu, MainWindow& window);

} // namespace shibei::ui
