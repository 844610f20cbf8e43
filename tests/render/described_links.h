/*
 * Turns rendered links into one comparable string each, so a test can check a whole item's links,
 * their order, groups, flags and colour names with one vector equality.
 */
#pragma once

// Rendered links as one readable line each, for comparing a whole item at a glance:
// "ADDRESS Group[ furniture][ logo][ colours=a|b]", colour names in UTF-8.

#include <string>
#include <vector>

#include "engine/rendered_item.h"
#include "text/gb18030.h"

namespace shibei::render {

// OtherItems, and any value not listed, falls through to the final return and prints as
// OtherItems.
inline const char* groupName(engine::ImageGroup group) {
    switch (group) {
    case engine::ImageGroup::Main:
        return "Main";
    case engine::ImageGroup::Colour:
        return "Colour";
    case engine::ImageGroup::Description:
        return "Description";
    case engine::ImageGroup::Video:
        return "Video";
    case engine::ImageGroup::Poster:
        return "Poster";
    case engine::ImageGroup::Other:
        return "Other";
    case engine::ImageGroup::OtherItems:
        break;
    }
    return "OtherItems";
}

inline std::string describedLink(const engine::RenderedLink& link) {
    std::string line = link.address + " " + groupName(link.group);
    line += link.furniture ? " furniture" : "";
    line += link.logo ? " logo" : "";
    if (!link.colours.empty()) {
        line += " colours=";
        for (std::size_t i = 0; i < link.colours.size(); ++i) {
            // Colour names are stored as GB18030 and shown in UTF-8, joined by |, and a name that
            // fails to convert shows as ?. For example, Light green and Sea green give
            // colours=Light green|Sea green.
            line += (i > 0 ? "|" : "") + text::gb18030ToUtf8(link.colours[i]).value_or("?");
        }
    }
    return line;
}

inline std::vector<std::string> described(const std::vector<engine::RenderedLink>& links) {
    std::vector<std::string> lines;
    for (const engine::RenderedLink& link : links) {
        lines.push_back(describedLink(link));
    }
    return lines;
}

} // namespace shibei::render
