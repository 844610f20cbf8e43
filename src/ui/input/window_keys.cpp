/*
 * A single key filter, owned by the window, is installed on the window and on each given control.
 * It swallows Escape and F1 everywhere. A plain Enter anywhere but the lists clicks the download
 * button when that button is enabled, and is swallowed either way.
 */
#include "input/window_keys.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace shibei::ui {

namespace {

bool isPlainEnter(const QKeyEvent& key) {
    // The keypad's Enter counts; Shift, Ctrl or Alt with it do not.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

class WindowKeys : public QObject {
public:
    WindowKeys(QWidget& window, const QList<QWidget*>& lists, QPushButton& downloadButton)
        : QObject(&window), m_lists(lists.begin(), lists.end()), m_downloadButton(downloadButton) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Returning true stops the key before the watched object or the window acts on it.
        if (key.key() == Qt::Key_Escape || key.key() == Qt::Key_F1) {
            return true;
        }
        if (!isPlainEnter(key) || m_lists.contains(watched)) {
            return QObject::eventFilter(watched, event);
        }
        // The focus stays where it is, so the address box is not normalised first.
        if (m_downloadButton.isEnabled()) {
            m_downloadButton.click();
        }
        // Enter is consumed even while the button is disabled, so during a page job it never
        // reaches the focused control.
        return true;
    }

private:
    QList<const QObject*> m_lists;
    QPushButton& m_downloadButton;
};

} // namespace

void installWindowKeys(QWidget& window, const QList<QWidget*>& controls,
                       const QList<QWidget*>& lists, QPushButton& downloadButton) {
    auto* keys = new WindowKeys(window, lists, downloadButton);
    window.installEventFilter(keys);
    for (QWidget* control : controls) {
        control->installEventFilter(keys);
    }
}

} // namespace shibei::ui
