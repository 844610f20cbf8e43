#pragma once

// The two browser panes (超文本浏览框1 and 超文本浏览框2): embedded web views that show no dialogs
// of their own and stay at the normal text size. Thread: the window's.

#include <QWebEngineView>

#include "quiet_page.h"

namespace shibei::ui {

// Start pages of the two browser panes, bundled so that they show without a network.
inline constexpr const char* AdvertisingStartPage = "qrc:/pages/howto.html";
inline constexpr const char* LoaderStartPage = "qrc:/pages/blank.html";

// A view at the middle of five text sizes with a QuietPage that starts loading startPage at once.
QWebEngineView* makeBrowserPane(const QUrl& startPage, QWidget* parent);

} // namespace shibei::ui
