// itemMentionOf(el): the item that an element itself names, {id, address}, or null: a link's
// address by the item id rule, else an attribute or a handler that holds an item's id or
// address (a card without a link, opened by its data-* attributes or a click handler). address is
// "" where only the id is given. The gather reads other items' cards by it; the shop walk reads
// the shop's. Needs item_id.js.
var itemMentionOf = (function () {
    // Attributes that name an item by its id alone; a handler that opens one.
    var ItemAttribute = /^data-(item|nid|goods|product|offer|spu|sku|auction)?-?(id|nid)$|^data-(item|goods|product|offer)$/i;
    var Opens = /open|item|detail|goods|product|jump|goto|href|location|nav/i;
    function isLink(el) {
        return (el.localName === "a" || el.localName === "area") && typeof el.href === "string" &&
               !!el.getAttribute("href");
    }
    return function (el) {
        if (isLink(el)) {
            var linked = itemIdOf(el.href);
            if (linked) return {id: linked, address: el.href};
        }
        for (var i = 0; i < el.attributes.length; ++i) {
            var name = el.attributes[i].name, value = el.attributes[i].value;
            if (value.length > 2000 || name === "href" || name === "src" || name === "style" ||
                /srcset$/.test(name)) {
                continue;
            }
            var handler = /^on/.test(name);
            if (!handler && name.lastIndexOf("data-", 0) !== 0) continue;
            if (ItemAttribute.test(name) && /^\s*\d{6,20}\s*$/.test(value)) {
                return {id: value.trim(), address: ""};
            }
            if (/(https?:)?\/\/|[?&](id|item_?id|offer_?id)=/i.test(value)) {
                var address = /(?:https?:)?\/\/[^\s'"()<>]+|[?&][^\s'"()<>]+/i.exec(value);
                var named = "";
                try { named = address ? new URL(address[0], el.baseURI).href : ""; } catch (e) {}
                var id = named ? itemIdOf(named) : "";
                if (id) return {id: id, address: /^[?&]/.test(address[0]) ? "" : named};
                continue;
            }
            if (handler && Opens.test(value)) {
                var digits = /(?:^|\D)(\d{9,20})(?:\D|$)/.exec(value);
                if (digits) return {id: digits[1], address: ""};
            }
        }
        return null;
    };
})();
