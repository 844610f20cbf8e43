#pragma once

// Image addresses as a page writes them, made absolute against the frame that holds them.

#include <QString>
#include <QStringList>

namespace shibei::render {

// reference resolved against frameAddress: relative ("a.jpg", "../a.jpg", "/a.jpg"),
// scheme-relative ("//host/a.jpg") and absolute references alike. Empty when the result is not
// an http or https address (data:, blob:, javascript:, an empty reference).
QString resolveAddress(const QString& frameAddress, const QString& reference);

// The addresses of a srcset attribute, in order, without their width or density descriptors.
QStringList srcsetAddresses(const QString& srcset);

// The addresses of a CSS value such as a computed background-image, in order: its url(...)
// items and the plain strings of its image-set() (also -webkit-image-set()) candidates.
QStringList cssUrls(const QString& value);

} // namespace shibei::render
