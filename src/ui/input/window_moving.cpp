#include "input/window_moving.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "window/window_background.h"

namespace shibei::ui {

namespace {

class WindowMoving : public QObject {
public:
    WindowMoving(QWidget& window, QWidget& progressBar)
        : QObject(&window), m_window(window), m_progressBar(progressBar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto& press = static_cast<const QMouseEvent&>(*event);
            if (press.button() == Qt::LeftButton && startsMove(watched, press)) {
                m_pressed = true;
                m_movingByHand = false;
                m_pressPoint = press.globalPosition().toPoint();
                m_grabOffset = m_pressPoint - m_window.pos();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (m_pressed) {
                const auto& move = static_cast<const QMouseEvent&>(*event);
                // A release that went elsewhere ends the move all the same.
                if (!(move.buttons() & Qt::LeftButton)) {
                    endMove();
                    break;
                }
                follow(move.globalPosition().toPoint());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_pressed && static_cast<const QMouseEvent&>(*event).button() == Qt::LeftButton) {
                endMove();
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool startsMove(const QObject* watched, const QMouseEvent& press) const {
        if (watched == &m_progressBar) {
            return true;
        }
        return watched == &m_window && isWindowBackground(m_window, press.position().toPoint());
    }

    // The window manager moves the window as by its caption where it can. It is asked only on a
    // move with the button held: asked on the press, it may take over after a quick click's
    // release has passed, and then the window follows the pointer with no button down. Where it
    // declines (or there is none), the window follows the pointer itself until the release.
    void follow(const QPoint& pointer) {
        if (!m_movingByHand) {
            // A hand that twitches while it clicks is not a drag yet.
            if ((pointer - m_pressPoint).manhattanLength() < QApplication::startDragDistance()) {
                return;
            }
            QWindow* handle = m_window.windowHandle();
            if (handle != nullptr && handle->startSystemMove()) {
                // The window manager has the pointer now; the release goes to it.
                endMove();
                return;
            }
            m_movingByHand = true;
        }
        m_window.move(pointer - m_grabOffset);
    }

    void endMove() {
        m_pressed = false;
        m_movingByHand = false;
    }

    QWidget& m_window;
    QWidget& m_progressBar;
    // Between a press that starts a move and its release (or the system move taking over).
    bool m_pressed = false;
    bool m_movingByHand = false;
    QPoint m_pressPoint;
    QPoint m_grabOffset;
};

} // namespace

void installWindowMoving(QWidget& window, QWidget& progressBar) {
    auto* moving = new WindowMoving(window, progressBar);
    window.installEventFilter(moving);
    progressBar.installEventFilter(moving);
}

} // namespace shibei::ui
