/*
 * Opens web pages through two replaceable openers kept in one function-local static. The default
 * shell opener hands the address to QDesktopServices. The fallback finds the ".htm" type's MIME
 * name and searches the mimeapps.list files for that type's default desktop entry. It then reads
 * the entry's Exec line, expands that line for the address and starts the result detached.
 * keyFileValue reads one value from either kind of key file, and expandExecLine does the splitting
 * and field-code substitution.
 */
#include "shell/web_pages.h"

#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTextStream>

namespace shibei::ui {

namespace {

PageOpeners defaultOpeners() {
    return {[](const QUrl& address) { return QDesktopServices::openUrl(address); },
            startHtmBrowser};
}

// The value of key in group of an XDG key file (mimeapps.list, a desktop entry), with the
// key-file escapes \s \n \t \r and \\ undone; empty when absent.
QString keyFileValue(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    // A missing or unreadable file gives an empty value, so defaultDesktopEntry goes on to the
    // next list.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QTextStream in(&file);
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Any group header ends the previous group; only an exact match with the header sets
        // inGroup.
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line == header;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first line in the group whose trimmed key matches wins; later duplicates are never
        // read.
        if (!inGroup || equals < 0 || line.left(equals).trimmed() != key) {
            continue;
        }
        const QString raw = line.mid(equals + 1).trimmed();
        QString value;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A backslash at the very end of the value is kept as it is.
            if (raw[i] != QLatin1Char('\\') || i + 1 == raw.size()) {
                value += raw[i];
                continue;
            }
            const QChar escaped = raw[++i];
            switch (escaped.unicode()) {
            case 's':
                value += QLatin1Char(' ');
                break;
            case 'n':
                value += QLatin1Char('\n');
                break;
            case 't':
                value += QLatin1Char('\t');
                break;
            case 'r':
                value += QLatin1Char('\r');
                break;
            // Any other escaped character loses its backslash, so "\\" becomes one backslash and
            // "\;" becomes ";".
            default:
                value += escaped;
                break;
            }
        }
        return value;
    }
    return {};
}

// The mimeapps.list files in the order the XDG rules read them: the user's before the system's,
// and within each folder a desktop's own list before the shared one.
QStringList mimeappsLists() {
    QStringList desktops;
    const QString current =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    // For example, "ubuntu:GNOME" gives "ubuntu-mimeapps.list", then "gnome-mimeapps.list", then
    // the shared "mimeapps.list".
    for (const QString& desktop : current.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        desktops << desktop.toLower() + QStringLiteral("-mimeapps.list");
    }
    desktops << QStringLiteral("mimeapps.list");

    // The configuration folders are searched before the applications folders, and each list is
    // searched in Qt's order, the user's folder first.
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    folders << QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& name : desktops) {
            lists << folder + QLatin1Char('/') + name;
        }
    }
    return lists;
}

// The desktop entry that the desktop opens files of type mime with; empty when none is set.
QString defaultDesktopEntry(const QString& mime) {
    for (const QString& list : mimeappsLists()) {
        const QString ids = keyFileValue(list, QStringLiteral("Default Applications"), mime);
        // An id whose desktop file cannot be located is skipped in favour of the next id, then the
        // next list.
        for (const QString& id : ids.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString entry =
                QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id.trimmed());
            if (!entry.isEmpty()) {
                return entry;
            }
        }
    }
    return {};
}

} // namespace

PageOpeners& pageOpeners() {
    // Built on the first call; resetPageOpeners assigns over this same object.
    static PageOpeners openers = defaultOpeners();
    return openers;
}

void resetPageOpeners() {
    pageOpeners() = defaultOpeners();
}

bool openWebPage(const QString& address) {
    return pageOpeners().shell(QUrl(address));
}

bool startHtmBrowser(const QUrl& address) {
    // The type is found from the extension of a made-up file name alone; no file is read.
    const QString htm =
        QMimeDatabase()
            .mimeTypeForFile(QStringLiteral("page.htm"), QMimeDatabase::MatchExtension)
            .name();
    const QString entry = defaultDesktopEntry(htm);
    if (entry.isEmpty()) {
        return false;
    }
    const QString exec =
        keyFileValue(entry, QStringLiteral("Desktop Entry"), QStringLiteral("Exec"));
    QStringList command = expandExecLine(exec, address.toString());
    // An entry without an Exec key gives an empty line and thus an empty command.
    if (command.isEmpty()) {
        return false;
    }
    const QString program = command.takeFirst();
    return QProcess::startDetached(program, command);
}

QStringList expandExecLine(const QString& exec, const QString& address) {
    // Split first: quoting protects blanks, and inside quotes a backslash takes the next
    // character as it is.
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word += exec[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    // A quote left open makes the whole line unusable.
    if (quoted) {
        return {};
    }
    if (inWord) {
        words << word;
    }

    QStringList command;
    bool addressPlaced = false;
    for (const QString& each : words) {
        QString expanded;
        bool dropped = false;
        for (qsizetype i = 0; i < each.size(); ++i) {
            // A lone percent sign at the end of a word is kept.
            if (each[i] != QLatin1Char('%') || i + 1 == each.size()) {
                expanded += each[i];
                continue;
            }
            const QChar code = each[++i];
            if (code == QLatin1Char('%')) {
                expanded += code;
            } else if (QStringLiteral("uUfF").contains(code)) {
                expanded += address;
                addressPlaced = true;
            } else {
                // Codes such as %i or %c vanish; a word made only of them is dropped, but "--x%i"
                // stays as "--x".
                dropped = true;
            }
        }
        if (!(dropped && expanded.isEmpty())) {
            command << expanded;
        }
    }
    // A browser whose entry names no argument still gets the page it is started for.
    if (!command.isEmpty() && !addressPlaced) {
        command << address;
    }
    return command;
}

} // namespace shibei::ui
