#include "text_codec.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <QStringEncoder>

namespace shibei::ui {

QString toQString(const text::Text& text) {
    // Stateless: a cut-off character at the end becomes U+FFFD instead of waiting for more bytes.
    QStringDecoder decoder("GB18030", QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

text::Text toText(const QString& string) {
    QStringEncoder encoder("GB18030", QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(string);
    return text::Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace shibei::ui
