/*
 * Pulls image addresses out of the forms a page writes them in, srcset lists and CSS values, and
 * makes them absolute http or https addresses. The srcset and CSS readers only split text and give
 * addresses as written. resolveAddress then resolves each against its frame's address.
 */
#include "address_resolution.h"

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
    // For "a.jpg 1x, b.jpg, c.jpg 2x", "a.jpg" is taken and "1x" is skipped up to the comma.
    // "b.jpg," ends its own candidate, so nothing after it is skipped, and then "c.jpg" is taken.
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

namespace {

bool startsAt(const QString& value, qsizetype at, QLatin1String word) {
    // mid stops at the end of value, so a word cut short there compares unequal.
    return QStringView(value).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// A CSS string from its opening quote at `at`; at ends past its closing quote.
QString quotedAt(const QString& value, qsizetype& at) {
    const QChar quote = value[at++];
    QString text;
    for (; at < value.size() && value[at] != quote; ++at) {
        // A backslash takes the next character as it is. An unclosed string runs to the end and
        // leaves at one past it, which ends the callers' loops.
        if (value[at] == QLatin1Char('\\') && at + 1 < value.size()) {
            ++at;
        }
        text.append(value[at]);
    }
    ++at;
    return text;
}

// The body of a url( whose parenthesis stands before `at`; at ends past its closing one.
QString urlAt(const QString& value, qsizetype& at) {
    while (at < value.size() && value[at].isSpace()) {
        ++at;
    }
    QString address;
    if (at < value.size() && (value[at] == QLatin1Char('"') || value[at] == QLatin1Char('\''))) {
        address = quotedAt(value, at);
    } else {
        const qsizetype start = at;
        while (at < value.size() && value[at] != QLatin1Char(')') && !value[at].isSpace()) {
            ++at;
        }
        address = value.mid(start, at - start);
    }
    // Whatever stands between the address and ")" is passed over, so url( "a.png" ) gives a.png.
    while (at < value.size() && value[at] != QLatin1Char(')')) {
        ++at;
    }
    ++at;
    return address;
}

} // namespace

QStringList cssUrls(const QString& value) {
    static const QLatin1String Url("url(");
    static const QLatin1String ImageSet("image-set(");
    static const QLatin1String WebkitImageSet("-webkit-image-set(");
    QStringList urls;
    // Parentheses open inside an image-set(): its strings at the first level are addresses, a
    // type("image/avif") deeper down is not.
    int imageSetDepth = 0;
    for (qsizetype at = 0; at < value.size();) {
        // A "-" before counts as part of a word, so the "image-set(" inside "-webkit-image-set("
        // and a "url(" that ends a longer name are not taken on their own.
        const bool wordStart =
            at == 0 || !(value[at - 1].isLetterOrNumber() || value[at - 1] == QLatin1Char('-'));
        if (wordStart && startsAt(value, at, Url)) {
            at += Url.size();
            const QString address = urlAt(value, at);
            if (!address.isEmpty()) {
                urls.append(address);
            }
            continue;
        }
        if (wordStart && imageSetDepth == 0) {
            const qsizetype word = startsAt(value, at, ImageSet)         ? ImageSet.size()
                                   : startsAt(value, at, WebkitImageSet) ? WebkitImageSet.size()
                                                                         : 0;
            if (word > 0) {
                at += word;
                imageSetDepth = 1;
                continue;
            }
        }
        const QChar c = value[at];
        // A string is read whole, so parentheses inside it never change the depth.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const QString text = quotedAt(value, at);
            if (imageSetDepth == 1 && !text.isEmpty()) {
                urls.append(text);
            }
            continue;
        }
        // In image-set("a.png" 1x, url(b.png) 2x) the string stands at depth 1. url() is read by
        // its own branch, which swallows its closing parenthesis, and the last ")" brings the
        // depth back to 0.
        if (imageSetDepth > 0 && c == QLatin1Char('(')) {
            ++imageSetDepth;
        } else if (imageSetDepth > 0 && c == QLatin1Char(')')) {
            --imageSetDepth;
        }
        ++at;
    }
    return urls;
}

} // namespace shibei::render
