#pragma once

// The progress bar 进度条1: a smooth bar of 0 to 100 that remembers the last position a job gave
// it, which may lie above what the bar can show. Thread: the window's.

#include <QProgressBar>

namespace shibei::ui {

class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    static constexpr int MaximumStored = 32767;

    explicit ProgressBar(QWidget* parent = nullptr);

    // The position as stored, 0 before any; may be above the shown maximum.
    int storedPosition() const { return m_storedPosition; }
    // Stores position clamped into 0..MaximumStored and shows it clamped into the bar's range.
    void setStoredPosition(int position);

private:
    int m_storedPosition = 0;
};

} // namespace shibei::ui
