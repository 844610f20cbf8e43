/*
 * A web engine page that needs no one at the screen. Both constructors call
 * refuseWhatNeedsSomeone, which turns off windows opened by script and connects handlers that deny
 * permissions, cancel server and proxy logins and reject full-screen and protocol-handler
 * requests. The overrides answer dialogs, file choices and new windows at once. Console messages
 * pass through printable before reaching stderr.
 */
#include "quiet_page.h"

#include <QAuthenticator>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include <cstdio>

namespace shibei::render {

QuietPage::QuietPage(QObject* parent) : QWebEnginePage(parent) {
    refuseWhatNeedsSomeone();
}

QuietPage::QuietPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent) {
    refuseWhatNeedsSomeone();
}

void QuietPage::refuseWhatNeedsSomeone() {
    // window.open() gives the page nothing: no window, no page kept alive behind it.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                // Every feature any origin asks for is denied, without a prompt.
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    // An authenticator left null cancels the request: the page gets its 401 or 407.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) {
                *authenticator = QAuthenticator();
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
}

// The alert is dropped and the script goes on at once.
void QuietPage::javaScriptAlert(const QUrl&, const QString&) {}

// Also the question before a page is left: false keeps nobody waiting and leaves as asked.
bool QuietPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

bool QuietPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    // false answers as if the prompt were cancelled; result is left untouched.
    return false;
}

void QuietPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                         const QString&) {
    // Read once, at the first console message: a change to the variable after that has no effect.
    static const bool shown = qEnvironmentVariable("SHIBEI_RENDER_LOG") == QLatin1String("1");
    if (shown) {
        std::fprintf(stderr, "page console: %s\n", printable(message).constData());
    }
}

QStringList QuietPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    // An empty list: no file chosen, as if the picker were closed.
    return {};
}

QWebEnginePage* QuietPage::createWindow(WebWindowType) {
    // nullptr gives the page no new window, so whatever asked for one opens nothing.
    return nullptr;
}

QByteArray printable(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    const auto escape = [&out](char byte) {
        // Two hex digits per byte, high nibble first: byte 0x1B becomes "%1B".
        static constexpr char Digits[] = "0123456789ABCDEF";
        const auto value = static_cast<unsigned char>(byte);
        out += '%';
        out += Digits[value >> 4];
        out += Digits[value & 0xF];
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // U+0080 to U+009F are two bytes in UTF-8, 0xC2 then 0x80 to 0x9F; U+0085 becomes
        // "%C2%85". Checking i + 1 keeps a trailing 0xC2 from reading past the end.
        const bool c1 =
            byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (byte < 0x20 || byte == 0x7F) {
            escape(utf8[i]);
        } else if (c1) {
            escape(utf8[i]);
            // The ++i consumes the second byte, so the loop does not look at it again.
            escape(utf8[++i]);
        } else {
            out += utf8[i];
        }
    }
    return out;
}

} // namespace shibei::render
