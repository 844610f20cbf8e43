#include "gather_script.h"

namespace shibei::render {

namespace {

// tellFrames(win, message): posts message to every frame below win that its scripts cannot
// enter; gives how many.
QString tellFramesCore() {
    return QStringLiteral(R"js(
function tellFrames(win, message) {
    var told = 0;
    for (var i = 0; i < win.frames.length; ++i) {
        var frame = win.frames[i];
        var enterable = false;
        try { enterable = !!frame.document; } catch (e) {}
        if (!enterable) {
            frame.postMessage(message, "*");
            ++told;
        }
        told += tellFrames(frame, message);
    }
    return told;
}
)js");
}

// Reads one document: gatherFound(doc, ownId) gives {found: its findings in page order, heading:
// its first h1 of the item}, entering the open shadow roots and the frames of doc that it may
// enter. ownId: this item's id where known, so that links to it do not count as other items'.
QString gatherCore() {
    return QStringLiteral(R"js(
function itemIdOf(href) {
    var query = /[?&](?:id|item_?id|num_?iid)=(\d+)(?:[&#]|$)/i.exec(href);
    if (query) return query[1];
    var path = /^[a-z][a-z0-9+.-]*:\/\/[^\/?#]*([^?#]*)/i.exec(href);
    if (!path) return "";
    var item = /\/(?:(?:items?|detail|goods|products?)[\/_-]|i)(\d{6,})(?:\.html?)?$|\/(\d{6,})\.html?$/i
        .exec(path[1]);
    return item ? item[1] || item[2] : "";
}
function gatherFound(document, ownId) {
    // Nearest wins, in this order on one element; a shop header inside the item's own regions
    // is theirs.
    var Groups = [["colour", /sku|colou?r|swatch|J_Prop/i],
                  ["main", /gallery|thumb|booth|main-?(pic|img|image)|pic-?box/i],
                  ["description", /desc|(^|[\s_-])details?(\s|$)/i],
                  ["header", /shop-?(header|head|sign|banner|logo|nav)|(^|[\s_-])(header|logo)(\s|$)/i]];
    var Others = /recommend|guess|you-?may|also-?(view|like|buy|bought)|similar|related|other-?items?|look-?around|shop-?(items|goods|list|rec)|hot-?(sale|sell)/i;
    var ImageAddress = /\.(jpe?g|png|gif|webp)(?:[_?#]|$)/i;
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
    function namesOf(el) {
        var names = (el.id || "") + " " + (typeof el.className === "string" ? el.className : "");
        return el.localName.indexOf("-") > 0 ? names + " " + el.localName : names;
    }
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
    elements.forEach(function (el) {
        if ((el.localName === "a" || el.localName === "area") && typeof el.href === "string" &&
            el.getAttribute("href")) {
            anchors.push(el);
        }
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
        var id = itemIdOf(a.href);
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
    var Top = {g: null, own: false, others: false, link: ""};
    function infoOf(el) {
        if (!el) return Top;
        var known = infos.get(el);
        if (known) return known;
        var up = infoOf(parentOf(el));
        var names = namesOf(el);
        var mine = groupNamed(names);
        var info = {
            g: mine !== null && !(mine === "header" && up.own) ? mine : up.g,
            own: up.own || (mine !== null && mine !== "header"),
            others: up.others || listRegions.has(el) || (Others.test(names) && !holdsOwn.has(el)),
            link: up.link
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
        if (!value || found.length >= MaxFound) return;
        box = box || el;
        var rect = box.getBoundingClientRect ? box.getBoundingClientRect() : box;
        var one = {k: kind, b: el.ownerDocument.baseURI, v: String(value),
                   w: Math.round(rect.width), h: Math.round(rect.height), g: group};
        if (info.link) one.l = info.link;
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
)js");
}

// Reads the item's data from the page's scripts: JSON blocks, and object literals that scripts
// assign or pass and that are JSON. readItemData(doc) gives {id, title, gallery: [addresses],
// colours: [{n: name, v: address}], desc: the description's address}, each empty when no data
// names it. Keys as shops name them. The title and the gallery only from the item's own object
// (the one that holds its id) and what it holds: a page's data lists other things under such
// keys too.
QString itemDataCore() {
    return QStringLiteral(R"js(
function readItemData(document) {
    var IdKey = /^(item_?id|num_?iid|auction_?id)$/i;
    var TitleKey = /^(item_?)?title$/i;
    var GalleryKey = /^(images|pics|main_?(pics|images)|auction_?images|item_?(pics|images)|gallery|(pic|image)_?(list|urls?))$/i;
    var NameKey = /^(name|value_?name|text|title|label)$/i;
    var ImageKey = /^(image|img|pic|(img|image|pic)_?url|url|src)$/i;
    var DescKey = /^(desc(ription)?_?url|api_?desc_?url|desc_?api)$/i;
    var SkuKey = /sku|colou?r|spec|variant|sale_?prop/i;
    var ImageAddress = /\.(jpe?g|png|gif|webp)(?:[_?#]|$)/i;
    var data = {id: "", title: "", gallery: [], colours: [], desc: ""};
    var budget = 100000;
    function pictureOf(value) {
        if (typeof value === "string") return ImageAddress.test(value) ? value : "";
        if (!value || typeof value !== "object") return "";
        for (var key in value) {
            if (ImageKey.test(key) && typeof value[key] === "string" &&
                ImageAddress.test(value[key])) {
                return value[key];
            }
        }
        return "";
    }
    function nameOf(value) {
        for (var key in value) {
            if (NameKey.test(key) && typeof value[key] === "string") return value[key].trim();
        }
        return "";
    }
    function visitArray(list, key, depth, inSku, inItem) {
        if (inItem && GalleryKey.test(key) && !data.gallery.length) {
            data.gallery = list.slice(0, 200).map(pictureOf).filter(Boolean);
        }
        if (inSku && !data.colours.length) {
            var choices = [];
            var pictured = false;
            list.slice(0, 200).forEach(function (choice) {
                if (!choice || typeof choice !== "object" || Array.isArray(choice)) return;
                var picture = pictureOf(choice);
                pictured = pictured || !!picture;
                choices.push({n: nameOf(choice), v: picture});
            });
            if (pictured) data.colours = choices;
        }
        for (var i = 0; i < list.length && i < 1000; ++i) {
            visit(list[i], key, depth + 1, inSku, inItem);
        }
    }
    function visit(value, key, depth, inSku, inItem) {
        if (--budget < 0 || depth > 12 || !value || typeof value !== "object") return;
        if (Array.isArray(value)) return visitArray(value, key, depth, inSku, inItem);
        var keys = Object.keys(value);
        var here = inItem;
        keys.forEach(function (name) {
            var id = String(value[name]);
            if (IdKey.test(name) && /^\d{4,}$/.test(id) && !data.id) {
                data.id = id;
                here = true;
            }
        });
        if (value["@type"] === "Product" && typeof value.name === "string") {
            value = Object.assign({title: value.name, images: [].concat(value.image || [])}, value);
            keys = Object.keys(value);
            here = true;
        }
        keys.forEach(function (name) {
            var field = value[name];
            if (typeof field !== "string" || !field.trim()) return;
            if (here && TitleKey.test(name) && !inSku && !data.title) data.title = field.trim();
            if (DescKey.test(name) && !data.desc) data.desc = field;
        });
        keys.forEach(function (name) {
            visit(value[name], name, depth + 1, inSku || SkuKey.test(name), here);
        });
    }
    // Where a balanced {...} that starts at start ends, strings skipped; -1 when it does not.
    function objectEnd(text, start) {
        var depth = 0;
        for (var i = start; i < text.length; ++i) {
            var c = text[i];
            if (c === '"' || c === "'") {
                for (++i; i < text.length && text[i] !== c; ++i) {
                    if (text[i] === "\\") ++i;
                }
            } else if (c === "{") {
                ++depth;
            } else if (c === "}" && --depth === 0) {
                return i;
            }
        }
        return -1;
    }
    var scripts = document.querySelectorAll("script");
    for (var i = 0; i < scripts.length && i < 300; ++i) {
        var type = (scripts[i].type || "").toLowerCase();
        var text = scripts[i].text || "";
        if (text.length > 2000000) continue;
        if (/json/.test(type)) {
            try { visit(JSON.parse(text), "", 0, false, false); } catch (e) {}
            continue;
        }
        if (type && !/javascript|ecmascript|module/.test(type)) continue;
        var literal = /[=(]\s*\{/g;
        for (var tries = 0, m = literal.exec(text); m && tries < 20; m = literal.exec(text)) {
            var start = m.index + m[0].length - 1;
            var end = objectEnd(text, start);
            if (end < 0) break;
            if (end - start < 20) continue;
            ++tries;
            try {
                visit(JSON.parse(text.slice(start, end + 1)), "", 0, false, false);
                literal.lastIndex = end + 1;
            } catch (e) {}
        }
    }
    return data;
}
)js");
}

} // namespace

QString gatherScript() {
    return QStringLiteral("(function () {\n") + gatherCore() + itemDataCore() + QStringLiteral(R"js(
    var data = readItemData(document);
    var page = gatherFound(document, itemIdOf(location.href) || data.id);
    var og = document.querySelector("meta[property='og:title']");
    data.og = og ? og.getAttribute("content") || "" : "";
    data.h1 = page.heading;
    data.doc = document.title;
    return JSON.stringify({address: location.href,
                           password: !!document.querySelector("input[type=password]"),
                           found: page.found,
                           full: page.full,
                           frames: window.__shibeiFrames || [],
                           item: data});
})()
)js");
}

QString frameAgentScript() {
    return QStringLiteral("(function () {\n") + gatherCore() + QStringLiteral(R"js(
    if (window === window.top) {
        window.__shibeiFrames = [];
        window.addEventListener("message", function (event) {
            if (!event.data) return;
            if (event.data.shibeiFound && window.__shibeiFrames.length < 1000) {
                window.__shibeiFrames.push({href: event.data.href, found: event.data.shibeiFound});
            }
            if (event.data.shibeiScrolled === false) {
                window.__shibeiBehind = (window.__shibeiBehind || 0) + 1;
            }
        });
        return;
    }
    // A frame that the top frame can enter is read from there, at its place.
    try { if (window.top.document) return; } catch (e) {}
    window.addEventListener("message", function (event) {
        if (event.source !== window.top || !event.data) return;
        if (event.data.shibeiGather) {
            window.top.postMessage({shibeiFound: gatherFound(document, "").found,
                                   href: location.href}, "*");
        } else if (event.data.shibeiScroll) {
            // A frame with a scroll of its own: a screen further, and whether it is done.
            var root = document.scrollingElement || document.documentElement;
            var before = window.scrollY;
            window.scrollBy(0, window.innerHeight);
            var done = window.scrollY === before ||
                       window.scrollY + window.innerHeight >= root.scrollHeight - 1;
            window.top.postMessage({shibeiScrolled: done}, "*");
        } else if (event.data.shibeiHome) {
            window.scrollTo(0, 0);
        }
    });
})()
)js");
}

QString askFramesScript() {
    return QStringLiteral("(function () {\n") + tellFramesCore() + QStringLiteral(R"js(
    window.__shibeiFrames = [];
    return tellFrames(window, {shibeiGather: 1});
})()
)js");
}

QString scrollStepScript() {
    return QStringLiteral("(function () {\n") + tellFramesCore() + QStringLiteral(R"js(
    var atBottom = true;
    function step(win) {
        var root = win.document.scrollingElement || win.document.documentElement;
        if (!root) return;
        win.scrollBy(0, win.innerHeight);
        if (win.scrollY + win.innerHeight < root.scrollHeight - 1) atBottom = false;
        for (var i = 0; i < win.frames.length; ++i) {
            try { if (win.frames[i].document) step(win.frames[i]); } catch (e) {}
        }
    }
    step(window);
    // The frames of other origins scroll themselves when told and answer by the next step; the
    // first step waits for their first answers.
    var behind = window.__shibeiBehind || 0;
    var first = !window.__shibeiStepped;
    window.__shibeiStepped = true;
    window.__shibeiBehind = 0;
    var told = tellFrames(window, {shibeiScroll: 1});
    return atBottom && behind === 0 && !(first && told > 0);
})()
)js");
}

QString scrollBackScript(int top) {
    return QStringLiteral("(function () {\n") + tellFramesCore() +
           QStringLiteral(R"js(
    window.__shibeiStepped = false;
    window.__shibeiBehind = 0;
    tellFrames(window, {shibeiHome: 1});
    function home(win) {
        for (var i = 0; i < win.frames.length; ++i) {
            try {
                if (!win.frames[i].document) continue;
                win.frames[i].scrollTo(0, 0);
                home(win.frames[i]);
            } catch (e) {}
        }
    }
    home(window);
    window.scrollTo(0, %1);
    return true;
})()
)js")
               .arg(top);
}

QString scrollHomeScript() {
    return scrollBackScript(0);
}

} // namespace shibei::render
