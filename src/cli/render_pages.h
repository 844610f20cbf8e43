#pragma once

// --render: each address is shown in an offscreen browser and the item's own pictures that it
// shows are saved by the item job: by role into the item's folder, or flat.

#include <vector>

#include "cli/console_view.h"
#include "cli/options.h"
#include "net/cookies.h"

namespace shibei::cli {

enum class RenderRun {
    Ran,
    NoModule,    // the rendering module cannot be loaded: no address was tried
    ProfileHeld, // --profile: another program holds the profile: no address was tried
};

// Thread: the main thread, before any other use of Qt. Pages are shown up to options.pages at
// once on this thread while one thread of its own saves them, item after item. An address whose
// page shows no image is a failed address ("no image found", and why when the page was a login
// page). Why nothing was tried goes to stderr.
RenderRun renderPages(const Options& options, const std::vector<net::Cookie>& cookies,
                      ConsoleView& view);

} // namespace shibei::cli
