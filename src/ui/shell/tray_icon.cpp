#include "shell/tray_icon.h"

#include <QCursor>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "shell/tray_and_menus.h"
#include "text_codec.h"

namespace shibei::ui {

namespace {

// Bytes in the GB18030 character that starts at text[at]: one below 0x80, four when the second
// byte is a digit, else two.
std::size_t characterLength(const text::Text& text, std::size_t at) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
        return 1;
    }
    if (at + 1 < text.size() && text[at + 1] >= '0' && text[at + 1] <= '9') {
        return 4;
    }
    return 2;
}

// Set on the window by the tray's hiding: whether it was minimised then.
constexpr const char* HiddenMinimisedProperty = "shibeiHiddenMinimised";

// Minimises the window once its native window is shown on the screen, that is once the window
// manager has taken it on: a request that comes between the map and that is dropped. A child of
// the native window, gone after its one use or when the window is hidden before it came.
class MinimiseOnceShown : public QObject {
public:
    static constexpr const char* Name = "shibeiMinimiseOnceShown";

    explicit MinimiseOnceShown(QWidget& window) : QObject(window.windowHandle()), m_window(window) {
        setObjectName(Name);
        parent()->installEventFilter(this);
    }

    static void cancel(QWidget& window) {
        if (window.windowHandle() != nullptr) {
            delete window.windowHandle()->findChild<QObject*>(Name, Qt::FindDirectChildrenOnly);
        }
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Expose && m_window.windowHandle()->isExposed()) {
            // Once: the state changes below may expose the window again.
            parent()->removeEventFilter(this);
            // Qt sends no state it believes the window has, and a state the window manager set
            // is not one it believes: taken off first, the minimised state always goes out.
            m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
            m_window.setWindowState(m_window.windowState() | Qt::WindowMinimized);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

text::Text cutTrayTip(const text::Text& tip) {
    std::size_t end = 0;
    while (end < tip.size()) {
        const std::size_t next = end + characterLength(tip, end);
        if (next > static_cast<std::size_t>(TrayTipBytes)) {
            break;
        }
        end = next;
    }
    return tip.substr(0, std::min(end, tip.size()));
}

void toggleShown(QWidget& window) {
    if (window.isVisible()) {
        // Taken down, an X11 window is withdrawn and the window manager forgets that it was
        // iconic; what the widget's own state says by the time it comes back varies.
        window.setProperty(HiddenMinimisedProperty, window.isMinimized());
        MinimiseOnceShown::cancel(window);
        window.hide();
        return;
    }
    window.show();
    if (window.property(HiddenMinimisedProperty).toBool()) {
        new MinimiseOnceShown(window);
        return;
    }
    if (!window.isMinimized()) {
        window.raise();
        window.activateWindow();
    }
}

void bringForward(QWidget& window) {
    MinimiseOnceShown::cancel(window);
    window.setProperty(HiddenMinimisedProperty, false);
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

TrayIcon::TrayIcon(QWidget& window, const QIcon& icon, const text::Text& tip)
    : m_window(window), m_icon(icon) {
    m_icon.setToolTip(toQString(cutTrayTip(tip)));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    m_icon.show();
}

TrayIcon::~TrayIcon() {
    m_icon.hide();
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        toggleShown(m_window);
        break;
    case QSystemTrayIcon::Context: {
        // Qt reports the right button on its press; the menu opens once that press has been
        // handled, at the place the pointer had.
        const QPoint pointer = QCursor::pos();
        QMetaObject::invokeMethod(
            this, [this, pointer] { showPopupMenu(m_window, MenuPlacement::ForTray, pointer); },
            Qt::QueuedConnection);
        break;
    }
    default:
        // A single click, the middle button and anything else do nothing.
        break;
    }
}

} // namespace shibei::ui
