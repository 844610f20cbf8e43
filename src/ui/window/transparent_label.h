#pragma once

// The eight transparent labels (透明标签1 to 透明标签8): plain text in a colour of their own,
// drawn straight onto the window's background with no face, frame or shadow.

#include <QColor>
#include <QLabel>

namespace shibei::ui {

// Texts of two of the labels (UTF-8; the window turns them into QString where it shows them).
// The counter label until the first page job writes to it: an author line, an empty line and a
// contact line.
inline constexpr const char* AuthorCredit = "作者：拾贝工作室\n\n联系：hello@shibei.example";
// The maker's credit label: its web address and site name, on one line.
inline constexpr const char* MakerCredit = "shibei.example 拾贝画匣";

void setUpTransparentLabel(QLabel& label, const QString& text, const QColor& colour,
                           Qt::Alignment alignment, bool wordWrap);
QLabel* makeTransparentLabel(QWidget* parent, const QString& text, const QColor& colour,
                             Qt::Alignment alignment, bool wordWrap);

// 透明标签4, the counter label: jobs write their counts here, and a left press on it is told by
// pressed() (the window's owner opens a page for it), or by failureLinePressed() when it falls
// on the failure line that a job's end writes below its first two lines. Other presses go on to
// the window.
class CounterLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // Whether the text ends in a failure line; set by whoever writes the text.
    void setFailureLineShown(bool shown) { m_failureLineShown = shown; }
    bool failureLineShown() const { return m_failureLineShown; }
    // Where the failure line begins, in the label's coordinates.
    int failureLineTop() const;

signals:
    void pressed();
    void failureLinePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_failureLineShown = false;
};

} // namespace shibei::ui
