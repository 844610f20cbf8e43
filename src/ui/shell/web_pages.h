#pragma once

// Opening web pages in the user's browser: the pop-up menu's entries, the counter label and the
// link box. Each way of opening a page is a replaceable opener, so that a test can watch what
// would open without a browser starting.
//
// Thread: the window's thread.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace shibei::ui {

// True when the page was handed to a browser.
using PageOpener = std::function<bool(const QUrl&)>;

struct PageOpeners {
    // The desktop's own handler for web addresses (QDesktopServices::openUrl).
    PageOpener shell;
    // The browser that the desktop has registered for ".htm" files, started directly; the link
    // box's second try when the shell cannot open its page.
    PageOpener htmBrowser;
};

// The openers in use; tests replace them and put the defaults back with resetPageOpeners.
PageOpeners& pageOpeners();
void resetPageOpeners();

// Opens address through the shell opener. Whether it opened is the caller's business.
bool openWebPage(const QString& address);

// The default htmBrowser: looks the ".htm" type's default application up in the desktop's
// mimeapps.list files, reads that desktop entry's Exec line and starts it with the address.
bool startHtmBrowser(const QUrl& address);

// A desktop entry's Exec value as program and arguments for address: %u, %U, %f and %F become
// the address, %% a percent sign, and the other field codes are dropped. Empty for an empty or
// unbalanced line.
QStringList expandExecLine(const QString& exec, const QString& address);

} // namespace shibei::ui
