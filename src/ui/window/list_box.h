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
    // Dark enough to read on the background, light enough to tell from a new link.
    static inline const QColor AlreadyThereGrey{128, 128, 128};

    explicit ListBox(QWidget* parent = nullptr);

    // Shows the characters [start, end) in red, with reason as their tooltip; the text itself,
    // and so what a copy takes, stays as it is.
    void markFailed(int start, int end, const QString& reason);
    // Shows the characters [start, end) in grey with the tooltip "已存在", the same way.
    void markAlreadyThere(int start, int end);

protected:
    bool event(QEvent* event) override;
};

} // namespace shibei::ui
