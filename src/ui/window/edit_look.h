#pragma once

// The look shared by the four edit boxes: black text on a given background, and a selection
// that is hidden while the box has no keyboard focus (it stays selected, only undrawn).

#include <QColor>

class QLineEdit;
class QWidget;

namespace shibei::ui {

// Background and text colours, and the inactive selection drawn as plain text.
void applyEditLook(QWidget& box, const QColor& background);

// One-line boxes (address, folder): white, no length limit of their own, scroll sideways.
void setUpLineBox(QLineEdit& box);

} // namespace shibei::ui
