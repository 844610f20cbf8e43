// Scrolls one screen down and reads the item links of the page as it stands:
// {items: [[id, address], ...], height, bottom}. An item link is one that names an item by the
// program's one item id rule (any of the item address forms); its address is kept with the id
// parameter alone, or bare where the path names the id. Links in a region of recommendations or
// of other shops are left. Needs regions.js and item_id.js.
(function () {
    var Others = otherRegionsPattern();
    function other(element) {
        for (var e = element; e && e.nodeType === 1; e = e.parentElement) {
            var names = (typeof e.className === "string" ? e.className : "") + " " + (e.id || "");
            if (Others.test(names)) return true;
        }
        return false;
    }
    var ShopPage = /(^|\/)(shop|search|category|list|store)s?(\/[^\/]*)?$/i;
    var ItemPage = /(item|detail|product|goods|offer)[^\/]*$/i;
    var items = [], seen = {};
    var links = document.querySelectorAll("a[href]");
    for (var i = 0; i < links.length && items.length < 5000; ++i) {
        var url;
        try { url = new URL(links[i].href, location.href); } catch (e) { continue; }
        if (url.protocol !== "http:" && url.protocol !== "https:") continue;
        var id = itemIdOf(url.href);
        // A shop's, search's or category's own page that an id parameter names is no item.
        if (ShopPage.test(url.pathname) && !ItemPage.test(url.pathname)) continue;
        if (!id || !/^[0-9]{6,20}$/.test(id) || seen[id] || other(links[i])) continue;
        seen[id] = true;
        var named = "";
        url.searchParams.forEach(function (value, name) {
            if (!named && value === id) named = name;
        });
        items.push([id, url.protocol + "//" + url.host + url.pathname +
                            (named ? "?" + encodeURIComponent(named) + "=" + id : "")]);
    }
    window.scrollBy(0, window.innerHeight);
    var root = document.scrollingElement || document.documentElement;
    var height = root ? root.scrollHeight : 0;
    return {items: items, height: height,
            bottom: window.scrollY + window.innerHeight >= height - 2};
})
