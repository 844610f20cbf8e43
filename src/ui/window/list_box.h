#pragma once

// The image list 编辑框3 and the stylesheet list 编辑框1: several-line, light-grey, wrapping boxes
// that jobs add to and the user may type into. Thread: the window's.

#include <QPlainTextEdit>

namespace shibei::ui {

class ListBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static inline const QColor Background{236, 236, 236};
    static inline const QColor FailedRed{204, 0, 0};

    explicit ListBox(QWidget* parent = nullptr);

    // Shows the characters [start, end) in red, with reason as their tooltip; the text itself,
    // and so what a copy takes, stays as it is.
    void markFailed(int start, int end, const QString& reason);

protected:
    bool event(QEvent* event) override;
};

} // namespace shibei::ui
