/*
 * Gives the browser panes a page that shows nothing of its own: script alerts, confirms and
 * prompts, console messages and file choosers all end quietly. makeBrowserPane wraps that page in
 * a view, which owns it, and starts the first load at once.
 */
#include "browser/browser_pane.h"

namespace shibei::ui {

void QuietPage::javaScriptAlert(const QUrl&, const QString&) {}

bool QuietPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

// Returning false reads to the script as a cancelled prompt, so it gets no text back.
bool QuietPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

void QuietPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                         const QString&) {}

QStringList QuietPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    return {};
}

QWebEngineView* makeBrowserPane(const QUrl& startPage, QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    auto* page = new QuietPage(view);
    view->setPage(page);
    // 1.0 is the middle of the five text sizes (smallest, smaller, medium, larger, largest).
    view->setZoomFactor(1.0);
    view->setFocusPolicy(Qt::StrongFocus);
    view->load(startPage);
    return view;
}

} // namespace shibei::ui
