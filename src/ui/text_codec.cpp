#include "text_codec.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace shibei::ui {

QString toQString(const text::Text& text) {
    if (text.empty()) {
        return {};
    }
    // The converter drops a character cut off at the end of its input. A NUL behind the text
    // makes it give that out as U+FFFD instead; the NUL is taken off again.
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    bytes.append('\0');
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    QString string = decoder.decode(bytes);
    if (string.endsWith(QChar(0))) {
        string.chop(1);
    }
    return string;
}

text::Text toText(const QString& string) {
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(string);
    return text::Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace shibei::ui
