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

// The shop's and the site's furniture: header, sign, banner, logo, navigation, promotions,
// announcements. On an item page its pictures are no part of the item; on a list page its links
// are no part of the list.
var HeaderRegionWords = "shop-?(header|head|sign|banner|logo|nav|card|info|bar)|" +
                        "site-?(header|nav|banner|top|bar)|promo|top-?bar|announce|" +
                        "(^|[\\s_-])(header|logo)(\\s|$)";

// What a region's own heading says when it lists other items or other shops' items: the
// visitor reads these words where the page's names say nothing.
var OtherRegionTitles = /掌柜推荐|看了又看|猜你喜欢|为你推荐|相似(宝贝|商品)|同类(宝贝|商品)|大家都在(看|买)|买了(又|还)买|看过(又|还)看|other shops|you may (also )?like|recommended/i;

// The names that the words above are read in: an element's id, class and custom tag.
function regionNamesOf(el) {
    var names = (el.id || "") + " " + (typeof el.className === "string" ? el.className : "");
    return el.localName.indexOf("-") > 0 ? names + " " + el.localName : names;
}

// The pattern of OtherRegionWords and, where given, the words of more.
function otherRegionsPattern(more) {
    return new RegExp(OtherRegionWords + (more ? "|" + more : ""), "i");
}

// The pattern of HeaderRegionWords and, where given, the words of more.
function headerRegionsPattern(more) {
    return new RegExp(HeaderRegionWords + (more ? "|" + more : ""), "i");
}

// Whether the heading that opens el (its first child, or the heading just before it) names a
// region of other items. A heading is short: a long text is the region's content.
function titledAsOthers(el) {
    var heads = [el.firstElementChild, el.previousElementSibling];
    for (var i = 0; i < heads.length; ++i) {
        var head = heads[i];
        if (!head || (i === 1 && !/^h[1-6]$/.test(head.localName))) continue;
        if (i === 0 && !/^h[1-6]$/.test(head.localName) &&
            !/(^|[\s_-])(hd|title|heading)([\s_-]|$)/i.test(
                typeof head.className === "string" ? head.className : "")) {
            continue;
        }
        var text = (head.textContent || "").replace(/\s+/g, " ").trim();
        if (text.length <= 24 && OtherRegionTitles.test(text)) return true;
    }
    return false;
}
