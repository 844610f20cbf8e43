#include "net/fetch.h"

#include <mutex>

namespace shibei::net {

namespace {

struct LimitsStore {
    std::mutex mutex;
    FetchLimits limits;
};

// Never destroyed: detached workers may still fetch while the process exits.
LimitsStore& store() {
    static auto* const instance = new LimitsStore;
    return *instance;
}

} // namespace

FetchLimits fetchLimits() {
    std::lock_guard lock(store().mutex);
    return store().limits;
}

void setFetchLimitsForTesting(const FetchLimits& limits) {
    std::lock_guard lock(store().mutex);
    store().limits = limits;
}

} // namespace shibei::net
