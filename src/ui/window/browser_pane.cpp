#include "window/browser_pane.h"

namespace shibei::ui {

QWebEngineView* makeBrowserPane(const QUrl& startPage, QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    auto* page = new render::QuietPage(view);
    view->setPage(page);
    // 1.0 is the middle of the five text sizes (smallest, smaller, medium, larger, largest).
    view->setZoomFactor(1.0);
    view->setFocusPolicy(Qt::StrongFocus);
    view->load(startPage);
    return view;
}

} // namespace shibei::ui
