#include "engine/net/native/curl_handles.h"

#include "engine/core/log.h"

namespace engine::curl {

bool ensure_global_init() {
    // A function-local static runs its initialiser exactly once, even across threads.
    static const bool initialised = [] {
        const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!ok) {
            log_warning("Could not initialise the HTTP library; online features are off.");
        }
        return ok;
    }();
    return initialised;
}

}  // namespace engine::curl
