#pragma once

// A link or a piece of text dropped on the main window fills the address box: on the window's
// background, its labels, the address box itself, the two lists and the browser panes. The
// folder box keeps its own drops, since a path dropped there is meant as the folder.
//
// Thread: the window's thread. The filter is owned by the window.

#include <QString>

class QMimeData;

namespace shibei::ui {

class MainWindow;

// The address a drag carries: its first link that is not a local file; for a drag without links,
// the first line of its text that is not blank, trimmed; else empty.
QString droppedAddress(const QMimeData& data);

void installAddressDrop(MainWindow& window);

} // namespace shibei::ui
