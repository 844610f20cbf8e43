#include "cli/render_pages.h"

#include <cstdlib>
#include <string_view>

#include "engine/rendered_job.h"
#include "offscreen_harvest.h"

namespace shibei::cli {

namespace {

// Set by the tests: the browser may reach 127.0.0.1 only.
bool loopbackOnly() {
    const char* value = std::getenv("SHIBEI_RENDER_LOOPBACK_ONLY");
    return value != nullptr && std::string_view(value) == "1";
}

} // namespace

void renderPages(const std::vector<text::Text>& addresses, const std::vector<net::Cookie>& cookies,
                 ConsoleView& view) {
    render::prepareOffscreenEnvironment();
    const auto pages = render::renderOffscreen({addresses, cookies, loopbackOnly()});
    for (const render::RenderedPage& page : pages) {
        const auto images = engine::addressesOf(page.links, false);
        if (images.empty()) {
            std::string reason = "no image found";
            if (!page.loaded) {
                reason += " (the page did not load)";
            } else if (page.loginPage) {
                reason += " (login page)";
            }
            view.addressFailed(page.requested, reason);
            continue;
        }
        // The images are fetched as the browser fetched them: its cookies, its user agent, the
        // page as referer.
        net::addCookies(page.cookies);
        view.setAddress(page.requested);
        engine::renderedJob(view, images, page.extras);
    }
}

} // namespace shibei::cli
