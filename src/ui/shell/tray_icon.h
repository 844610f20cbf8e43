#pragma once

// The tray icon: the main window's one icon in the notification area, from the created handler
// until the program ends. Its mouse actions hide and show the window and open the pop-up menu.
//
// Thread: the window's thread. The window outlives the icon.

#include <QObject>
#include <QSystemTrayIcon>

#include "text/text.h"

namespace shibei::ui {

// At most this many bytes of the tip are shown.
inline constexpr int TrayTipBytes = 62;

// The tip's first characters that fit into TrayTipBytes; a character is never cut in half.
text::Text cutTrayTip(const text::Text& tip);

// Hides a shown window; shows a hidden one as it was and activates it. One that the tray hid while
// minimised comes back minimised, also where the platform forgot it while hidden.
void toggleShown(QWidget& window);

// Shows the window as it is used, whether hidden, minimised or behind others, and activates it.
void bringForward(QWidget& window);

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // Adds the icon at once when the desktop has a notification area; otherwise nothing shows.
    TrayIcon(QWidget& window, const QIcon& icon, const text::Text& tip);
    // Takes the icon out of the notification area.
    ~TrayIcon() override;

    QSystemTrayIcon& icon() { return m_icon; }

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    QWidget& m_window;
    QSystemTrayIcon m_icon;
};

} // namespace shibei::ui
