/*
 * Lets the user move a window by pressing the left button on the window's background or anywhere
 * on a progress bar. installWindowMoving creates one WindowMoving event filter and installs it on
 * both widgets. On a qualifying press, the filter first asks the window system to move the window.
 * Where that is not possible, it keeps a dragging flag and a grab offset, moves the window on each
 * mouse move, and clears the flag on left release.
 */
#include "window_moving.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "window_background.h"

namespace shibei::ui {

namespace {

class WindowMoving : public QObject {
public:
    WindowMoving(QWidget& window, QWidget& progressBar)
        : QObject(&window), m_window(window), m_progressBar(progressBar) {}

protected:
    // Returning true consumes the event, so the watched widget never sees a press, move or release
    // that belongs to a move. Every other event goes on to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto& press = static_cast<const QMouseEvent&>(*event);
            // A press of another button, or on a spot where startsMove declines, falls through to
            // the widget unchanged.
            if (press.button() == Qt::LeftButton && startsMove(watched, press)) {
                beginMove(press.globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            // Only the fallback drag sets m_dragging. During a system move the window manager
            // moves the window, and the moves pass through here.
            if (m_dragging) {
                const auto& move = static_cast<const QMouseEvent&>(*event);
                // Example: a press at global (500,300) with the window at (400,250) gives an
                // offset of (100,50). The pointer at (520,310) then puts the window at (420,260),
                // so the grabbed point stays under the pointer.
                m_window.move(move.globalPosition().toPoint() - m_grabOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // Only the left button ends the drag. A release of another button passes through while
            // the drag goes on.
            if (m_dragging && static_cast<const QMouseEvent&>(*event).button() == Qt::LeftButton) {
                m_dragging = false;
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The progress bar starts a move wherever it is pressed. The window starts one only where
    // isWindowBackground accepts the press position, taken in the window's own coordinates.
    bool startsMove(const QObject* watched, const QMouseEvent& press) const {
        if (watched == &m_progressBar) {
            return true;
        }
        return watched == &m_window && isWindowBackground(m_window, press.position().toPoint());
    }

    void beginMove(const QPoint& pointer) {
        // The window manager moves the window as by its caption where it can; without one (or
        // where it declines) the window follows the pointer itself until the button goes up.
        QWindow* handle = m_window.windowHandle();
        if (handle != nullptr && handle->startSystemMove()) {
            return;
        }
        m_dragging = true;
        // The offset from the window's top-left corner to the pointer, kept for the whole drag;
        // see eventFilter's MouseMove case.
        m_grabOffset = pointer - m_window.pos();
    }

    QWidget& m_window;
    QWidget& m_progressBar;
    // True only between a fallback beginMove and the left release.
    bool m_dragging = false;
    QPoint m_grabOffset;
};

} // namespace

// The filter is created with the window as its QObject parent, so it is deleted with the window.
// The single filter serves both widgets and shares its drag state between them.
void installWindowMoving(QWidget& window, QWidget& progressBar) {
    auto* moving = new WindowMoving(window, progressBar);
    window.installEventFilter(moving);
    progressBar.installEventFilter(moving);
}

} // namespace shibei::ui
