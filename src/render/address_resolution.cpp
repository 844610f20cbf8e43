#include "address_resolution.h"

#include <QRegularExpression>
#include <QUrl>

namespace shibei::render {

QString resolveAddress(const QString& frameAddress, const QString& reference) {
    const QString trimmed = reference.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QUrl resolved = QUrl(frameAddress).resolved(QUrl(trimmed));
    if (!resolved.isValid() || resolved.host().isEmpty() ||
        (resolved.scheme() != QLatin1String("http") &&
         resolved.scheme() != QLatin1String("https"))) {
        return {};
    }
    return resolved.toString(QUrl::FullyEncoded);
}

// The candidate rule of HTML: an address runs to the next white space; a comma right after it
// ends the candidate, otherwise descriptors follow up to the next comma.
QStringList srcsetAddresses(const QString& srcset) {
    QStringList addresses;
    qsizetype at = 0;
    const qsizetype size = srcset.size();
    while (at < size) {
        while (at < size && (srcset[at].isSpace() || srcset[at] == QLatin1Char(','))) {
            ++at;
        }
        const qsizetype start = at;
        while (at < size && !srcset[at].isSpace()) {
            ++at;
        }
        QString address = srcset.mid(start, at - start);
        const bool endsCandidate = address.endsWith(QLatin1Char(','));
        while (address.endsWith(QLatin1Char(','))) {
            address.chop(1);
        }
        if (!address.isEmpty()) {
            addresses.append(address);
        }
        if (!endsCandidate) {
            while (at < size && srcset[at] != QLatin1Char(',')) {
                ++at;
            }
        }
    }
    return addresses;
}

QStringList cssUrls(const QString& value) {
    static const QRegularExpression Url(
        QStringLiteral(R"re(url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s]*))\s*\))re"));
    QStringList urls;
    for (auto match = Url.globalMatch(value); match.hasNext();) {
        const auto found = match.next();
        for (int group = 1; group <= 3; ++group) {
            if (found.hasCaptured(group)) {
                urls.append(found.captured(group));
                break;
            }
        }
    }
    return urls;
}

} // namespace shibei::render
