#include "window_job_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QObject>
#include <QPushButton>
#include <QThread>

#include "format_box.h"
#include "list_box.h"
#include "main_window.h"
#include "progress_bar.h"
#include "text_codec.h"

namespace shibei::ui {

WindowJobView::WindowJobView(MainWindow& window) : m_window(&window), m_relay(new QObject) {}

WindowJobView::~WindowJobView() {
    // The last owner may be a worker; the relay goes on its own thread.
    if (QThread::currentThread() == m_relay->thread()) {
        delete m_relay;
    } else {
        m_relay->deleteLater();
    }
}

void WindowJobView::onWindowThread(const std::function<void(MainWindow&)>& action) {
    auto run = [this, &action] {
        if (m_window) {
            action(*m_window);
        }
    };
    if (QThread::currentThread() == m_relay->thread()) {
        run();
        return;
    }
    // Never deadlocks on the window: the window's thread never waits for a worker. Should the
    // relay's queue be dropped at shutdown, Qt releases the waiting worker with the call unrun.
    QMetaObject::invokeMethod(m_relay, run, Qt::BlockingQueuedConnection);
}

text::Text WindowJobView::addressText() {
    text::Text result;
    onWindowThread([&](MainWindow& window) { result = toText(window.addressBox()->text()); });
    return result;
}

text::Text WindowJobView::folderText() {
    text::Text result;
    onWindowThread([&](MainWindow& window) { result = toText(window.folderBox()->text()); });
    return result;
}

text::Text WindowJobView::formatText() {
    text::Text result;
    onWindowThread([&](MainWindow& window) { result = toText(window.formatBox()->currentText()); });
    return result;
}

bool WindowJobView::harvestChecked() {
    bool result = false;
    onWindowThread([&](MainWindow& window) { result = window.harvestBox()->isChecked(); });
    return result;
}

std::int32_t WindowJobView::progressPosition() {
    std::int32_t result = 0;
    onWindowThread([&](MainWindow& window) { result = window.progressBar()->storedPosition(); });
    return result;
}

void WindowJobView::setProgressPosition(std::int32_t value) {
    onWindowThread([&](MainWindow& window) { window.progressBar()->setStoredPosition(value); });
}

void WindowJobView::setButtonCaption(const text::Text& caption) {
    onWindowThread(
        [&](MainWindow& window) { window.downloadButton()->setText(toQString(caption)); });
}

void WindowJobView::setButtonDisabled(bool disabled) {
    onWindowThread([&](MainWindow& window) { window.downloadButton()->setEnabled(!disabled); });
}

void WindowJobView::setCounterText(const text::Text& text) {
    onWindowThread([&](MainWindow& window) {
        // A label breaks lines at "\n" only; a "\r" would show as a stray mark.
        QString shown = toQString(text);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        window.counterLabel()->setText(shown);
    });
}

void WindowJobView::appendImageList(const text::Text& text) {
    onWindowThread([&](MainWindow& window) { window.imageList()->appendExactly(toQString(text)); });
}

void WindowJobView::appendStylesheetList(const text::Text& text) {
    onWindowThread(
        [&](MainWindow& window) { window.stylesheetList()->appendExactly(toQString(text)); });
}

} // namespace shibei::ui
