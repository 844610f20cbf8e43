#pragma once

// The pop-up menu 右键菜单 and the presses that open web pages: a right press on the window's
// background shows the menu beside the cursor, a left press on the counter label opens the
// add-to-favourites page, and a left press on the link box opens its page. The tray's placement
// of the same menu is used by TrayIcon.
//
// Thread: the window's thread.

#include <QPoint>

#include "shell/popup_menu.h"

class QWidget;

namespace shibei::ui {

class LinkBox;
class MainWindow;

// The link box opens the favourites page of the shop that its caption names.
inline constexpr const char* LinkBoxAddress = FavouriteShopAddress;
// A left press on the counter label opens the same page.
inline constexpr const char* CounterLabelAddress = FavouriteShopAddress;

enum class MenuPlacement {
    // Top left corner 3 pixels right of and below the pointer; either button chooses.
    BesideCursor,
    // Top right corner 5 pixels left of and above the pointer; only the left button chooses.
    ForTray,
};

// Shows the menu for pointer (global coordinates), waits until it closes and carries out the
// chosen entry: its page opens, or "关闭程序" posts a close to window. For the main window the
// menu also has the window's own entries (window_entries.h).
void showPopupMenu(QWidget& window, MenuPlacement placement, const QPoint& pointer);

// A left press on the link box opens its page, through the shell or else through the browser
// registered for ".htm" files, and shows the visited colour when either opened it.
void connectLinkBox(LinkBox& linkBox);

// The link box as above, the menu beside the cursor for a right press on the window's own
// background, and the add-to-favourites page for a left press on the counter label.
void attachMenusAndLinks(MainWindow& window);

} // namespace shibei::ui
