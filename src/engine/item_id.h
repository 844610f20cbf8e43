#pragma once

// The one rule by which an address names an item, kept as data: the engine reads it here, and
// the page side (the gather script, the shop walk) receives the same data as JSON and applies it
// in JavaScript, so that the folder a job writes, the other items a page links to and the shop
// walk's items all agree.
//
// The rule, in order:
//   1. query: the first parameter (in the table's order, names compared case-insensitively) whose
//      value, percent-decoded, matches `value` (all digits, at least 4);
//   2. paths: the first expression (in order) that matches the address's path, the part after
//      the host up to "?" or "#", case-insensitively; its group 1 is the id.
// Nothing else names an id: not the fragment, not the host, not a tracking parameter (`tracking`
// lists those whose numbers look like ids, for the page side's comparing of addresses).
//
// The expressions use only what JavaScript, std::regex (ECMAScript) and Boost.Regex read alike:
// plain groups, character classes, counted repeats, anchors.

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace shibei::engine {

struct ItemIdRule {
    std::vector<std::string_view> query;    // parameter names, by precedence
    std::string_view value;                 // what a parameter's whole value must match
    std::vector<std::string_view> paths;    // group 1: the id
    std::vector<std::string_view> tracking; // parameters whose numbers are never the id
};

const ItemIdRule& itemIdRule();

// {"query": [...], "value": "...", "paths": [...], "flags": "i", "tracking": [...]}: the rule for
// the page side (`new RegExp(path, flags)`).
std::string itemIdRuleJson();

// The item's id from its address alone (GB18030 or ASCII); empty when it names none.
text::Text itemIdOf(const text::Text& address);

} // namespace shibei::engine
