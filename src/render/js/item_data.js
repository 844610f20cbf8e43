// Reads the item's data from the page's scripts: JSON blocks, and object literals that scripts
// assign or pass and that are JSON. readItemData(doc) gives {id, title, gallery: [addresses],
// colours: [{n: name, v: address}], desc: the description's address}, each empty when no data
// names it. Keys as shops name them. The title and the gallery only from the item's own object
// (the one that holds its id) and what it holds: a page's data lists other things under such
// keys too.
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
