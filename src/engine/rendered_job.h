#pragma once

// The rendered harvest's side of the engine: a browser (src/render) shows a page and hands over
// the image links it found; this job saves a chosen list of them through the same saving path as
// a page job's links, with the format filter off.

#include <vector>

#include "engine/job_view.h"
#include "engine/rendered_item.h"
#include "net/fetch.h"
#include "text/text.h"

namespace shibei::engine {

// A rendered page's images in page order; without withFurniture, the item's own only: page
// furniture and other items' pictures dropped.
std::vector<text::Text> addressesOf(const std::vector<RenderedLink>& links, bool withFurniture);

// Saves each address in order as a page job saves its links (listed, skipped when its file
// exists, fetched with extras, written whole) and reports them as a page job does.
// Thread: its own worker thread, or the command line's.
void renderedJob(JobView& view, const std::vector<text::Text>& addresses,
                 const net::FetchExtras& extras);

} // namespace shibei::engine
