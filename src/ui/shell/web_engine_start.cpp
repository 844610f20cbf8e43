#include "shell/web_engine_start.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QtGlobal>

#include <cstdio>
#include <unistd.h>

namespace shibei::ui {

void prepareWebEngine() {
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fputs("shibei: running as root: the web engine's sandbox is off\n", stderr);
    }
    if (qEnvironmentVariable("SHIBEI_RENDER_LOG") == QLatin1String("1")) {
        return;
    }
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
