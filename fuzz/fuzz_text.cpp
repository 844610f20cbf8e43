// The Text operations against the plain character walk of fuzz/reference.h, on any bytes.
//
// Input: text \0 sub \0 replacement (the replacement takes the rest, zero bytes included).

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "fields.h"
#include "reference.h"
#include "text/gb18030.h"
#include "text/text.h"

namespace {

using namespace shibei;

void checkRightText(std::string_view text) {
    const int size = static_cast<int>(text.size());
    for (const int n : {INT_MIN, -1, 0, 1, 4, 6, size - 1, size, size + 1, INT_MAX}) {
        SHIBEI_FUZZ_CHECK(text::rightText(text, n) == fuzz::rightText(text, n));
    }
}

void checkScans(std::string_view text, std::string_view sub, std::string_view replacement) {
    SHIBEI_FUZZ_CHECK(text::findText(text, sub) == fuzz::findText(text, sub));
    SHIBEI_FUZZ_CHECK(text::replaceText(text, sub, replacement) ==
                      fuzz::replaceText(text, sub, replacement));
    SHIBEI_FUZZ_CHECK(text::replaceText(text, sub) == fuzz::replaceText(text, sub, {}));
    SHIBEI_FUZZ_CHECK(text::splitText(text, sub) == fuzz::splitText(text, sub));
    // The searches start from character starts only; a few spread over the text are enough,
    // every one of them would make the check quadratic.
    if (!sub.empty()) {
        std::size_t start = 0;
        for (int step = 0; step < 8 && start < text.size(); ++step) {
            SHIBEI_FUZZ_CHECK(text::findCharacterAligned(text, sub, start) ==
                              fuzz::findFrom(text, sub, start));
            for (std::size_t skip = 0; skip < text.size() / 8 + 1 && start < text.size(); ++skip) {
                start += fuzz::characterWidth(text[start]);
            }
        }
    }
}

// A Text that converts to the platform's UTF-8 converts back to the same bytes, and the other
// way round: file names go through this on every save and existence test. The one exception is
// glibc's, which the tables follow: six four-byte codes (95 32 90 31 and five more) decode to
// characters that encode to two-byte codes (FE51, ...), shorter bytes for the same UTF-8.
void checkRoundTrips(std::string_view bytes) {
    if (const auto utf8 = text::gb18030ToUtf8(bytes)) {
        const auto back = text::utf8ToGb18030(*utf8);
        SHIBEI_FUZZ_CHECK(back.has_value());
        SHIBEI_FUZZ_CHECK(*back == std::string(bytes) ||
                          (back->size() < bytes.size() && text::gb18030ToUtf8(*back) == utf8));
    }
    if (const auto gb = text::utf8ToGb18030(bytes)) {
        SHIBEI_FUZZ_CHECK(text::gb18030ToUtf8(*gb) == std::string(bytes));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = fuzz::fieldsOf(data, size, 3);
    const std::string_view text = fields[0];
    const std::string_view sub = fields[1];
    const std::string_view replacement = fields[2];

    checkRightText(text);
    checkScans(text, sub, replacement);
    // The separators and removals that the engine itself uses, on the same text.
    for (const std::string_view fixed : {"/", "\"", ")", "_.webp", ".jpg"}) {
        checkScans(text, fixed, replacement);
    }
    SHIBEI_FUZZ_CHECK(text::concatText({text, sub, replacement}) ==
                      std::string(text) + std::string(sub) + std::string(replacement));

    const std::string_view whole(reinterpret_cast<const char*>(data), size);
    SHIBEI_FUZZ_CHECK(text::bytesToText(text::Bytes(whole.begin(), whole.end())) ==
                      fuzz::bytesToText(whole));

    std::int32_t number = 0;
    std::memcpy(&number, data, std::min(size, sizeof number));
    SHIBEI_FUZZ_CHECK(text::numberToText(number) == std::to_string(number));

    checkRoundTrips(text);
    return 0;
}
