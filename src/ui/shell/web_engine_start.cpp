#include "shell/web_engine_start.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace shibei::ui {

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's notes about what prepareWebEngine already decided and said in its own words: the
// sandbox that it turned off, and the runtime folder that root's session lacks.
bool alreadySaid(const QString& message) {
    return message == QLatin1String("Sandboxing disabled by user.") ||
           message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

// Any thread: Qt calls the handler wherever a message is made.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (alreadySaid(message)) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

} // namespace

void prepareWebEngine() {
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("shibei: running as root: the web engine's sandbox is off\n", stderr);
    }
    if (qEnvironmentVariable("SHIBEI_RENDER_LOG") == QLatin1String("1")) {
        return;
    }
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(quietHandler);
        return true;
    }();
    static_cast<void>(installed);
    // Rules in QT_LOGGING_RULES are applied after these, so a user's own still win.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        // Chromium's own log lines: only the fatal ones.
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

} // namespace shibei::ui
