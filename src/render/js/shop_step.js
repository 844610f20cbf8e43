// Scrolls one screen down and reads the shop's items as the list page stands:
// {items: [[id, address], ...], height, bottom, href, ready, password}. An item is named by the
// program's one item id rule (any of the item address forms) or by a card without a link that
// holds its id (item_card.js); its address is kept with the id parameter alone, or bare where the
// path names the id, or the card's own link where that names no id (a page by a slug).
//
// Only the list's own items: none inside the page's header, navigation, banners and promotions,
// nor in a region named or headed as recommendations or other shops; none whose card or data
// names another seller or shop than the list's (the list's data says which, else most of its
// cards); and an item on another host than the list's only where the list's own region shows it
// (a shop whose cards open a mobile or wholesale host). href, ready, password: the document read,
// so that the walk tells a list whose load event never came from one that never came, and a
// login page from an empty list. Needs regions.js, item_id.js and item_card.js.
(function () {
    var Others = otherRegionsPattern();
    // A list page's menus and slides besides the furniture that item pages share with it.
    var Furniture = headerRegionsPattern(
        "(^|[\\s_-])(nav|navbar|menu|banner|slider|carousel|footer)([\\s_-]|$)");
    var FurnitureTag = /^(header|nav|footer)$/;
    var FurnitureRole = /^(banner|navigation|contentinfo)$/;
    // A shop's, search's or category's own page that an id parameter names is no item; a path
    // that names an item by the rule's path forms is one wherever it lies.
    var ShopPage = /(^|\/)(shop|search|category|list|store)s?([._-][^\/]*)?(\/[^\/]*)?$/i;
    var ItemPage = /(item|detail|product|goods|offer)[^\/]*$/i;
    var SellerAttribute = /^data-(seller|shop|store)-?id$/i;
    var SellerKey = /^(seller|shop|store)_?id$/i;
    var ItemKey = /^(item_?id|num_?iid|nid|auction_?id|offer_?id|goods_?id|product_?id)$/i;
    var ItemDescribed = /^((item|goods|product)_?)?(title|name|pic|pic_?url|img|image|url)$/i;
    var MaxElements = 200000, MaxItems = 5000, MaxVisits = 100000, MaxDepth = 16;
    var MaxScriptChars = 2000000;

    function web(url) {
        return url.protocol === "http:" || url.protocol === "https:";
    }
    // An item's address as the walk keeps it, or "" for one that is no item's.
    function kept(href, id) {
        var url;
        try { url = new URL(href, location.href); } catch (e) { return ""; }
        if (!web(url)) return "";
        var bare = url.protocol + "//" + url.host + url.pathname;
        if (itemIdOf(bare) === id) return bare;
        if (ShopPage.test(url.pathname) && !ItemPage.test(url.pathname)) return "";
        var named = "";
        url.searchParams.forEach(function (value, name) {
            if (!named && value === id) named = name;
        });
        return named ? bare + "?" + encodeURIComponent(named) + "=" + id : "";
    }

    // Every mention of an item in page order, and the ids that each element holds below it.
    var mentions = [];
    var idsUnder = new Map();
    var elements = document.body ? document.body.querySelectorAll("*") : [];
    for (var i = 0; i < elements.length && i < MaxElements; ++i) {
        var mention = itemMentionOf(elements[i]);
        if (!mention || !/^[0-9]{6,20}$/.test(mention.id)) continue;
        var address = mention.address ? kept(mention.address, mention.id) : "";
        if (mention.address && !address) continue;
        mentions.push({el: elements[i], id: mention.id, address: address});
        for (var up = elements[i].parentElement, n = 0; up && n < 64; up = up.parentElement, ++n) {
            var ids = idsUnder.get(up);
            if (!ids) idsUnder.set(up, ids = new Set());
            ids.add(mention.id);
        }
    }
    // A card: the outermost element around a mention that holds no other item. Names inside a
    // card (its own header, a promotion price) say nothing of the region it stands in.
    function cardOf(m) {
        var card = m.el;
        while (card.parentElement && card.parentElement !== document.body &&
               (idsUnder.get(card.parentElement) || {size: 0}).size === 1) {
            card = card.parentElement;
        }
        return card;
    }
    // Asked of the same regions for every card in them: each answered once.
    var furnitureOf = new Map();
    function furniture(el) {
        if (!furnitureOf.has(el)) {
            furnitureOf.set(el, Others.test(regionNamesOf(el)) || Furniture.test(regionNamesOf(el)) ||
                                FurnitureTag.test(el.localName) ||
                                FurnitureRole.test(el.getAttribute("role") || "") ||
                                titledAsOthers(el));
        }
        return furnitureOf.get(el);
    }
    // The seller and shop ids that an element and those around it name, nearest first.
    function sellersOf(el) {
        var named = {};
        for (var up = el; up && up.nodeType === 1; up = up.parentElement) {
            for (var j = 0; j < up.attributes.length; ++j) {
                var attribute = up.attributes[j];
                var kind = SellerAttribute.exec(attribute.name);
                var key = kind ? kind[1].toLowerCase() : "";
                if (key && /^\s*\d{1,20}\s*$/.test(attribute.value) && !(key in named)) {
                    named[key] = attribute.value.trim();
                }
            }
        }
        return named;
    }

    // The list's data: the seller and shop ids of the shallowest object that names them and no
    // item (the list's own), and those that item objects name (recommendations travel there).
    var listSellers = null, listDepth = Infinity, itemSellers = {}, visits = 0;
    function number(value) {
        return (typeof value === "string" || typeof value === "number") &&
               /^\d{1,20}$/.test(String(value)) ? String(value) : "";
    }
    function visit(value, depth) {
        if (!value || typeof value !== "object" || ++visits > MaxVisits || depth > MaxDepth) return;
        var sellers = null, item = "", described = false, key;
        if (!Array.isArray(value)) {
            for (key in value) {
                var digits = number(value[key]);
                if (digits && SellerKey.test(key)) {
                    (sellers = sellers || {})[SellerKey.exec(key)[1].toLowerCase()] = digits;
                } else if (digits && ItemKey.test(key)) {
                    item = digits;
                } else if (ItemDescribed.test(key)) {
                    described = true;
                }
            }
            if (!item && described && /^\d{6,20}$/.test(number(value.id))) item = number(value.id);
        }
        if (sellers && item) {
            itemSellers[item] = sellers;
        } else if (sellers && depth < listDepth) {
            listSellers = sellers;
            listDepth = depth;
        }
        for (key in value) visit(value[key], depth + 1);
    }
    var blocks = document.querySelectorAll("script");
    for (var b = 0; b < blocks.length; ++b) {
        if (!/json/i.test(blocks[b].type || "") || (blocks[b].text || "").length > MaxScriptChars) {
            continue;
        }
        try { visit(JSON.parse(blocks[b].text), 0); } catch (e) {}
    }

    // Mentions outside the page's furniture, with what names their sellers.
    var standing = mentions.filter(function (m) {
        for (var up = cardOf(m); up && up !== document.body; up = up.parentElement) {
            if (furniture(up)) return false;
        }
        m.sellers = sellersOf(m.el);
        var data = itemSellers[m.id] || {};
        for (var kind in data) {
            if (!(kind in m.sellers)) m.sellers[kind] = data[kind];
        }
        return true;
    });
    // Without the list's data, the seller that most of its cards name is the list's.
    var ownSellers = listSellers || {};
    var counts = {};
    standing.forEach(function (m) {
        for (var kind in m.sellers) {
            if (kind in ownSellers) continue;
            var byValue = counts[kind] || (counts[kind] = {});
            byValue[m.sellers[kind]] = (byValue[m.sellers[kind]] || 0) + 1;
        }
    });
    for (var counted in counts) {
        var most = 0;
        for (var value in counts[counted]) {
            if (counts[counted][value] > most) {
                most = counts[counted][value];
                ownSellers[counted] = value;
            }
        }
    }
    var shops = standing.filter(function (m) {
        for (var kind in m.sellers) {
            if (kind in ownSellers && m.sellers[kind] !== ownSellers[kind]) return false;
        }
        return true;
    });

    // The region of each item: the nearest element around it that holds another of the shop's
    // items. The list's own region holds the most of them.
    var byId = new Map();
    shops.forEach(function (m) {
        var one = byId.get(m.id);
        if (!one) byId.set(m.id, one = {id: m.id, first: m, address: ""});
        if (!one.address) one.address = m.address;
    });
    var shopIdsUnder = new Map();
    byId.forEach(function (one) {
        for (var up = one.first.el.parentElement; up; up = up.parentElement) {
            var ids = shopIdsUnder.get(up);
            if (!ids) shopIdsUnder.set(up, ids = new Set());
            ids.add(one.id);
        }
    });
    var regionIds = new Map(), here = new Set(), main = null;
    byId.forEach(function (one) {
        var region = one.first.el.parentElement;
        while (region && region.parentElement && shopIdsUnder.get(region).size < 2) {
            region = region.parentElement;
        }
        one.region = region;
        if (!one.address) {
            // A card without an item's address: its own link (a page by a slug), else the
            // address of the list's other items with this id.
            var links = cardOf(one.first).querySelectorAll("a[href]");
            for (var k = 0; k < links.length && !one.address; ++k) {
                var url;
                try { url = new URL(links[k].href, location.href); } catch (e) { continue; }
                if (web(url) && !itemIdOf(url.href) && url.pathname !== location.pathname) {
                    one.address = url.protocol + "//" + url.host + url.pathname;
                }
            }
        }
        var host = one.address ? new URL(one.address).host : location.host;
        one.elsewhere = host !== location.host;
        if (!one.elsewhere) here.add(region);
        regionIds.set(region, (regionIds.get(region) || 0) + 1);
        if (!main || regionIds.get(region) > regionIds.get(main)) main = region;
    });
    var template = null;
    byId.forEach(function (one) {
        if (!template && one.address && one.address.indexOf(one.id) >= 0) template = one;
    });
    var items = [];
    byId.forEach(function (one) {
        if (items.length >= MaxItems || (one.elsewhere && one.region !== main && !here.has(one.region))) {
            return;
        }
        var address = one.address ||
                      (template ? template.address.split(template.id).join(one.id)
                                : location.protocol + "//" + location.host + "/item.htm?id=" + one.id);
        items.push([one.id, address]);
    });

    window.scrollBy(0, window.innerHeight);
    var root = document.scrollingElement || document.documentElement;
    var height = root ? root.scrollHeight : 0;
    return {items: items, height: height,
            bottom: window.scrollY + window.innerHeight >= height - 2,
            href: location.href, ready: document.readyState,
            password: !!document.querySelector("input[type=password]"),
            verify: verificationShown(document)};
})
