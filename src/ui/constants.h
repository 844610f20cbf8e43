#pragma once

// The fixed texts and web addresses that the program chooses for itself: the shop and the people
// it credits, and every page it opens or shows. Texts are UTF-8; the window turns them into
// QString where it shows them.

namespace shibei::ui {

// The shop named in the link box, the pop-up menu and the counter label's click.
inline constexpr const char* ShopName = "拾贝小铺";

// The counter label until the first page job writes to it: an author line, an empty line and a
// contact line.
inline constexpr const char* AuthorCredit = "作者：拾贝工作室\n\n联系：hello@shibei.example";

// The maker's credit label: its web address and site name, on one line.
inline constexpr const char* MakerCredit = "shibei.example 拾贝画匣";

// The pop-up menu's partner entry.
inline constexpr const char* PartnerEntry = "下载贝壳安全卫士";

// Web pages opened in the user's browser.
inline constexpr const char* AuthorShopAddress = "https://shop.shibei.example/";
inline constexpr const char* FavouriteShopAddress = "https://shop.shibei.example/favourite";
inline constexpr const char* ShoppingGuideAddress = "https://guide.shibei.example/";
inline constexpr const char* OfficialSiteAddress = "https://www.shibei.example/";
inline constexpr const char* NewVersionAddress = "https://files.shibei.example/shibei/";
inline constexpr const char* PartnerDownloadAddress = "https://partner.shibei.example/download";

// The link box opens the favourites page of the shop that its caption names.
inline constexpr const char* LinkBoxAddress = FavouriteShopAddress;
// A left press on the counter label opens the same page.
inline constexpr const char* CounterLabelAddress = FavouriteShopAddress;

// Start pages of the two browser panes, bundled so that they show without a network.
inline constexpr const char* AdvertisingStartPage = "qrc:/pages/howto.html";
inline constexpr const char* LoaderStartPage = "qrc:/pages/blank.html";

} // namespace shibei::ui
