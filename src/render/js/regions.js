// The words by which a page names a region that lists other items or other shops: its
// recommendations, what others looked at, similar things. Read in an element's id, class and
// custom tag, in English and in pinyin (tui-jian, cai-ni, kan-le-kan, xiang-guan). The gather
// and both steps of the shop walk read them; each place that needs more adds its own words.
var OtherRegionWords = "recommend|guess|you-?may|also-?(view|like|buy|bought)|similar|related|" +
                       "look-?around|other-?(items?|shops?)|" +
                       "tui-?jian|cai-?ni|kan-?le-?kan|xiang-?guan";

// The shop's own lists and best sellers. On an item page they are other items than the one
// shown; on a shop's list page (named shop-list or shop-items as often as not) they are the very
// items the shop walk reads, so only the gather adds them.
var ShopListWords = "shop-?(items|goods|list|rec)|hot-?(sale|sell)";

// The pattern of OtherRegionWords and, where given, the words of more.
function otherRegionsPattern(more) {
    return new RegExp(OtherRegionWords + (more ? "|" + more : ""), "i");
}
