#include "cli/render_pages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "engine/files.h"
#include "engine/item_job.h"
#include "engine/item_plan.h"
#include "offscreen_module.h"
#include "platform/platform.h"

namespace shibei::cli {

namespace {

// Set by the tests: the browser may reach 127.0.0.1 only.
bool loopbackOnly() {
    const char* value = std::getenv("SHIBEI_RENDER_LOOPBACK_ONLY");
    return value != nullptr && std::string_view(value) == "1";
}

// Where the module may be: beside the program (the build tree), then where the installation puts
// it relative to the program's folder.
std::vector<std::filesystem::path> moduleCandidates() {
    const auto folder = engine::programFolder();
    if (!folder) {
        return {};
    }
    return {*folder / render::OffscreenModuleFile,
            *folder / SHIBEI_OFFSCREEN_MODULE_FROM_BIN / render::OffscreenModuleFile};
}

// The rendering module, or why it cannot be loaded.
std::variant<const render::OffscreenModule*, std::string> loadOffscreenModule() {
    for (const std::filesystem::path& candidate : moduleCandidates()) {
        std::error_code error;
        if (!std::filesystem::exists(candidate, error)) {
            continue;
        }
        // Never closed: the web engine's threads and exit handlers live in what it loads.
        const auto loaded = platform::loadModule(candidate);
        if (const auto* reason = std::get_if<std::string>(&loaded)) {
            return candidate.string() + ": " + *reason;
        }
        const auto entry = reinterpret_cast<render::OffscreenModuleFunction>(
            platform::moduleSymbol(std::get<void*>(loaded), render::OffscreenModuleEntry));
        const render::OffscreenModule* table = entry != nullptr ? entry() : nullptr;
        if (table == nullptr || table->version != render::OffscreenModuleVersion) {
            return candidate.string() + ": not this program's rendering module";
        }
        return table;
    }
    return "cannot find " + std::string(render::OffscreenModuleFile);
}

std::string cutNote(const std::string& cut) {
    if (cut == "loading") {
        return "the page had not finished loading after 20 s: saved as it stood";
    }
    if (cut == "scroll steps") {
        return "the page kept growing: saved as far as 500 screens";
    }
    if (cut == "pictures") {
        return "the page shows more pictures than one page may: saved the first 50,000 found";
    }
    return "the page took its whole minute: saved as it stood";
}

// The description's files, as they stand after the job, stacked into 详情/长图.jpg.
void writeLongImage(const render::OffscreenModule& module, const engine::ItemPlan& plan,
                    const engine::ItemSaved& saved, const text::Text& address, ConsoleView& view) {
    std::vector<text::Text> pictures;
    for (const engine::ItemFile& file : saved.files) {
        if (plan.files[file.planned].role == engine::ImageGroup::Description &&
            !file.path.empty()) {
            pictures.push_back(file.path);
        }
    }
    if (pictures.empty()) {
        return;
    }
    const text::Text folder =
        text::concatText({saved.folder, engine::roleFolder(engine::ImageGroup::Description), "/"});
    const render::LongImage made = module.writeLongImage(pictures, folder);
    if (!made.error.empty()) {
        view.addressFailed(address, "long image: " + made.error);
    }
}

} // namespace

bool renderPages(const Options& options, const std::vector<net::Cookie>& cookies,
                 ConsoleView& view) {
    const auto loaded = loadOffscreenModule();
    if (const auto* why = std::get_if<std::string>(&loaded)) {
        std::fprintf(stderr, "shibei-cli: --render: %s\n", why->c_str());
        return false;
    }
    const render::OffscreenModule& module = *std::get<const render::OffscreenModule*>(loaded);
    module.prepareOffscreenEnvironment();
    const auto pages = module.renderOffscreen({options.addresses, cookies, loopbackOnly()});
    engine::ItemOptions itemOptions;
    itemOptions.layout = options.flatLayout ? engine::Layout::Flat : engine::Layout::Roles;
    itemOptions.others = options.others;
    itemOptions.minSize = options.minSize;
    for (const render::RenderedPage& page : pages) {
        const engine::ItemPlan plan = engine::planItem(page.item, itemOptions);
        if (plan.files.empty()) {
            std::string reason = "no image found";
            if (!page.loaded) {
                reason += page.cut == "time" ? " (the page did not answer in time)"
                                             : " (the page did not load)";
            } else if (page.loginPage) {
                reason += " (login page)";
            }
            view.addressFailed(page.requested, reason);
            continue;
        }
        // A page that kept loading or growing is saved as far as it was collected.
        if (!page.cut.empty()) {
            view.addressNote(page.requested, cutNote(page.cut));
        }
        // The images are fetched as the browser fetched them: its cookies, its user agent, the
        // page as referer.
        net::addCookies(page.cookies, net::Jar::Browser);
        view.setAddress(page.requested);
        const engine::ItemSaved saved = engine::itemJob(view, page.item, plan, page.extras);
        if (options.longImage) {
            writeLongImage(module, plan, saved, page.requested, view);
        }
    }
    return true;
}

} // namespace shibei::cli
