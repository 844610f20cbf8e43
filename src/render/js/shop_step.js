// Scrolls one screen down and reads the item links of the page as it stands:
// {items: [[id, address], ...], height, bottom}. An item link names an id of six or more digits
// in its query and "item" or "detail" in its path; links in a region of recommendations or of
// other shops are left. Needs regions.js.
(function () {
    var Others = otherRegionsPattern();
    function other(element) {
        for (var e = element; e && e.nodeType === 1; e = e.parentElement) {
            var names = (typeof e.className === "string" ? e.className : "") + " " + (e.id || "");
            if (Others.test(names)) return true;
        }
        return false;
    }
    var items = [], seen = {};
    var links = document.querySelectorAll("a[href]");
    for (var i = 0; i < links.length && items.length < 5000; ++i) {
        var url;
        try { url = new URL(links[i].href, location.href); } catch (e) { continue; }
        if (url.protocol !== "http:" && url.protocol !== "https:") continue;
        if (!/item|detail/i.test(url.pathname)) continue;
        var id = url.searchParams.get("id");
        if (!id || !/^[0-9]{6,20}$/.test(id) || seen[id] || other(links[i])) continue;
        seen[id] = true;
        items.push([id, url.protocol + "//" + url.host + url.pathname + "?id=" + id]);
    }
    window.scrollBy(0, window.innerHeight);
    var root = document.scrollingElement || document.documentElement;
    var height = root ? root.scrollHeight : 0;
    return {items: items, height: height,
            bottom: window.scrollY + window.innerHeight >= height - 2};
})
