#pragma once

// Texts cross between the widgets (QString) and the engine (Text, GB18030 bytes) only here.
// Thread: any; each call makes its own converter.

#include <QString>

#include "text/text.h"

namespace shibei::ui {

// Bytes that are not valid GB18030, a cut-off character at the end included, become U+FFFD.
QString toQString(const text::Text& text);

// Every character has GB18030 bytes; a lone surrogate becomes "?".
text::Text toText(const QString& string);

} // namespace shibei::ui
