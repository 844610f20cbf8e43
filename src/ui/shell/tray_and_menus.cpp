#include "shell/tray_and_menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

#include "browser/batch_dialog.h"
#include "browser/browser_window.h"
#include "job_view/window_job_view.h"
#include "shell/popup_menu.h"
#include "shell/web_pages.h"
#include "shell/window_entries.h"
#include "window/link_box.h"
#include "window/main_window.h"
#include "window/transparent_label.h"

namespace shibei::ui {

namespace {

constexpr QPoint BesideCursorOffset{3, 3};
constexpr QPoint ForTrayOffset{-5, -5};

// The tray's menu takes its choice from the left button only: a menu over the notification area
// must not fire an entry on the release of the right button that opened it.
class LeftButtonChooses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void carryOut(QWidget& window, const QAction* chosen) {
    if (chosen == nullptr) {
        return;
    }
    if (chosen->objectName() == QString::fromUtf8(BrowserEntryName)) {
        if (auto* mainWindow = qobject_cast<MainWindow*>(&window)) {
            openBrowserWindow(*mainWindow);
        }
        return;
    }
    if (chosen->objectName() == QString::fromUtf8(BatchEntryName)) {
        if (auto* mainWindow = qobject_cast<MainWindow*>(&window)) {
            openBatchDialog(*mainWindow);
        }
        return;
    }
    if (chosen->objectName() == QString::fromUtf8(RetryEntryName)) {
        if (auto* mainWindow = qobject_cast<MainWindow*>(&window)) {
            retryFailed(*mainWindow);
        }
        return;
    }
    if (chosen->objectName() == QString::fromUtf8(CloseEntryName)) {
        // Posted: the window goes once the menu's own handling has returned.
        QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    const QString address = chosen->data().toString();
    if (!address.isEmpty()) {
        openWebPage(address);
    }
}

} // namespace

void showPopupMenu(QWidget& window, MenuPlacement placement, const QPoint& pointer) {
    // Built afresh for each showing and gone when this returns.
    const std::unique_ptr<QMenu> menu(buildPopupMenu(&window));
    if (auto* mainWindow = qobject_cast<MainWindow*>(&window)) {
        addWindowEntries(*menu, *mainWindow);
    }
    QPoint topLeft = pointer + BesideCursorOffset;
    LeftButtonChooses leftButtonOnly;
    if (placement == MenuPlacement::ForTray) {
        menu->installEventFilter(&leftButtonOnly);
        for (QMenu* submenu : menu->findChildren<QMenu*>()) {
            submenu->installEventFilter(&leftButtonOnly);
        }
        // A hidden window cannot be brought forward; the menu's own grab closes it on a click
        // elsewhere either way.
        if (window.isVisible()) {
            window.activateWindow();
        }
        topLeft = pointer + ForTrayOffset - QPoint(menu->sizeHint().width(), 0);
    }
    const QAction* chosen = menu->exec(topLeft);
    if (placement == MenuPlacement::ForTray) {
        QCoreApplication::postEvent(&window, new QEvent(QEvent::None));
    }
    carryOut(window, chosen);
}

void connectLinkBox(LinkBox& linkBox) {
    QObject::connect(&linkBox, &LinkBox::pressed, &linkBox, [&linkBox] {
        const QUrl page(QString::fromUtf8(LinkBoxAddress));
        const bool opened = pageOpeners().shell(page) || pageOpeners().htmBrowser(page);
        linkBox.setVisited(opened);
    });
}

void attachMenusAndLinks(MainWindow& window) {
    QObject::connect(&window, &MainWindow::popupMenuAsked, &window, [&window](QPoint pointer) {
        showPopupMenu(window, MenuPlacement::BesideCursor, pointer);
    });
    QObject::connect(window.counterLabel(), &CounterLabel::pressed, window.counterLabel(),
                     [] { openWebPage(QString::fromUtf8(CounterLabelAddress)); });
    connectLinkBox(*window.linkBox());
    attachBrowser(window);
}

} // namespace shibei::ui
