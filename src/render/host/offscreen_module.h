#pragma once

// The offscreen harvest as a module that the command line loads only for --render: linked in,
// the web engine's libraries would be loaded (and cost their start-up time and memory) by every
// run. The module exports one C function, OffscreenModuleEntry, that returns this table.
//
// Both sides are built from this source tree with the same compiler and standard library, so
// the table may pass C++ values; the version tells a module left from another build.

#include "offscreen_harvest.h"
#include "render/long_image.h"

namespace shibei::render {

struct OffscreenModule {
    int version;
    void (*prepareOffscreenEnvironment)();
    std::string (*runOffscreen)(const OffscreenRequest& request, const OffscreenHooks& hooks);
    LongImage (*writeLongImage)(const std::vector<text::Text>& pictures, const text::Text& folder);
};

inline constexpr int OffscreenModuleVersion = 6;
inline constexpr const char* OffscreenModuleEntry = "shibei_offscreen_module";
// The module's file name, beside the program in the build tree; installed, under the library
// folder (SHIBEI_OFFSCREEN_MODULE_FROM_BIN says where, relative to the program's folder).
inline constexpr const char* OffscreenModuleFile = "shibei-offscreen.so";

using OffscreenModuleFunction = const OffscreenModule* (*)();

} // namespace shibei::render
