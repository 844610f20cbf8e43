#pragma once

// The eight transparent labels (透明标签1 to 透明标签8): plain text in a colour of their own,
// drawn straight onto the window's background with no face, frame or shadow.

#include <QColor>
#include <QLabel>

namespace shibei::ui {

QLabel* makeTransparentLabel(QWidget* parent, const QString& text, const QColor& colour,
                             Qt::Alignment alignment, bool wordWrap);

} // namespace shibei::ui
