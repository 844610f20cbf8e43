// Reads one document: gatherFound(doc, ownId) gives {found: its findings in page order, heading:
// its first h1 of the item}, entering the open shadow roots and the frames of doc that it may
// enter. ownId: this item's id where known, so that links to it do not count as other items'.
// Needs regions.js, item_id.js and item_card.js.
function gatherFound(document, ownId) {
    // Nearest wins, in this order on one element; a shop header inside the item's own regions
    // is theirs.
    var Groups = [["colour", /sku|colou?r|swatch|J_Prop/i],
                  ["main", /gallery|thumb|booth|main-?(pic|img|image)|pic-?box/i],
                  ["description", /desc|(^|[\s_-])details?(\s|$)/i],
                  ["header", headerRegionsPattern()]];
    var Others = otherRegionsPattern(ShopListWords);
    var ImageAddress = /\.(jpe?g|png|gif|webp)(?:[_?#]|$)/i;
    // Slides that a looping carousel copies from its first and last: the same pictures again.
    var Clone = /(^|[\s_-])(clone|cloned|duplicate)([\s_-]|$)/i;
    // A slide of the gallery that plays the video: its picture is the video's poster.
    var VideoSlide = /video|play/i;
    var QrCode = /qr-?code|(^|[\s_\/-])qr([\s_.\/-]|$)|erweima|\u4e8c\u7ef4\u7801|\u626b\u7801|\u626b\u4e00\u626b/i;
    var MaxElements = 200000;
    var MaxFound = 50000;
    var found = [];
    var heading = "";

    // Every element in page order: open shadow roots after their host, frames that the script
    // may enter at their place.
    var elements = [];
    function collect(root) {
        var all = root.querySelectorAll("*");
        for (var i = 0; i < all.length && elements.length < MaxElements; ++i) {
            var el = all[i];
            elements.push(el);
            if (el.shadowRoot) collect(el.shadowRoot);
            var inner = innerDocument(el);
            if (inner) collect(inner);
        }
    }
    function innerDocument(el) {
        if (el.localName !== "iframe" && el.localName !== "frame") return null;
        var inner = null;
        try { inner = el.contentDocument; } catch (e) {}
        return inner && inner.documentElement ? inner : null;
    }
    // Up through shadow roots to their host, and out of an entered frame to its element.
    function parentOf(node) {
        if (node.parentElement) return node.parentElement;
        var up = node.parentNode;
        if (up && up.host) return up.host;
        if (up && up.nodeType === 9) {
            try { return up.defaultView ? up.defaultView.frameElement : null; } catch (e) {}
        }
        return null;
    }
    var namesOf = regionNamesOf;
    function groupNamed(names) {
        for (var i = 0; i < Groups.length; ++i) {
            if (Groups[i][1].test(names)) return Groups[i][0];
        }
        return null;
    }
    collect(document);

    // The elements that hold the item's own regions: no region around them lists other items.
    // A "thumb" or "desc" inside a region named for other items is that region's.
    var holdsOwn = new Set();
    var anchors = [];
    // An element's own mention of an item: a link's address, or an attribute or handler that
    // holds an item's id or address; "" when none.
    var cardIds = new Map();
    // A link's own is the reader's to judge from its address, in the findings' "l".
    function isLink(el) {
        return (el.localName === "a" || el.localName === "area") && typeof el.href === "string" &&
               !!el.getAttribute("href");
    }
    function cardIdOf(el) {
        if (cardIds.has(el)) return cardIds.get(el);
        var mention = itemMentionOf(el);
        var id = mention ? mention.id : "";
        cardIds.set(el, id);
        return id;
    }
    elements.forEach(function (el) {
        if (cardIdOf(el)) anchors.push(el);
        var group = groupNamed(namesOf(el));
        if (group === null || group === "header") return;
        for (var up = el; up; up = parentOf(up)) {
            if (Others.test(namesOf(up))) return;
        }
        for (var mark = el; mark && !holdsOwn.has(mark); mark = parentOf(mark)) holdsOwn.add(mark);
    });
    // A region that lists other items without naming itself so: the nearest element around
    // links to two other items, below the page's body and outside the item's own regions.
    var listRegions = new Set();
    var idsUnder = new Map();
    anchors.forEach(function (a) {
        var id = cardIdOf(a);
        if (!id || id === ownId) return;
        for (var up = parentOf(a), depth = 0; up && depth < 64; up = parentOf(up), ++depth) {
            if (holdsOwn.has(up) || up.localName === "body" || up.localName === "html") break;
            var ids = idsUnder.get(up);
            if (!ids) idsUnder.set(up, ids = new Set());
            ids.add(id);
            if (ids.size >= 2) {
                listRegions.add(up);
                break;
            }
        }
    });
    // image-set() with plain strings, which this engine's CSS drops: read from the style
    // elements' own text, for the elements that their rules name.
    var rawCss = new Map();
    elements.forEach(function (el) {
        if (el.localName !== "style") return;
        var text = el.textContent || "";
        if (text.length > 1000000 || !/image-set\(/i.test(text)) return;
        text = text.replace(/\/\*[\s\S]*?\*\//g, "");
        var root = el.getRootNode();
        var rule = /([^{}]+)\{([^{}]*)\}/g;
        for (var m = rule.exec(text); m; m = rule.exec(text)) {
            if (!/image-set\(/i.test(m[2])) continue;
            var targets = [];
            try { targets = root.querySelectorAll(m[1].replace(/::?(before|after)\b/gi, "")); }
            catch (e) { continue; }
            for (var i = 0; i < targets.length; ++i) {
                var list = rawCss.get(targets[i]) || [];
                if (list.length < 16) list.push(m[2]);
                rawCss.set(targets[i], list);
            }
        }
    });

    var infos = new Map();
    var Top = {g: null, own: false, others: false, link: "", clone: false, video: false, bar: false};
    function infoOf(el) {
        if (!el) return Top;
        var known = infos.get(el);
        if (known) return known;
        var up = infoOf(parentOf(el));
        var names = namesOf(el);
        var mine = groupNamed(names);
        var own = up.own || (mine !== null && mine !== "header");
        var view = el.ownerDocument.defaultView;
        // A card of another item, linked or not; the item's own regions hold ids of their own
        // (a choice's SKU id) that are no other item's.
        var card = isLink(el) ? "" : cardIdOf(el);
        var info = {
            g: mine !== null && !(mine === "header" && up.own) ? mine : up.g,
            own: own,
            others: up.others || listRegions.has(el) || (Others.test(names) && !holdsOwn.has(el)) ||
                    (!own && !!card && !!ownId && card !== ownId),
            link: up.link,
            clone: up.clone || Clone.test(names),
            video: mine === "main" ? false : up.video || (up.g === "main" && VideoSlide.test(names)),
            // A bar fixed to the screen or stuck to its edge (the site's or the app's) holds
            // nothing of the item.
            bar: up.bar || (!own && !!view && el.parentElement !== null &&
                            /^(fixed|sticky)$/.test(view.getComputedStyle(el).position))
        };
        if ((el.localName === "a" || el.localName === "area") && typeof el.href === "string" &&
            el.getAttribute("href")) {
            info.link = el.href;
        }
        infos.set(el, info);
        return info;
    }
    function groupOf(info) {
        return info.others ? "others" : info.g || "other";
    }

    // A colour choice: the nearest element in the colour region that carries a choice's value,
    // else the nearest list item, button or label, else the nearest link.
    var choices = new Map();
    function choiceOf(el) {
        var strong = null, weak = null, link = null;
        for (var up = el; up && infoOf(up).g === "colour"; up = parentOf(up)) {
            if (!strong && (up.hasAttribute("data-value") || up.hasAttribute("data-vid") ||
                            up.hasAttribute("data-sku-id") ||
                            /^(radio|option)$/.test(up.getAttribute("role") || ""))) {
                strong = up;
            }
            if (!weak && /^(li|button|label)$/.test(up.localName)) weak = up;
            if (!link && up.localName === "a") link = up;
        }
        var choice = strong || weak || link;
        if (!choice) return null;
        var known = choices.get(choice);
        if (known) return known;
        var name = choice.getAttribute("title") || choice.getAttribute("aria-label") ||
                   choice.getAttribute("data-name") || "";
        var picture = el.localName === "img" ? el : choice.querySelector("img[alt]");
        if (!name && picture) name = picture.getAttribute("alt") || "";
        if (!name) name = choice.textContent || "";
        name = name.replace(/\s+/g, " ").trim();
        known = {o: choices.size, n: name.length <= 40 ? name : ""};
        choices.set(choice, known);
        return known;
    }

    // box: the element whose box it shows in, or {width, height}; el's own by default.
    function add(kind, el, value, group, info, box, extra) {
        if (!value || found.length >= MaxFound || info.clone) return;
        if (group === "main" && info.video) group = "poster";
        box = box || el;
        var rect = box.getBoundingClientRect ? box.getBoundingClientRect() : box;
        var one = {k: kind, b: el.ownerDocument.baseURI, v: String(value),
                   w: Math.round(rect.width), h: Math.round(rect.height), g: group};
        if (info.link) one.l = info.link;
        if (info.bar || QrCode.test(namesOf(el) + " " + (el.getAttribute("alt") || "") + " " +
                                    String(value).slice(0, 300))) {
            one.q = true;
        }
        if (group === "colour") {
            var choice = choiceOf(el);
            if (choice) {
                one.o = choice.o;
                one.n = choice.n;
            }
        }
        for (var key in extra || {}) one[key] = extra[key];
        found.push(one);
    }
    function addPseudo(el, view, group, info) {
        ["::before", "::after"].forEach(function (pseudo) {
            var style = view.getComputedStyle(el, pseudo);
            if (!style || style.content === "none" || style.content === "normal") return;
            var images = [style.backgroundImage, style.content].filter(function (value) {
                return /url\(|image-set\(/i.test(value || "");
            });
            if (!images.length) return;
            // Its own box where its style sets one; the size of an image that it shows at its
            // own size is not known here.
            var width = /px$/.test(style.width) ? parseFloat(style.width) : 0;
            var height = /px$/.test(style.height) ? parseFloat(style.height) : 0;
            images.forEach(function (value) {
                add("c", el, value, group, info, {width: width, height: height});
            });
        });
    }
    function web(address) {
        return /^https?:/i.test(address || "") ? address : "";
    }
    // The item's video: the first outside other items' regions with a web source (a blob: is
    // the player's own stream, never a file).
    var itemVideo = null;
    function videoSource(video) {
        var source = web(video.getAttribute("src") ? video.src : "");
        var sources = video.querySelectorAll("source[src]");
        for (var i = 0; !source && i < sources.length; ++i) source = web(sources[i].src);
        return source;
    }

    elements.forEach(function (el) {
        var tag = el.localName;
        var info = infoOf(el);
        var group = groupOf(info);
        var view = el.ownerDocument.defaultView;
        if (tag === "h1" && !heading && !info.others && info.g !== "header") {
            heading = (el.textContent || "").replace(/\s+/g, " ").trim();
        }
        if (tag === "img") {
            var natural = el.complete && el.naturalWidth > 0
                              ? {nw: el.naturalWidth, nh: el.naturalHeight} : null;
            add("a", el, el.currentSrc, group, info, null, natural);
            add("a", el, el.getAttribute("src"), group, info);
            add("s", el, el.getAttribute("srcset"), group, info);
        } else if (tag === "source" && el.parentElement &&
                   el.parentElement.localName === "picture") {
            var shown = el.parentElement.querySelector("img") || el.parentElement;
            add("s", el, el.getAttribute("srcset"), group, info, shown);
        } else if (tag === "video") {
            var source = videoSource(el);
            if (!itemVideo && !info.others && source) {
                itemVideo = el;
                add("a", el, source, "video", info);
                add("a", el, el.getAttribute("poster") ? el.poster : "", "poster", info);
            } else {
                add("a", el, el.getAttribute("poster") ? el.poster : "", group, info);
            }
        }
        for (var j = 0; j < el.attributes.length; ++j) {
            var attribute = el.attributes[j];
            if (attribute.name.lastIndexOf("data-", 0) !== 0 ||
                !ImageAddress.test(attribute.value) || /[{}"<]/.test(attribute.value)) {
                continue;
            }
            var several = /srcset$/i.test(attribute.name) || /\s/.test(attribute.value.trim());
            add(several ? "s" : "a", el, attribute.value, group, info);
        }
        if (view) {
            var background = view.getComputedStyle(el).backgroundImage;
            if (background && background !== "none") add("c", el, background, group, info);
            addPseudo(el, view, group, info);
        }
        var style = el.getAttribute("style");
        if (style && /image-set\(/i.test(style)) add("c", el, style, group, info);
        (rawCss.get(el) || []).forEach(function (body) { add("c", el, body, group, info); });
        if ((tag === "iframe" || tag === "frame") && !innerDocument(el)) {
            add("f", el, el.src, group, info);
        }
    });
    return {found: found, heading: heading, full: found.length >= MaxFound};
}
