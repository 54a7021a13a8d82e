#include "engine/net/native/curl_handles.h"

#include "engine/core/log.h"
#include "engine/platform/shared_library.h"

namespace engine::curl {

namespace {

// libcurl 4, the ABI the headers describe: Debian's libcurl4 package, or the DLL shipped with the
// Windows build.
constexpr SharedLibraryName LIBRARY{"libcurl.so.4", "libcurl.dll"};

Api g_api{};

template <typename F>
bool find(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(find_symbol(library, name));
    return slot != nullptr;
}

bool load(Api& a) {
    // Never closed: the handles it hands out live until the process ends.
    void* library = open_shared_library(LIBRARY);
    if (library == nullptr) return false;
    return find(library, "curl_global_init", a.global_init) && find(library, "curl_free", a.free) &&
           find(library, "curl_easy_init", a.easy_init) && find(library, "curl_easy_cleanup", a.easy_cleanup) &&
           find(library, "curl_easy_setopt", a.easy_setopt) && find(library, "curl_easy_getinfo", a.easy_getinfo) &&
           find(library, "curl_multi_init", a.multi_init) && find(library, "curl_multi_cleanup", a.multi_cleanup) &&
           find(library, "curl_multi_add_handle", a.multi_add_handle) &&
           find(library, "curl_multi_remove_handle", a.multi_remove_handle) &&
           find(library, "curl_multi_perform", a.multi_perform) &&
           find(library, "curl_multi_info_read", a.multi_info_read) &&
           find(library, "curl_slist_append", a.slist_append) &&
           find(library, "curl_slist_free_all", a.slist_free_all) && find(library, "curl_url", a.url) &&
           find(library, "curl_url_cleanup", a.url_cleanup) && find(library, "curl_url_set", a.url_set) &&
           find(library, "curl_url_get", a.url_get);
}

}  // namespace

const Api* ensure_global_init() {
    // A function-local static runs its initialiser exactly once, even across threads.
    static const Api* const loaded = []() -> const Api* {
        const bool ok = load(g_api) && g_api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!ok) {
            log_warning("Could not initialise the HTTP library; online features are off.");
            return nullptr;
        }
        return &g_api;
    }();
    return loaded;
}

const Api& api() { return g_api; }

}  // namespace engine::curl
