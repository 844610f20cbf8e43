#pragma once

// A page that nobody answers: it answers every script dialog itself at once (alert, confirm,
// prompt, the question before unloading), chooses no file, opens no window, denies every
// permission it asks for, cancels logins that the server or a proxy asks for, and keeps what its
// scripts write to the console to itself. The window's browser panes show pages this way, and a
// rendered job without a window shows each page this way: a dialog there would wait for ever.
//
// Console messages reach stderr only when SHIBEI_RENDER_LOG=1, each on one line with its
// control bytes written as %XX, so that a page can neither steer the terminal nor forge a line.
//
// Thread: the thread that made it.

#include <QWebEnginePage>

namespace shibei::render {

class QuietPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit QuietPage(QObject* parent = nullptr);
    QuietPage(QWebEngineProfile* profile, QObject* parent);

protected:
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message,
                          const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceId) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    void refuseWhatNeedsSomeone();
};

// text with every control character (below U+0020, U+007F, U+0080 to U+009F) written as %XX of
// its UTF-8 bytes: one line that no terminal acts on.
QByteArray printable(const QString& text);

} // namespace shibei::render
