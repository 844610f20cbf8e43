/*
 * Reads an item's id out of an address by the shared rule table. partsOf cuts the address into
 * path and query, idOfQuery form-decodes every parameter and tries the rule's names in precedence
 * order against the value expression, and only when none matches are the path expressions
 * searched, the first one's group 1 giving the id. The expressions are compiled once, on first
 * use, and every later call shares them. itemIdRuleJson writes the same table out for the page
 * side.
 */
#include "engine/item_id.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <boost/regex.hpp>

namespace shibei::engine {

namespace {

// Lengths are compared first, then byte by byte through tolower, so "ItemID" and "itemId" count as
// the same name.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Returns -1 for anything that is not a hex digit; formDecoded tests both digits with it before it
// combines them.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// As the page side's URLSearchParams reads a name or value: "+" a space, %XX its byte.
std::string formDecoded(std::string_view part) {
    std::string out;
    for (std::size_t at = 0; at < part.size(); ++at) {
        if (part[at] == '+') {
            out += ' ';
        } else if (part[at] == '%' && at + 2 < part.size() && hexValue(part[at + 1]) >= 0 &&
                   hexValue(part[at + 2]) >= 0) {
            // The high digit comes first: "%41" gives 4*16+1 = 65. The loop's own ++at then steps
            // past the second digit, while a "%" without two hex digits after it is kept as it
            // stands.
            out += static_cast<char>(hexValue(part[at + 1]) * 16 + hexValue(part[at + 2]));
            at += 2;
        } else {
            out += part[at];
        }
    }
    return out;
}

struct AddressParts {
    std::string_view path;
    std::string_view query; // without its "?"
};

// Scheme, host, path, query and fragment as a browser splits them; an address typed without a
// scheme begins with its host.
AddressParts partsOf(std::string_view address) {
    // find gives npos when there is no "#", and min clamps that to the size, so substr then keeps
    // the whole address.
    const std::size_t fragment = std::min(address.find('#'), address.size());
    address = address.substr(0, fragment);
    std::size_t at = 0;
    const std::size_t scheme = address.find("://");
    const bool hasScheme =
        scheme != std::string_view::npos && scheme > 0 &&
        std::isalpha(static_cast<unsigned char>(address[0])) != 0 &&
        std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(scheme),
                    [](unsigned char c) {
                        return std::isalnum(c) != 0 || c == '+' || c == '.' || c == '-';
                    });
    if (hasScheme) {
        at = scheme + 3;
    } else if (address.substr(0, 2) == "//") {
        at = 2;
    }
    // The host is skipped up to the first "/" or "?", except when the address starts with a single
    // "/" and is already a path. For "host/item/123456?x=1" this gives at = 4, path "/item/123456"
    // and query "x=1".
    if (hasScheme || at == 2 || address.substr(0, 1) != "/") {
        at = std::min(address.find_first_of("/?", at), address.size());
    }
    const std::size_t question = std::min(address.find('?', at), address.size());
    AddressParts parts;
    parts.path = address.substr(at, question - at);
    if (question < address.size()) {
        parts.query = address.substr(question + 1);
    }
    return parts;
}

struct CompiledRule {
    boost::regex value;
    std::vector<boost::regex> paths;
};

const CompiledRule& compiledRule() {
    // Compiled with icase to match the "i" flag that the JSON gives the page side.
    static const CompiledRule compiled = [] {
        const auto flags = boost::regex::ECMAScript | boost::regex::icase;
        CompiledRule made;
        made.value = boost::regex(std::string(itemIdRule().value), flags);
        for (const std::string_view path : itemIdRule().paths) {
            made.paths.emplace_back(std::string(path), flags);
        }
        return made;
    }();
    return compiled;
}

std::optional<std::string> idOfQuery(std::string_view query) {
    const ItemIdRule& rule = itemIdRule();
    struct Parameter {
        std::string name;
        std::string value;
    };
    std::vector<Parameter> parameters;
    // When end is the query's size, at becomes size+1 and the loop ends. A pair without "=" gets
    // an empty value, because min(equals+1, size) is the size.
    for (std::size_t at = 0; at < query.size();) {
        const std::size_t end = std::min(query.find('&', at), query.size());
        const std::string_view pair = query.substr(at, end - at);
        const std::size_t equals = std::min(pair.find('='), pair.size());
        parameters.push_back({formDecoded(pair.substr(0, equals)),
                              formDecoded(pair.substr(std::min(equals + 1, pair.size())))});
        at = end + 1;
    }
    // Precedence follows the table, not the address. With "skuId=123456&id=7890", the name "id" is
    // tried first and returns "7890".
    for (const std::string_view name : rule.query) {
        for (const Parameter& parameter : parameters) {
            if (sameName(parameter.name, name) &&
                boost::regex_match(parameter.value, compiledRule().value)) {
                return parameter.value;
            }
        }
    }
    return std::nullopt;
}

// The rule's strings are ASCII without controls: quotes and backslashes are all there is to
// escape.
std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
        }
        json += c;
    }
    return json + '"';
}

std::string jsonArray(const std::vector<std::string_view>& strings) {
    std::string json = "[";
    for (std::size_t i = 0; i < strings.size(); ++i) {
        json += (i == 0 ? "" : ", ") + jsonString(strings[i]);
    }
    return json + ']';
}

} // namespace

const ItemIdRule& itemIdRule() {
    // The query names of item, offer, goods and product pages; skuId last, for the sites whose
    // item page is a sku's. Case does not count, so "itemid" is "itemId".
    static const ItemIdRule rule{
        {"id", "itemId", "item_id", "num_iid", "offerId", "offer_id", "goods_id", "goodsId",
         "productId", "product_id", "skuId"},
        "^[0-9]{4,}$",
        {
            R"(/items?/([0-9]{6,})(\.html?)?/?$)",    // /item/N.htm, /items/N
            R"(/offer/([0-9]{6,})\.html?$)",          // wholesale offers
            R"(/i/([0-9]{6,})\.html?$)",              // /i/N.htm
            R"(/i([0-9]{6,})\.html?$)",               // /iN.htm
            R"(/products?/([0-9]{6,})(\.html?)?/?$)", // /product/N.html
            R"(/detail/([0-9]{6,})(\.html?)?/?$)",    // /detail/N.html
            R"(/goods[/_-]([0-9]{6,})(\.html?)?/?$)", // /goods/N, /goods-N.html
            R"(/([0-9]{6,})\.html?$)",                // /N.html
        },
        {"spm",         "scm",     "pvid",       "utparam",     "abbucket",       "ns",
         "trackInfo",   "clickid", "ali_refid",  "ali_trackid", "sku_properties", "pisk",
         "tbpm",        "xxc",     "sourceType", "suid",        "shareurl",       "ut_sk",
         "share_crt_v", "sp_tk",   "bxsign",     "wh_weex",     "mi_id",          "union_lens"},
    };
    return rule;
}

std::string itemIdRuleJson() {
    const ItemIdRule& rule = itemIdRule();
    // The "i" flag stands for the icase that compiledRule gives the same strings.
    return "{\"query\": " + jsonArray(rule.query) + ", \"value\": " + jsonString(rule.value) +
           ", \"paths\": " + jsonArray(rule.paths) +
           ", \"flags\": \"i\", \"tracking\": " + jsonArray(rule.tracking) + "}";
}

text::Text itemIdOf(const text::Text& address) {
    // The query wins over the path. For "/item/12345678.htm?id=99", "99" has fewer than four
    // digits, so the path expression supplies "12345678".
    const AddressParts parts = partsOf(address);
    if (auto id = idOfQuery(parts.query)) {
        return std::move(*id);
    }
    const std::string path(parts.path);
    for (const boost::regex& expression : compiledRule().paths) {
        boost::smatch match;
        // regex_search lets an expression match anywhere in the path, and its "$" ties it to the
        // path's end; match[1] is the id's group.
        if (boost::regex_search(path, match, expression)) {
            return match[1].str();
        }
    }
    // No query value and no path expression matched: the address names no id.
    return {};
}

} // namespace shibei::engine
