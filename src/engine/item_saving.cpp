#include "engine/item_saving.h"

#include "engine/files.h"
#include "engine/item_id.h"

namespace shibei::engine {

namespace {

ItemFailure failureOf(const ItemSaveRequest& request) {
    if (!request.loaded) {
        return request.cut == "time" ? ItemFailure::TimedOut : ItemFailure::NotLoaded;
    }
    return request.loginPage ? ItemFailure::LoginPage : ItemFailure::NoImage;
}

// The description's files as they stand after the job (saved now or found there), in page
// order, stacked in the item's 详情 folder; nothing when none stands.
std::optional<LongPicture> stackDescription(const ItemPlan& plan, const ItemSaved& saved,
                                            const LongPictureWriter& writeLongPicture) {
    std::vector<text::Text> pictures;
    for (const ItemFile& file : saved.files) {
        if (!file.path.empty() && file.planned < plan.files.size() &&
            plan.files[file.planned].role == ImageGroup::Description) {
            pictures.push_back(file.path);
        }
    }
    if (pictures.empty() || !writeLongPicture) {
        return std::nullopt;
    }
    return writeLongPicture(
        pictures, folderWithSeparator(saved.folder + roleFolder(ImageGroup::Description)));
}

} // namespace

ItemSaveResult saveRenderedItem(JobView& view, const ItemSaveRequest& request,
                                const LongPictureWriter& writeLongPicture) {
    ItemSaveResult result;
    // A captcha's picture would pass for the item's: nothing of that page is planned.
    if (request.verification) {
        result.failure = ItemFailure::Verification;
        return result;
    }
    result.plan =
        planItem(request.item, request.options, request.chosen ? &*request.chosen : nullptr);
    if (result.plan.files.empty()) {
        result.failure = failureOf(request);
        return result;
    }
    if (request.starting) {
        request.starting();
    }
    net::addCookies(request.cookies, net::Jar::Browser);
    // The long picture is made from the pictures as the job leaves them and before item.json is
    // written, which lists whatever long picture stands then.
    ExtraItemFiles longPicture;
    if (request.longImage) {
        longPicture = [&](const ItemSaved& saved) {
            result.longPicture = stackDescription(result.plan, saved, writeLongPicture);
            return std::vector<ExtraItemFile>{};
        };
    }
    result.saved = itemJob(view, request.item, result.plan, request.extras, longPicture);
    return result;
}

void giveItemAddress(RenderedItem& item, const text::Text& shown, const text::Text& requested) {
    item.address = shown.empty() ? requested : shown;
    if (item.id.empty()) {
        item.id = itemIdOf(item.address);
    }
}

} // namespace shibei::engine
