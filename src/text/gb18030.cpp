#include "text/gb18030.h"

#include <cerrno>
#include <iconv.h>

namespace shibei::text {

namespace {

std::optional<std::string> convert(const char* to, const char* from, std::string_view input) {
    // A descriptor per call keeps the conversion free of shared state across worker threads.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string output;
    // Each GB18030 or UTF-8 character grows by at most a factor of 2 between the two encodings.
    output.resize(input.size() * 2 + 8);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    const bool ok = rc != static_cast<std::size_t>(-1) && inLeft == 0 &&
                    iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) {
        return std::nullopt;
    }
    output.resize(output.size() - outLeft);
    return output;
}

} // namespace

std::optional<std::string> gb18030ToUtf8(std::string_view text) {
    return convert("UTF-8", "GB18030", text);
}

std::optional<Text> utf8ToGb18030(std::string_view utf8) {
    return convert("GB18030", "UTF-8", utf8);
}

} // namespace shibei::text
