/*
 * Builds a fresh menu parented to the caller's widget. Page entries carry their address in the
 * action's data; the browser, batch and close entries carry no data and are found by their
 * objectName instead. Separators split the shop pages, the site and download pages, the tool
 * entries and the close entry.
 */
#include "shell/popup_menu.h"

#include <QAction>
#include <QMenu>

#include "browser/batch_dialog.h"
#include "browser/browser_window.h"

namespace shibei::ui {

namespace {

void addPageEntry(QMenu& menu, const char* text, const char* address) {
    QAction* entry = menu.addAction(QString::fromUtf8(text));
    // Callers tell page entries apart from the others by this QString data; the other actions have
    // no data set.
    entry->setData(QString::fromUtf8(address));
}

} // namespace

QMenu* buildPopupMenu(QWidget* parent) {
    // The menu's own title stands for the hidden top entry that holds the others.
    auto* menu = new QMenu(QString::fromUtf8(PopupMenuName), parent);
    // The object name repeats the title, so the menu can be looked up by PopupMenuName.
    menu->setObjectName(QString::fromUtf8(PopupMenuName));
    addPageEntry(*menu, "打开作者淘宝店", AuthorShopAddress);
    addPageEntry(*menu, "收藏作者淘宝店", FavouriteShopAddress);
    addPageEntry(*menu, "淘宝导购中心", ShoppingGuideAddress);
    menu->addSeparator();
    addPageEntry(*menu, "打开官方网站", OfficialSiteAddress);
    addPageEntry(*menu, "下载新版本", NewVersionAddress);
    addPageEntry(*menu, PartnerEntry, PartnerDownloadAddress);
    menu->addSeparator();
    QAction* browser = menu->addAction(QString::fromUtf8(BrowserEntryName));
    browser->setObjectName(QString::fromUtf8(BrowserEntryName));
    QAction* batch = menu->addAction(QString::fromUtf8(BatchEntryName));
    batch->setObjectName(QString::fromUtf8(BatchEntryName));
    menu->addSeparator();
    QAction* close = menu->addAction(QString::fromUtf8(CloseEntryName));
    close->setObjectName(QString::fromUtf8(CloseEntryName));
    return menu;
}

} // namespace shibei::ui
