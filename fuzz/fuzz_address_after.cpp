// addressAfter on any text and marker, against the plain walk: from the first marker up to the
// next one or the end, then up to the first double quote.
//
// Input: marker \0 text (the text takes the rest). The two markers of the page job are tried on
// every text as well, on the text as fetched and as the item page stage prepares it.

#include <cstdint>
#include <string>

#include "engine/page_job.h"
#include "fields.h"
#include "reference.h"

namespace {

using namespace shibei;

void check(const std::string& text, std::string_view marker) {
    const std::optional<text::Text> address = engine::addressAfter(text, marker);
    SHIBEI_FUZZ_CHECK(address == fuzz::addressAfter(text, marker));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = fuzz::fieldsOf(data, size, 2);
    const std::string text(fields[1]);
    const std::string prepared = fuzz::replaceText(text, ")", "\"");
    for (const std::string_view marker : {fields[0], std::string_view("g_config.dynamicScript(\""),
                                          std::string_view("descUrl\":\"")}) {
        check(text, marker);
        check(prepared, marker);
    }
    return 0;
}
