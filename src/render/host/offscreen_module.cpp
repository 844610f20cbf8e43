/*
 * Exports the module's one C entry point, which returns a static table of the offscreen functions
 * and their version.
 */
#include "offscreen_module.h"

// extern "C" with default visibility keeps the name unmangled and visible, so the loader can find
// it as OffscreenModuleEntry.
extern "C" __attribute__((visibility("default"))) const shibei::render::OffscreenModule*
shibei_offscreen_module() {
    // Static storage keeps the table alive for the whole process, so the returned pointer never
    // dangles.
    static constexpr shibei::render::OffscreenModule Table{
        shibei::render::OffscreenModuleVersion, &shibei::render::prepareOffscreenEnvironment,
        &shibei::render::runOffscreen, &shibei::render::writeLongImage};
    return &Table;
}
