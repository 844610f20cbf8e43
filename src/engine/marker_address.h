#pragma once

// Cutting the address that a page names after a marker (the configuration script's and the
// description page's), by scanning: nothing is copied and nothing grows with the page.

#include <optional>
#include <string_view>

namespace shibei::engine {

// The address that text names after marker, as a view into text: from the first occurrence of
// the marker (found character by character, as findText finds it) up to the next double quote,
// or to the marker's second occurrence, or to the end. Empty when a double quote follows the
// marker at once. nullopt when nothing stands after the first marker before its next occurrence
// or the end, when the marker is missing, and for an empty marker. The same result as cutting
// with splitText at the marker and the quote, in time linear in the text. Any thread.
std::optional<std::string_view> addressSpanAfter(std::string_view text, std::string_view marker);

} // namespace shibei::engine
