// itemIdOf(href): the id of the item that an address names; "" when it names none. The rule is
// the program's one, handed to the page side as data (ItemIdRule): the first id parameter by
// precedence whose value is an id, else the first path form that matches; never a fragment nor a
// tracking parameter.
var itemIdOf = (function () {
    var value = new RegExp(ItemIdRule.value, ItemIdRule.flags);
    var paths = ItemIdRule.paths.map(function (path) { return new RegExp(path, ItemIdRule.flags); });
    var names = ItemIdRule.query.map(function (name) { return name.toLowerCase(); });
    return function (href) {
        var url;
        try { url = new URL(href, document.baseURI); } catch (e) { return ""; }
        var byName = {};
        url.searchParams.forEach(function (given, name) {
            var key = name.toLowerCase();
            if (!(key in byName) && value.test(given)) byName[key] = given;
        });
        for (var i = 0; i < names.length; ++i) {
            if (names[i] in byName) return byName[names[i]];
        }
        for (var j = 0; j < paths.length; ++j) {
            var match = paths[j].exec(url.pathname);
            if (match) return match[1];
        }
        return "";
    };
})();
