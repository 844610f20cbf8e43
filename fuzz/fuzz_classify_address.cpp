// classifyAddress on any address: a single image exactly when the address ends in one of the
// four image endings, compared byte for byte; a page for everything else.
//
// Input: the address itself.

#include <cstdint>
#include <string>

#include "engine/dispatch.h"
#include "fields.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace shibei;
    const std::string address(reinterpret_cast<const char*>(data), size);
    bool image = false;
    for (const std::string_view ending : {"_.webp", ".jpg", ".gif", ".png"}) {
        image = image || fuzz::endsWith(address, ending);
    }
    const engine::JobKind expected = image ? engine::JobKind::SingleImage : engine::JobKind::Page;
    SHIBEI_FUZZ_CHECK(engine::classifyAddress(address) == expected);
    return 0;
}
