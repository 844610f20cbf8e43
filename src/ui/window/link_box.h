#pragma once

// The link box 超级链接框1: a one-line caption that looks and acts like a web link. It does not
// open anything itself; whoever handles pressed() opens the page and reports with setVisited.
// Thread: the window's.

#include <QColor>
#include <QLabel>

namespace shibei::ui {

// The shop that the link box's caption names (UTF-8).
inline constexpr const char* ShopName = "拾贝小铺";

class LinkBox : public QLabel {
    Q_OBJECT
public:
    static inline const QColor NormalColour{0, 0, 255};
    static inline const QColor HoverColour{51, 153, 255};
    static inline const QColor VisitedColour{128, 0, 0};

    explicit LinkBox(const QString& caption, QWidget* parent = nullptr);

    bool visited() const { return m_visited; }
    // True after a press that opened the page, false after one that did not.
    void setVisited(bool visited);
    bool hovered() const { return m_hovered; }

signals:
    // The left mouse button went down on the box.
    void pressed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showColour();

    bool m_visited = false;
    bool m_hovered = false;
};

} // namespace shibei::ui
