#pragma once

// A fetched text kept in the very bytes that the fetch gave, with no second copy: the text is
// the bytes up to the first zero byte, as bytesToText reads them. The page job's texts (page,
// script, description, stylesheets) are held this way, so a page costs its own size once.

#include <string_view>

#include "text/text.h"

namespace shibei::engine {

class FetchedText {
public:
    FetchedText() = default;
    explicit FetchedText(text::Bytes bytes);

    // Lives as long as this object and changes only through prepareQuotes().
    std::string_view view() const { return {m_bytes.data(), m_length}; }

    // The item page stage's preparation in place: every ")" that begins a character (the two-byte
    // rule of the text functions) becomes a double quote. The same text as
    // replaceText(view(), ")", "\"").
    void prepareQuotes();

private:
    text::Bytes m_bytes;
    std::size_t m_length = 0;
};

} // namespace shibei::engine
