#pragma once

// The page job: harvests and saves every image of an item page, in up to four stages (the page
// itself, its configuration script, the item's description page, the page's stylesheets).

#include <optional>
#include <string_view>

#include "engine/job_view.h"
#include "text/text.h"

namespace shibei::engine {

// Thread: its own worker thread. Owns every text, match list and compiled pattern it makes,
// and one LinkSaver that runs through all its stages.
void pageJob(JobView& view);

// The address that text names after marker: from the first occurrence of the marker up to the
// next double quote, or to the marker's second occurrence, or to the end. Empty when a double
// quote follows the marker at once. nullopt when nothing stands after the first marker before
// its next occurrence or the end, and when the marker is missing.
// A copy of addressSpanAfter (engine/marker_address.h), which the job itself uses.
std::optional<text::Text> addressAfter(std::string_view text, std::string_view marker);

} // namespace shibei::engine
