#pragma once

// The reference for findMatches: Boost searching the whole rest of the text each time, with the
// default flags, each search beginning where the previous match ended. Quadratic on a page of
// many "http" with no closing byte, which is why the engine does not use it; tests compare the
// engine against it and the harvest benchmark measures it.

#include <boost/regex.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace shibei::testing {

struct PlainMatches {
    std::vector<std::string> matches;
    bool gaveUp = false; // Boost threw before the end of the text
};

inline PlainMatches plainMatchLoop(const std::string& text, const boost::regex& pattern) {
    PlainMatches result;
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    try {
        boost::cmatch match;
        while (boost::regex_search(from, end, match, pattern)) {
            result.matches.emplace_back(match[0].first, match[0].second);
            from = match[0].second;
        }
    } catch (const std::runtime_error&) {
        result.gaveUp = true;
    }
    return result;
}

} // namespace shibei::testing
