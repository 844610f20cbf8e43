#pragma once

// Answers the menus and dialogs that the code under test opens and then waits for: the answer
// runs from inside their own event loop, as a person's click would.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace shibei::ui {

class PopupAnswer {
public:
    // answer gets the first menu or modal dialog that shows from now on, once.
    explicit PopupAnswer(std::function<void(QWidget*)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* shown = QApplication::activePopupWidget();
            if (shown == nullptr) {
                shown = QApplication::activeModalWidget();
            }
            if (shown != nullptr && shown->isVisible()) {
                m_timer.stop();
                ++m_answered;
                m_answer(shown);
            }
        });
        m_timer.start();
    }

    int answered() const { return m_answered; }

private:
    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    int m_answered = 0;
};

} // namespace shibei::ui
