#include "engine/item_id.h"

#include <gtest/gtest.h>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/regex.hpp>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace shibei::engine {
namespace {

struct IdRow {
    int line = 0;
    std::string address;
    std::string id; // empty: names none
};

// tests/data/item-ids.tsv, the table that the page side's test reads too.
std::vector<IdRow> idTable() {
    std::ifstream in(SHIBEI_TEST_DATA_DIR "/item-ids.tsv", std::ios::binary);
    std::vector<IdRow> rows;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#') {
            continue;
        }
        const std::size_t tab = text.find('\t');
        EXPECT_NE(tab, std::string::npos) << "line " << line << " has no tab: " << text;
        if (tab == std::string::npos) {
            continue;
        }
        const std::string id = text.substr(tab + 1);
        rows.push_back({line, text.substr(0, tab), id == "-" ? std::string() : id});
    }
    return rows;
}

TEST(ItemIdTest, NamesTheIdOfEachAddressOfTheTable) {
    const std::vector<IdRow> rows = idTable();
    ASSERT_FALSE(rows.empty());
    for (const IdRow& row : rows) {
        EXPECT_EQ(itemIdOf(row.address), row.id) << "line " << row.line << ": " << row.address;
    }
}

// The page side applies the paths with JavaScript's engine: each must read alike under
// ECMAScript's grammar as std::regex has it and under Boost's, on every address of the table.
TEST(ItemIdTest, PathExpressionsReadAlikeInEitherGrammar) {
    const std::vector<IdRow> rows = idTable();
    for (const std::string_view path : itemIdRule().paths) {
        const std::string source(path);
        const std::regex standard(source, std::regex::ECMAScript | std::regex::icase);
        const boost::regex perl(source, boost::regex::ECMAScript | boost::regex::icase);
        ASSERT_GE(standard.mark_count(), 1u) << source;
        for (const IdRow& row : rows) {
            const std::string address = row.address.substr(0, row.address.find_first_of("?#"));
            std::smatch inStandard;
            boost::smatch inPerl;
            const bool found = std::regex_search(address, inStandard, standard);
            ASSERT_EQ(boost::regex_search(address, inPerl, perl), found)
                << source << " " << address;
            if (found) {
                EXPECT_EQ(inPerl[1].str(), inStandard[1].str()) << source << " " << address;
            }
        }
    }
}

// The JSON that the page side reads: every string of the rule, escaped, in its place; no name is
// both an id and a tracking parameter.
TEST(ItemIdTest, RuleAsJson) {
    const std::string json = itemIdRuleJson();
    EXPECT_EQ(json.rfind("{\"query\": [\"id\", \"itemId\", ", 0), 0u) << json;
    EXPECT_NE(json.find(R"("value": "^[0-9]{4,}$")"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("paths": ["/items?/([0-9]{6,})(\\.html?)?/?$", )"), std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("flags": "i", "tracking": ["spm", "scm", )"), std::string::npos) << json;
    EXPECT_EQ(json.back(), '}');
    const ItemIdRule& rule = itemIdRule();
    for (const std::string_view name : rule.query) {
        for (const std::string_view tracking : rule.tracking) {
            EXPECT_FALSE(boost::iequals(name, tracking)) << name;
        }
    }
}

} // namespace
} // namespace shibei::engine
