#include "engine/temporary_names.h"

#include <charconv>
#include <limits>

namespace shibei::engine {

namespace {

constexpr std::string_view Prefix = ".shibei-";
constexpr std::string_view Suffix = ".part";

// Takes one run of 1 to 10 decimal digits (any 32-bit number) and the character after it, when
// that character is `end`. nullopt when the name does not go on so.
std::optional<unsigned long long> takeNumber(std::string_view& rest, char end) {
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits > 10 || digits == rest.size() || rest[digits] != end) {
        return std::nullopt;
    }
    unsigned long long number = 0;
    std::from_chars(rest.data(), rest.data() + digits, number);
    rest.remove_prefix(digits + 1);
    return number;
}

} // namespace

std::string temporaryName(platform::ProcessId pid, unsigned sequence, unsigned random) {
    return std::string(Prefix) + std::to_string(pid) + "-" + std::to_string(sequence) + "-" +
           std::to_string(random) + std::string(Suffix);
}

std::optional<platform::ProcessId> temporaryOwner(std::string_view name) {
    if (!name.starts_with(Prefix) || !name.ends_with(Suffix)) {
        return std::nullopt;
    }
    name.remove_prefix(Prefix.size());
    const auto pid = takeNumber(name, '-');
    const auto sequence = pid ? takeNumber(name, '-') : std::nullopt;
    const auto random = sequence ? takeNumber(name, '.') : std::nullopt;
    if (!random || name != Suffix.substr(1) || *pid == 0 ||
        *pid > static_cast<unsigned long long>(std::numeric_limits<platform::ProcessId>::max())) {
        return std::nullopt;
    }
    return static_cast<platform::ProcessId>(*pid);
}

} // namespace shibei::engine
