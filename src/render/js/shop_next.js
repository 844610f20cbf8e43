// Finds the way to the next list page and takes it: {kind: "link", address} for a link to
// follow, {kind: "button"} once a pager's button (or a list's "load more") was clicked,
// {kind: "none"}. Needs regions.js.
(function () {
    var Others = otherRegionsPattern();
    var Words = /^(下一页|下页|下一頁|next|next page|›|»|>|>>)$/i;
    var More = /^(加载更多|查看更多|显示更多|更多宝贝|load more|show more)$/i;
    var Names = /(^|[-_\s])(next|next-?page|page-?next|pager-?next|nextpage)([-_\s]|$)/i;
    function disabled(e) {
        for (var up = e, n = 0; up && up.nodeType === 1 && n < 3; up = up.parentElement, ++n) {
            if (up.disabled || up.getAttribute("aria-disabled") === "true" ||
                /(^|[-_\s])disabled?([-_\s]|$)/i.test(typeof up.className === "string" ? up.className : ""))
                return true;
        }
        return false;
    }
    function shown(e) { return e.getClientRects().length > 0; }
    function other(e) {
        for (; e && e.nodeType === 1; e = e.parentElement)
            if (Others.test(regionNamesOf(e))) return true;
        return false;
    }
    var best = null, bestRank = 0;
    var all = document.querySelectorAll("a, button, [role=button], [class*=next], [class*=Next]");
    for (var i = 0; i < all.length; ++i) {
        var e = all[i];
        if (!shown(e) || disabled(e) || other(e)) continue;
        var rank = 0;
        if (e.localName === "a" && /(^|\s)next(\s|$)/i.test(e.getAttribute("rel") || "")) rank = 3;
        else if (Words.test((e.textContent || "").trim())) rank = 2;
        else if (Names.test(typeof e.className === "string" ? e.className : "") ||
                 More.test((e.textContent || "").trim())) rank = 1;
        if (rank > bestRank) { best = e; bestRank = rank; }
    }
    if (!best) return {kind: "none"};
    var link = best.closest("a[href]");
    if (link) {
        var url;
        try { url = new URL(link.getAttribute("href"), location.href); } catch (e) { url = null; }
        if (url && (url.protocol === "http:" || url.protocol === "https:") &&
            url.href.split("#")[0] !== location.href.split("#")[0])
            return {kind: "link", address: url.href};
    }
    best.click();
    return {kind: "button"};
})
