#include "engine/net/native/curl_handles.h"

#include <atomic>
#include <future>
#include <mutex>

#include "engine/core/log.h"
#include "engine/platform/shared_library.h"

namespace engine::curl {

namespace {

// libcurl 4, the ABI the headers describe: Debian's libcurl4 package, or the DLL shipped with the
// Windows build.
constexpr SharedLibraryName LIBRARY{"libcurl.so.4", "libcurl.dll"};

Api g_api{};
std::atomic<std::thread::id> g_loaded_on{};
std::atomic<bool> g_quick_exit_allowed{true};
std::mutex g_loader_mutex;
std::shared_future<const Api*> g_loader;  // valid once a background load was started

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

const Api* load_once() {
    // A function-local static runs its initialiser exactly once, even across threads.
    static const Api* const loaded = []() -> const Api* {
        const bool ok = load(g_api) && g_api.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!ok) {
            log_warning("Could not initialise the HTTP library; online features are off.");
            return nullptr;
        }
        g_loaded_on = std::this_thread::get_id();
        return &g_api;
    }();
    return loaded;
}

}  // namespace

const Api* ensure_global_init() {
    std::shared_future<const Api*> loader;
    {
        std::lock_guard lock(g_loader_mutex);
        loader = g_loader;
    }
    // A load started in the background is waited for, never done a second time here.
    return loader.valid() ? loader.get() : load_once();
}

void load_in_background() {
    std::lock_guard lock(g_loader_mutex);
    if (g_loader.valid()) return;
    std::packaged_task<const Api*()> task(load_once);
    g_loader = task.get_future().share();
    // Joined at exit, so the process never ends in the middle of dlopen or global_init.
    static std::jthread thread;
    thread = std::jthread(std::move(task));
}

std::thread::id loaded_on_thread() { return g_loaded_on; }

void set_quick_exit_allowed(bool allowed) { g_quick_exit_allowed = allowed; }
bool quick_exit_allowed() { return g_quick_exit_allowed; }

const Api& api() { return g_api; }

}  // namespace engine::curl
