#include "cli/render_pages.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include "cli/item_sheet.h"
#include "engine/files.h"
#include "engine/item_completeness.h"
#include "engine/item_id.h"
#include "engine/item_saving.h"
#include "offscreen_module.h"
#include "platform/platform.h"
#include "text/gb18030.h"
#include "text/readable_bytes.h"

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

std::string pushBackReason(render::PushBack why) {
    return why == render::PushBack::Login ? "the site asked for a login"
                                          : "the site asked for verification";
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

// Rendered pages on their way from the web engine's thread to the saving thread. A page waits
// here only while the one before it is saved; the engine starts no new page while `pages` wait
// (mayStart), so the queue stays that short.
class PageQueue {
public:
    void push(render::RenderedPage page) {
        {
            std::lock_guard lock(m_mutex);
            m_pages.push_back(std::move(page));
        }
        m_changed.notify_one();
    }
    // The next page, or nothing once the queue is closed and empty.
    std::optional<render::RenderedPage> pop() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_pages.empty() || m_closed; });
        if (m_pages.empty()) {
            return std::nullopt;
        }
        render::RenderedPage page = std::move(m_pages.front());
        m_pages.pop_front();
        return page;
    }
    std::size_t waiting() const {
        std::lock_guard lock(m_mutex);
        return m_pages.size();
    }
    void close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<render::RenderedPage> m_pages;
    bool m_closed = false;
};

// The items that a host's push back kept from this run, for a later run's -i, in the order they
// were told: the page that met it, then its host's pages that were not tried. Thread: the web
// engine's (the hooks').
class NotTriedList {
public:
    void add(const text::Text& address) {
        if (m_addresses.size() < MaxListed) {
            m_addresses.push_back(address);
        }
    }
    // Writes the list into the folder under a name of its own, never over another file, and says
    // where on stderr.
    void write(const text::Text& folder, ConsoleView& view) const;

private:
    // Far more than a shop's walk takes (500 items a list page, 100 pages).
    static constexpr std::size_t MaxListed = 100000;
    std::vector<text::Text> m_addresses;
};

void NotTriedList::write(const text::Text& folder, ConsoleView& view) const {
    if (m_addresses.empty()) {
        return;
    }
    std::string lines = "# Not saved: the site pushed back. Go on later: shibei-cli --render -i "
                        "THIS-FILE\n";
    for (const text::Text& address : m_addresses) {
        lines += text::gb18030ToUtf8(address).value_or(address) + "\n";
    }
    const text::Text base = engine::folderWithSeparator(folder);
    // An earlier run's list may still wait to be finished: it keeps its name.
    for (int number = 1; number <= 1000; ++number) {
        const text::Text name = number == 1 ? text::Text("not-tried.txt")
                                            : "not-tried-" + std::to_string(number) + ".txt";
        if (engine::fileExists(base + name)) {
            continue;
        }
        if (!engine::writeWholeFile(base + name, text::Bytes(lines.begin(), lines.end()))) {
            break;
        }
        view.printNotice("not tried: " + std::to_string(m_addresses.size()) +
                         " addresses listed in " + printable(base + name) +
                         " (go on later with -i)");
        return;
    }
    view.printNotice("not tried: the list of the addresses could not be written into " +
                     printable(folder));
}

// The failed line's reason for an item that saved nothing.
std::string failureReason(engine::ItemFailure failure, const std::string& cut) {
    if (cut == "renderer") {
        return "the page's renderer ended (crashed or out of memory)";
    }
    switch (failure) {
    case engine::ItemFailure::TimedOut:
        return "no image found (the page did not answer in time)";
    case engine::ItemFailure::NotLoaded:
        return "no image found (the page did not load)";
    case engine::ItemFailure::LoginPage:
        return "no image found (login page)";
    case engine::ItemFailure::Verification:
        return pushBackReason(render::PushBack::Verification);
    case engine::ItemFailure::None:
    case engine::ItemFailure::NoImage:
        break;
    }
    return "no image found";
}

std::string utf8Of(const text::Text& text) {
    return text::gb18030ToUtf8(text).value_or(text::escapeNonUtf8(text));
}

// The sheet's column of a role's pictures; the video and other items' pictures have none.
std::optional<std::size_t> sheetColumn(engine::ImageGroup role) {
    switch (role) {
    case engine::ImageGroup::Main:
        return 0;
    case engine::ImageGroup::Colour:
        return 1;
    case engine::ImageGroup::Description:
        return 2;
    case engine::ImageGroup::Other:
        return 3;
    default:
        return std::nullopt;
    }
}

// The sheet's row of an item that was shown: its pictures that stand in its folder by role.
SheetRow shownRow(const render::RenderedPage& page, const engine::ItemSaveResult& result,
                  const text::Text& jobFolder) {
    SheetRow row;
    row.address = page.requested;
    row.id = utf8Of(page.item.id.empty() ? engine::itemIdOf(page.item.address) : page.item.id);
    row.title = utf8Of(page.item.title);
    row.price = utf8Of(page.item.price);
    for (const engine::ItemFile& file : result.saved.files) {
        if (file.path.empty() || file.planned >= result.plan.files.size()) {
            continue;
        }
        if (const auto column = sheetColumn(result.plan.files[file.planned].role)) {
            ++row.pictures[*column];
        }
    }
    const text::Text base = engine::folderWithSeparator(jobFolder);
    text::Text folder = result.saved.folder;
    if (folder.compare(0, base.size(), base) == 0) {
        folder.erase(0, base.size());
    }
    while (!folder.empty() && folder.back() == engine::FolderSeparator) {
        folder.pop_back();
    }
    row.folder = folder;
    return row;
}

// The sheet's row of an item left unshown, from its folder's record.
SheetRow completeRow(const text::Text& address, const engine::CompleteItem& complete) {
    static constexpr const char* Roles[] = {"main", "colour", "description", "other"};
    SheetRow row;
    row.address = address;
    row.id = complete.record.id;
    row.title = complete.record.title;
    row.price = complete.record.price;
    for (const engine::RecordedFile& file : complete.record.files) {
        for (std::size_t column = 0; column < row.pictures.size(); ++column) {
            row.pictures[column] += file.role == Roles[column] ? 1 : 0;
        }
    }
    row.folder = complete.folder;
    row.state = SheetState::AlreadyComplete;
    return row;
}

// Saves one rendered page as its item; true when it was saved. Thread: the saving thread; one page
// at a time, so the view's address and bar are this item's and the transfers of --jobs serve one
// item at a time.
bool saveItem(const render::OffscreenModule& module, const Options& options,
              const render::RenderedPage& page, ConsoleView& view, ItemSheet* sheet) {
    engine::ItemSaveRequest request = render::saveRequestOf(page);
    request.options.layout = options.flatLayout ? engine::Layout::Flat : engine::Layout::Roles;
    request.options.others = options.others;
    request.options.minSize = options.minSize;
    request.longImage = options.longImage;
    request.starting = [&] {
        // A page that kept loading or growing is saved as far as it was collected.
        if (!page.cut.empty()) {
            view.addressNote(page.requested, cutNote(page.cut));
        }
        view.itemSaving(page.requested);
        view.setAddress(page.requested);
    };
    const engine::ItemSaveResult result =
        engine::saveRenderedItem(view, request, module.writeLongImage);
    SheetRow row = shownRow(page, result, options.folder);
    if (result.failure != engine::ItemFailure::None) {
        row.state = SheetState::Failed;
        row.reason = failureReason(result.failure, page.cut);
        view.addressFailed(page.requested, row.reason);
        view.itemEnded(page.requested, false);
        if (sheet != nullptr) {
            sheet->ended(std::move(row));
        }
        return false;
    }
    if (result.longPicture && !result.longPicture->error.empty()) {
        view.addressFailed(page.requested, "long image: " + result.longPicture->error);
    }
    if (!result.saved.recordFailure.empty()) {
        view.addressFailed(page.requested, "item.json: " + result.saved.recordFailure);
        row.reason = "item.json: " + result.saved.recordFailure;
    } else if (result.saved.counts.failed > 0) {
        row.reason = std::to_string(result.saved.counts.failed) + " of its pictures failed";
    }
    const bool whole = result.saved.counts.failed == 0 && result.saved.recordFailure.empty();
    row.state = whole ? SheetState::Saved : SheetState::Failed;
    view.itemEnded(page.requested, whole);
    if (sheet != nullptr) {
        sheet->ended(std::move(row));
    }
    return true;
}

// The items saved in this run, by id, with the address that saved each: two addresses that end
// on one item (a redirect, two spellings of its address) save it once. Thread: the saving thread.
class ItemsTaken {
public:
    // Saves the page unless its item was saved before under another address.
    void save(const render::OffscreenModule& module, const Options& options,
              const render::RenderedPage& page, ConsoleView& view, ItemSheet* sheet) {
        if (!page.movedTo.empty()) {
            view.itemMoved(page.requested, page.movedTo);
        }
        const text::Text id =
            page.item.id.empty() ? engine::itemIdOf(page.item.address) : page.item.id;
        if (const auto taken = m_saved.find(id); !id.empty() && taken != m_saved.end()) {
            view.addressNote(page.requested,
                             "the same item as " + printable(taken->second) + ": saved once");
            view.itemEnded(page.requested, true);
            if (sheet != nullptr) {
                SheetRow row;
                row.address = page.requested;
                row.id = utf8Of(id);
                row.title = utf8Of(page.item.title);
                row.price = utf8Of(page.item.price);
                row.state = SheetState::Saved;
                row.reason = "the same item as " + utf8Of(taken->second);
                sheet->ended(std::move(row));
            }
            return;
        }
        if (saveItem(module, options, page, view, sheet) && !id.empty()) {
            m_saved.emplace(id, page.requested);
        }
    }

private:
    std::map<text::Text, text::Text> m_saved;
};

} // namespace

RenderRun renderPages(const Options& options, const std::vector<net::Cookie>& cookies,
                      ConsoleView& view) {
    const auto loaded = loadOffscreenModule();
    if (const auto* why = std::get_if<std::string>(&loaded)) {
        platform::writeText(stderr, "shibei-cli: --render: " + *why + "\n");
        return RenderRun::NoModule;
    }
    const render::OffscreenModule& module = *std::get<const render::OffscreenModule*>(loaded);
    module.prepareOffscreenEnvironment();

    render::OffscreenRequest request;
    request.addresses = options.addresses;
    request.cookies = cookies;
    request.loopbackOnly = loopbackOnly();
    request.pages = options.pages;
    request.useProfile = options.useProfile;
    request.profileFolder = options.profileFolder;
    request.shop = options.shop;
    request.limit = options.limit;
    request.waitSeconds = options.waitSeconds;

    // The module points fd 2 at /dev/null while pages are shown; the saving thread's lines go on
    // to where stderr went.
    std::FILE* err = platform::copyOfStream(stderr);
    if (err != nullptr) {
        view.setErrorStream(err);
    }
    // A run of many items keeps its sheet beside their folders.
    std::optional<ItemSheet> sheet;
    if (manyItems(options)) {
        sheet.emplace(options.folder);
        if (!options.shop) {
            const std::size_t taken = options.limit > 0
                                          ? std::min(options.limit, options.addresses.size())
                                          : options.addresses.size();
            sheet->listed({options.addresses.begin(),
                           options.addresses.begin() + static_cast<std::ptrdiff_t>(taken)});
            sheet->write();
        }
    }
    ItemSheet* sheetOrNone = sheet ? &*sheet : nullptr;
    PageQueue queue;
    std::thread saver([&] {
        ItemsTaken taken;
        while (std::optional<render::RenderedPage> page = queue.pop()) {
            taken.save(module, options, *page, view, sheetOrNone);
        }
    });
    render::OffscreenHooks hooks;
    std::size_t shopItems = 0;
    hooks.shopListed = [&](const text::Text& list, const std::vector<text::Text>& items,
                           const std::vector<std::string>& notes, render::ShopList state) {
        for (const std::string& note : notes) {
            view.addressNote(list, note);
        }
        if (state == render::ShopList::NotLoaded) {
            view.addressFailed(list, "the shop's list did not load");
        } else if (state == render::ShopList::LoginPage) {
            view.addressFailed(list, "the shop's list is a login page (sign in: --cookies or "
                                     "--profile)");
        } else if (state == render::ShopList::Verification) {
            view.addressFailed(list, "the site asked for verification instead of the shop's list "
                                     "(solve it in the window's browser, or try later)");
        } else if (items.empty()) {
            view.addressFailed(list, "no item found");
        }
        if (sheet) {
            // --limit's cut: the items past it are no part of the run.
            const std::size_t room = options.limit > 0
                                         ? options.limit - std::min(options.limit, shopItems)
                                         : items.size();
            sheet->listed({items.begin(), items.begin() + static_cast<std::ptrdiff_t>(
                                                              std::min(room, items.size()))});
            shopItems += items.size();
        }
        if (options.listOnly) {
            for (const text::Text& item : items) {
                platform::writeText(stdout, printable(item) + "\n");
            }
            std::fflush(stdout);
        }
        return !options.listOnly;
    };
    hooks.started = [&](const text::Text& address) { view.itemRendering(address); };
    NotTriedList notTried;
    hooks.done = [&](render::RenderedPage page) {
        view.itemCollected(page.requested);
        if (page.pushBack != render::PushBack::None) {
            notTried.add(page.requested);
        }
        queue.push(std::move(page));
    };
    hooks.notTried = [&](const text::Text& address, render::PushBack why) {
        view.addressNotTried(address, pushBackReason(why));
        notTried.add(address);
        if (sheet) {
            SheetRow row;
            row.address = address;
            row.reason = pushBackReason(why);
            sheet->ended(std::move(row));
        }
    };
    // The same items again: an item whose folder holds it whole is not shown at all.
    if (manyItems(options) && !options.refresh && !options.flatLayout) {
        hooks.skip = [&](const text::Text& address) {
            const auto complete = engine::findCompleteItem(options.folder, address);
            if (!complete) {
                return false;
            }
            view.itemAlreadyComplete(address, complete->folder);
            if (sheet) {
                sheet->ended(completeRow(address, *complete));
            }
            return true;
        };
    }
    hooks.mayStart = [&] { return queue.waiting() < static_cast<std::size_t>(options.pages); };
    const std::string refused = module.runOffscreen(request, hooks);
    queue.close();
    saver.join();
    if (err != nullptr) {
        view.setErrorStream(stderr);
        std::fclose(err);
    }
    if (!refused.empty()) {
        platform::writeText(stderr, "shibei-cli: --profile: " + refused + "\n");
        return RenderRun::ProfileHeld;
    }
    notTried.write(options.folder, view);
    return RenderRun::Ran;
}

} // namespace shibei::cli
