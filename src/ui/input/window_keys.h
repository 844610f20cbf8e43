#pragma once

// The keys that the main window handles for all its controls: Enter clicks the download button,
// except in the two lists, where it starts a new line; Escape and F1 do nothing.
//
// Thread: the window's thread. The filter is owned by the window.

#include <QList>

class QPushButton;
class QWidget;

namespace shibei::ui {

// controls are watched directly, before they see a key; the window itself catches what the
// browser panes' pages leave unused. The lists are among controls or not; either way they keep
// Enter. Tab and Shift+Tab stay with the window's own keyboard order.
void installWindowKeys(QWidget& window, const QList<QWidget*>& controls,
                       const QList<QWidget*>& lists, QPushButton& downloadButton);

} // namespace shibei::ui
