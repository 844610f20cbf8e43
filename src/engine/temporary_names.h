#pragma once

// The names of the temporary files that writes go through, ".shibei-PID-N-R.part": made by the
// writer and recognised by the sweep, so both read the one pattern here.

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace shibei::engine {

// The name of a temporary file of process pid: its sequence number and a random number keep the
// names of concurrent writes, and of a process that reuses an old PID, apart.
std::string temporaryName(platform::ProcessId pid, unsigned sequence, unsigned random);

// The PID in a name of exactly that pattern (digits only, a PID above 0); nullopt for any other
// name.
std::optional<platform::ProcessId> temporaryOwner(std::string_view name);

} // namespace shibei::engine
