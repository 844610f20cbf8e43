#pragma once

// The two browser panes (超文本浏览框1 and 超文本浏览框2): embedded web views that show no dialogs
// of their own and stay at the normal text size. Thread: the window's.

#include <QWebEnginePage>
#include <QWebEngineView>

namespace shibei::ui {

// Start pages of the two browser panes, bundled so that they show without a network.
inline constexpr const char* AdvertisingStartPage = "qrc:/pages/howto.html";
inline constexpr const char* LoaderStartPage = "qrc:/pages/blank.html";

// A page that answers every script prompt itself, shows no file chooser and keeps script errors
// off the console.
class QuietPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceId) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
};

// A view at the middle of five text sizes with a QuietPage that starts loading startPage at once.
QWebEngineView* makeBrowserPane(const QUrl& startPage, QWidget* parent);

} // namespace shibei::ui
