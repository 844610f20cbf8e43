#pragma once

// --render: each address is shown in an offscreen browser and the item's own pictures that it
// shows are saved by the item job: by role into the item's folder, or flat.

#include <vector>

#include "cli/console_view.h"
#include "cli/options.h"
#include "net/cookies.h"

namespace shibei::cli {

// Thread: the main thread, before any other use of Qt. An address whose page shows no image is
// a failed address ("no image found", and why when the page was a login page). False, and why on
// stderr, when the rendering module cannot be loaded: then no address was tried.
bool renderPages(const Options& options, const std::vector<net::Cookie>& cookies,
                 ConsoleView& view);

} // namespace shibei::cli
