/*
 * Shows a horizontal bar over 0 to 100 with no text, and keeps its own stored position apart from
 * the value it shows.
 */
#include "progress_bar.h"

#include <algorithm>

namespace shibei::ui {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setOrientation(Qt::Horizontal);
}

void ProgressBar::setStoredPosition(int position) {
    m_storedPosition = std::clamp(position, 0, MaximumStored);
    // The shown value is clamped to the bar's current range, so a stored position above maximum()
    // shows as a full bar.
    setValue(std::clamp(m_storedPosition, minimum(), maximum()));
}

} // namespace shibei::ui
