#pragma once

// How a fuzz target reads its input: fields separated by zero bytes, the last field taking the
// rest of the input (zero bytes included). Missing fields are empty. The seed corpora are written
// in this form, so a seed reads as what it is.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace shibei::fuzz {

inline std::vector<std::string_view> fieldsOf(const std::uint8_t* data, std::size_t size,
                                              std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const std::size_t zero = rest.find('\0');
        if (zero == std::string_view::npos) {
            break;
        }
        fields.push_back(rest.substr(0, zero));
        rest.remove_prefix(zero + 1);
    }
    fields.push_back(rest);
    fields.resize(count);
    return fields;
}

// Stops the run with the input that libFuzzer saves as a crash: a mismatch is a finding like any
// sanitizer report.
#define SHIBEI_FUZZ_CHECK(condition)                                                               \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "mismatch: %s (%s:%d)\n", #condition, __FILE__, __LINE__);        \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

} // namespace shibei::fuzz
