#include "window/progress_bar.h"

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
    const int shown = std::clamp(m_storedPosition, minimum(), maximum());
    if (shown == value()) {
        return;
    }
    setValue(shown);
    // QProgressBar repaints only for a step wider than the style's chunk (9 pixels): from 0, the
    // 7 pixels of position 1 would stay unpainted until a later step, and the longest stage of a
    // job would look as if nothing had started.
    update();
}

} // namespace shibei::ui
