#pragma once

// --render: each address is shown in an offscreen browser and every image it shows, page
// furniture left out, is saved as the rendered job saves it.

#include <vector>

#include "cli/console_view.h"
#include "net/cookies.h"

namespace shibei::cli {

// Thread: the main thread, before any other use of Qt. An address whose page shows no image is
// a failed address ("no image found", and why when the page was a login page). False, and why on
// stderr, when the rendering module cannot be loaded: then no address was tried.
bool renderPages(const std::vector<text::Text>& addresses, const std::vector<net::Cookie>& cookies,
                 ConsoleView& view);

} // namespace shibei::cli
