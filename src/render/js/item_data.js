// The item reader: finds, in all the data that a page holds, the object that describes its item,
// and reads from it what the page may never draw: the title, the gallery in its order, the SKU
// choices that have a picture (colour choices, named as the data names them), the main video and
// its poster, and the description's address.
//
// The data: JSON script blocks, object literals that inline scripts assign or pass, and the
// answers of the page's own requests (data_answers.js). readItemData(document, answers, ownId)
// gives {id, title, price, gallery: [addresses], colours: [{n: name, v: address}], video, poster,
// desc}, each empty where no data names it. ownId: the item's id from its address, "" when it names
// none.
//
// This item's data: a data root (a script's object, an answer) that holds the item's id, as
// the value of an item id key or anywhere at all; without an id, the roots that hold an item
// object. Inside a root, an object that names another item (its own item id, other than this
// one's) is that item's and is passed over: recommendations travel in the same answers.
function readItemData(document, answers, ownId) {
    var IdKey = /^(item_?id|itemid|num_?iid|nid|auction_?id|offer_?id|product_?id|goods_?id|spu_?id|sku_?id)$/i;
    // Keys whose differing value marks an object as another item's. A SKU's own id is no item.
    var OtherItemKey = /^(item_?id|itemid|num_?iid|nid|auction_?id|offer_?id|goods_?id)$/i;
    var TitleKey = /^((item|goods|product|offer|sku)_?)?(title|name)$|^subject$/i;
    // The item's price as its own object gives it: a number or a range, with a currency sign
    // at most; a SKU's price is one choice's, not the item's.
    var PriceKey = /^((item|goods|product|offer|sale|current|promotion|reserve|show)_?)?price(_?text)?$/i;
    var PriceText = /^[¥￥$]?\s*\d{1,9}(\.\d{1,2})?(\s*[-~]\s*[¥￥$]?\s*\d{1,9}(\.\d{1,2})?)?$/;
    // The gallery's lists: images, pics, media..., bare or after the item's own words (mainPics,
    // offerImgList, headImages); never the description's (detail images are its pictures).
    var GalleryKey = /^((item|main|offer|goods|product|auction|head|top)_?)?(images|imgs|pics|pictures|photos|medias?|(img|image|pic|picture|photo|media)_?(list|urls?|infos?))$|^gallery$/i;
    var NameKey = /^(name|value_?name|prop_?value_?name|text|title|label|value|alias)$/i;
    var ImageKey = /^(image|img|pic|picture|photo|thumb(nail)?|(full_?path_?|original_?|big_?|large_?|main_?)?(img|image|pic|picture|photo)_?(url|uri|src|path)?|url|src|href)$/i;
    var PreferredImageKey = /full|original|big|large|origin/i;
    var WebOrRooted = /^((https?:)?\/\/|\/[^\/])/i;
    var DescKey = /^((pc_?|api_?|module_?|mobile_?|h5_?)?desc(ription)?_?(url|api|link|src|address)|(detail|desc)_?(url|link)|desc_?api|detail_?desc_?url)$/i;
    var ShopKey = /^(seller|shop|store|vendor|brand|company)_?(info|data)?$|^shop_?(logo|icon|banner)s?$/i;
    var SkuKey = /sku|colou?r|spec|variant|sale_?prop|^options$|^option_?list$/i;
    var VideoKey = /video/i;
    var PosterKey = /poster|cover|thumb|pic|image|img|snapshot|frame/i;
    var ImageAddress = /\.(jpe?g|png|gif|webp|bmp)(?:[_?#!]|$)/i;
    var VideoAddress = /^(https?:)?\/\/[^\s"'<>]+\.mp4(?:[?#]|$)/i;
    var MaxVisits = 200000;
    var MaxDepth = 24;
    var MaxScripts = 300;
    var MaxScriptChars = 2000000;
    var MaxLiterals = 40;

    function isObject(value) {
        return !!value && typeof value === "object";
    }
    function digitsOf(value) {
        var text = typeof value === "number" ? String(value) : value;
        return typeof text === "string" && /^\d{4,20}$/.test(text) ? text : "";
    }
    function isPicture(value) {
        return typeof value === "string" && value.length < 2048 && ImageAddress.test(value) &&
               !/^data:/i.test(value);
    }
    // A picture that a value stands for: an address, or an object's best picture key.
    function pictureOf(value) {
        if (isPicture(value)) return value;
        if (!isObject(value) || Array.isArray(value)) return "";
        var best = "";
        for (var key in value) {
            if (!ImageKey.test(key) || !isPicture(value[key])) continue;
            if (PreferredImageKey.test(key)) return value[key];
            if (!best) best = value[key];
        }
        return best;
    }
    function nameOf(value) {
        for (var key in value) {
            if (NameKey.test(key) && typeof value[key] === "string" && value[key].trim() &&
                !isPicture(value[key])) {
                return value[key].trim();
            }
        }
        return "";
    }
    function itemIdIn(value) {
        for (var key in value) {
            if (IdKey.test(key) && digitsOf(value[key])) return digitsOf(value[key]);
        }
        return "";
    }
    // An object that describes an item, by what cards and products hold beside a bare "id".
    function describesAnItem(value) {
        for (var key in value) {
            if ((TitleKey.test(key) && typeof value[key] === "string") || isPicture(value[key])) {
                return true;
            }
        }
        return false;
    }
    // A bare "id" is the item's only where it is the item's number, or where the object around
    // it describes an item.
    function namesOtherItem(value, id) {
        if (!id) return false;
        for (var key in value) {
            var digits = OtherItemKey.test(key) ? digitsOf(value[key]) : "";
            if (!digits && key === "id" && /^\d{6,20}$/.test(digitsOf(value[key]))) {
                digits = describesAnItem(value) ? digitsOf(value[key]) : "";
            }
            if (digits && digits !== id) return true;
        }
        return false;
    }

    // The data roots, in the page's order: its script blocks, then the answers as they came.
    var roots = [];
    // A JavaScript object or array literal at text[start], read as JSON.parse reads JSON and with
    // what scripts write beyond it: names without quotes, strings in single quotes, comments,
    // trailing commas. A member whose value is no literal (a call, a variable, a function) is
    // passed over. Nothing is run. Gives {value, end: past it}, or null.
    function readLiteral(text, start) {
        var at = start, steps = 0;
        function fail() { throw readLiteral; }
        function space() {
            for (;;) {
                var c = text[at];
                if (c === " " || c === "\t" || c === "\n" || c === "\r") {
                    ++at;
                } else if (c === "/" && text[at + 1] === "/") {
                    at = text.indexOf("\n", at);
                    if (at < 0) at = text.length;
                } else if (c === "/" && text[at + 1] === "*") {
                    at = text.indexOf("*/", at + 2);
                    if (at < 0) fail();
                    at += 2;
                } else {
                    return;
                }
            }
        }
        function string() {
            var quote = text[at++], out = "";
            for (;;) {
                if (at >= text.length) fail();
                var c = text[at++];
                if (c === quote) return out;
                if (c === "\n") fail();
                if (c !== "\\") {
                    out += c;
                    continue;
                }
                var e = text[at++];
                var Escapes = {n: "\n", t: "\t", r: "\r", b: "\b", f: "\f", v: "\v", "0": "\0"};
                if (e === "u" || e === "x") {
                    var hex = e === "u" ? text.substr(at, 4) : text.substr(at, 2);
                    if (!/^[0-9a-fA-F]+$/.test(hex)) fail();
                    out += String.fromCharCode(parseInt(hex, 16));
                    at += hex.length;
                } else if (e === "\r" || e === "\n") {
                    if (e === "\r" && text[at] === "\n") ++at;
                } else {
                    out += Object.prototype.hasOwnProperty.call(Escapes, e) ? Escapes[e] : e;
                }
            }
        }
        // Past an expression that is no literal, to the , } or ] that ends it.
        function skip() {
            var depth = 0;
            for (; at < text.length; ++at) {
                var c = text[at];
                if (c === '"' || c === "'" || c === "`") {
                    for (++at; at < text.length && text[at] !== c; ++at) {
                        if (text[at] === "\\") ++at;
                    }
                } else if (c === "{" || c === "[" || c === "(") {
                    ++depth;
                } else if (c === "}" || c === "]" || c === ")") {
                    if (depth === 0) return;
                    --depth;
                } else if (c === "," && depth === 0) {
                    return;
                }
            }
            fail();
        }
        var Skipped = {};
        function value(depth) {
            if (++steps > MaxVisits || depth > MaxDepth) fail();
            space();
            var c = text[at];
            if (c === "{" || c === "[") {
                var list = c === "[", made = list ? [] : {}, end = list ? "]" : "}";
                for (++at;;) {
                    space();
                    if (text[at] === end) {
                        ++at;
                        return made;
                    }
                    var key = null;
                    if (!list) {
                        if (text[at] === '"' || text[at] === "'") {
                            key = string();
                        } else {
                            var name = /^[A-Za-z_$][\w$]*|^\d+/.exec(text.substr(at, 256));
                            if (!name) fail();
                            key = name[0];
                            at += key.length;
                        }
                        space();
                        if (text[at++] !== ":") fail();
                    }
                    var member = value(depth + 1);
                    if (member !== Skipped) {
                        if (list) made.push(member);
                        else if (key !== "__proto__") made[key] = member;
                    }
                    space();
                    if (text[at] === ",") ++at;
                    else if (text[at] !== end) fail();
                }
            }
            if (c === '"' || c === "'") {
                var read = string();
                space();
                if (/^[,}\]);]?$/.test(text[at] || "")) return read;
                skip();
                return Skipped;
            }
            var word = /^(-?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|true|false|null|undefined)(?![\w$])/
                           .exec(text.substr(at, 64));
            if (word) {
                at += word[0].length;
                space();
                if (/^[,}\]);]?$/.test(text[at] || "")) {
                    return word[1] === "true" ? true : word[1] === "false" ? false :
                           word[1] === "null" || word[1] === "undefined" ? null : Number(word[1]);
                }
            }
            skip();
            return Skipped;
        }
        try {
            var got = value(0);
            return got === Skipped ? null : {value: got, end: at};
        } catch (e) {
            if (e !== readLiteral) throw e;
            return null;
        }
    }
    var scripts = document.querySelectorAll("script");
    for (var i = 0; i < scripts.length && i < MaxScripts; ++i) {
        var type = (scripts[i].type || "").toLowerCase();
        var text = scripts[i].text || "";
        if (text.length > MaxScriptChars) continue;
        if (/json/.test(type)) {
            try { roots.push(JSON.parse(text)); } catch (e) {}
            continue;
        }
        if (type && !/javascript|ecmascript|module/.test(type)) continue;
        // Object literals: assigned, passed, or a JSON.parse of a string.
        var literal = /[=(:,]\s*([\[{])|JSON\.parse\(\s*(['"])/g;
        for (var tries = 0, m = literal.exec(text); m && tries < MaxLiterals; m = literal.exec(text)) {
            ++tries;
            if (m[2]) {
                var quoted = readLiteral(text, m.index + m[0].length - 1);
                try {
                    if (quoted && typeof quoted.value === "string") {
                        roots.push(JSON.parse(quoted.value));
                        literal.lastIndex = quoted.end;
                    }
                } catch (e) {}
                continue;
            }
            var found = readLiteral(text, m.index + m[0].length - 1);
            if (found && found.end - m.index > 20) {
                roots.push(found.value);
                literal.lastIndex = found.end;
            }
        }
    }
    (answers || []).forEach(function (answer) { roots.push(answer); });

    // Which roots are this item's: those that hold its id; where the address names none, the
    // id is the one that the item objects of the data agree on.
    var visits = 0;
    function holds(value, id, depth) {
        if (++visits > MaxVisits || depth > MaxDepth) return false;
        if (typeof value === "string" || typeof value === "number") return String(value) === id;
        if (!isObject(value)) return false;
        for (var key in value) {
            if (holds(value[key], id, depth + 1)) return true;
        }
        return false;
    }
    function idsIn(value, depth, ids) {
        if (++visits > MaxVisits || depth > MaxDepth || !isObject(value)) return;
        if (!Array.isArray(value)) {
            var id = itemIdIn(value);
            if (id && ids.indexOf(id) < 0) ids.push(id);
        }
        for (var key in value) idsIn(value[key], depth + 1, ids);
    }
    var id = ownId || "";
    if (!id) {
        // The first item id that the data names at its shallowest: the item's own object comes
        // before the lists of others in every shape seen.
        for (var r = 0; r < roots.length && !id; ++r) {
            var ids = [];
            idsIn(roots[r], 0, ids);
            id = ids.length ? ids[0] : "";
        }
    }
    var mine = roots.filter(function (root) { return id ? holds(root, id, 0) : true; });

    var data = {id: id, title: "", price: "", gallery: [], colours: [], video: "", poster: "",
                desc: "", shop: []};
    // Where the SKUs name their colours in one list and the pictures by SKU id in another.
    var skuPictures = {};
    var skuEntries = [];
    // Breadth first, so that the item's own keys, near the top of its object, come before what
    // the same names mean deeper down. Each entry: [value, key, inSku, videos: the objects around
    // it that describe a video, outermost first, holder].
    function read(root) {
        var queue = [[root, "", false, [], null]];
        var titleAt = Infinity;
        for (var head = 0; head < queue.length && visits < MaxVisits; ++head, ++visits) {
            var entry = queue[head];
            var value = entry[0], key = entry[1], inSku = entry[2], videos = entry[3];
            if (!isObject(value)) continue;
            if (Array.isArray(value)) {
                readList(value, key, inSku);
                for (var i = 0; i < value.length && i < 1000; ++i) {
                    queue.push([value[i], key, inSku, videos, value]);
                }
                continue;
            }
            if (namesOtherItem(value, id)) continue;
            if (VideoKey.test(key) || VideoKey.test(String(value.type || value.kind || value.mediaType || ""))) {
                videos = videos.concat([value]);
            }
            var inVideo = videos.length > 0;
            noteSkuPictures(value);
            var ownHolder = !!id && (itemIdIn(value) === id || digitsOf(value.id) === id);
            if (value["@type"] === "Product") ownHolder = true;
            for (var name in value) {
                var field = value[name];
                if (!data.price && (ownHolder || !id) && !inSku && !inVideo && PriceKey.test(name) &&
                    (typeof field === "string" || typeof field === "number") &&
                    PriceText.test(String(field).trim())) {
                    data.price = String(field).trim();
                }
                if (typeof field === "string") {
                    var trimmed = field.trim();
                    // The title: that of the object that holds the id wins over any other.
                    if (trimmed && TitleKey.test(name) && !inSku && !inVideo && !isPicture(trimmed) &&
                        (ownHolder ? titleAt > 0 : !data.title)) {
                        if (ownHolder || !id) {
                            data.title = trimmed;
                            titleAt = ownHolder ? 0 : 1;
                        }
                    }
                    if (!data.desc && DescKey.test(name) && WebOrRooted.test(trimmed)) {
                        data.desc = trimmed;
                    }
                    if (!data.video && VideoAddress.test(trimmed) && (inVideo || VideoKey.test(name))) {
                        data.video = trimmed;
                        for (var v = videos.length - 1; v >= 0 && !data.poster; --v) {
                            data.poster = posterBeside(videos[v]);
                        }
                        data.poster = data.poster || posterBeside(value);
                    }
                } else if (isObject(field)) {
                    if (ShopKey.test(name) && !Array.isArray(field)) noteShop(field);
                    if (name === "image" && value["@type"] === "Product" && !data.gallery.length) {
                        readList([].concat(field), "images", false);
                    }
                    queue.push([field, name, inSku || SkuKey.test(name), videos, value]);
                }
            }
        }
    }
    // The shop's own pictures (its logo, its banner) as the data names them: none of the item's.
    function noteShop(shop) {
        for (var key in shop) {
            if (isPicture(shop[key]) && data.shop.length < 50) data.shop.push(shop[key]);
        }
    }
    function noteSkuPictures(value) {
        var keys = Object.keys(value);
        if (keys.length === 0 || keys.length > 2000) return;
        for (var i = 0; i < keys.length; ++i) {
            if (!/^\d{4,20}$/.test(keys[i]) || !isPicture(value[keys[i]])) return;
        }
        keys.forEach(function (key) { skuPictures[key] = value[key]; });
    }
    function posterBeside(video) {
        for (var key in video) {
            if (PosterKey.test(key) && isPicture(video[key])) return video[key];
        }
        return "";
    }
    function readList(list, key, inSku) {
        if (skuEntries.length === 0 && list.length > 0 && list.length <= 2000 &&
            list.every(function (one) { return isObject(one) && skuIdOf(one); })) {
            skuEntries = list;
        }
        if (!data.gallery.length && GalleryKey.test(key)) {
            var pictures = [];
            for (var i = 0; i < list.length && i < 200; ++i) {
                var picture = pictureOf(list[i]);
                if (picture && pictures.indexOf(picture) < 0) pictures.push(picture);
            }
            // A gallery of objects that name other items is a list of them, not pictures.
            if (pictures.length && !list.some(function (one) {
                    return isObject(one) && namesOtherItem(one, id);
                })) {
                data.gallery = pictures;
            }
        }
        if (inSku && !data.colours.length) {
            var choices = [], pictured = 0;
            for (var j = 0; j < list.length && j < 500; ++j) {
                var choice = list[j];
                if (!isObject(choice) || Array.isArray(choice)) continue;
                var image = pictureOf(choice);
                var named = nameOf(choice);
                if (!named && !image) continue;
                if (image) ++pictured;
                choices.push({n: named, v: image});
            }
            // Choices with pictures: a colour choice whether or not the page ever draws it.
            if (pictured > 0 && choices.some(function (c) { return c.n; })) data.colours = choices;
        }
    }
    function skuIdOf(entry) {
        for (var key in entry) {
            if (/^sku_?id$/i.test(key) && digitsOf(entry[key])) return digitsOf(entry[key]);
        }
        return "";
    }
    // Each SKU's colour: its property named for colour, else its first property that is text.
    function joinSkus() {
        var choices = [], seen = {};
        skuEntries.forEach(function (entry) {
            var picture = skuPictures[skuIdOf(entry)];
            if (!picture) return;
            var name = "", first = "";
            for (var key in entry) {
                var field = entry[key];
                if (typeof field !== "string" || !field.trim() || isPicture(field) || IdKey.test(key)) continue;
                if (!first) first = field.trim();
                if (!name && /颜色|色|colou?r/i.test(key)) name = field.trim();
            }
            name = name || first;
            if (seen[picture + "\n" + name]) return;
            seen[picture + "\n" + name] = true;
            choices.push({n: name, v: picture});
        });
        if (choices.length) data.colours = choices;
    }
    mine.forEach(read);
    if (!data.colours.length && skuEntries.length) joinSkus();
    return data;
}
