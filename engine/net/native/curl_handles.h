#pragma once
// libcurl, loaded the first time the network is used, and owning wrappers for its C handles.
// Internal to engine/net.
//
// The game does not link libcurl: with its TLS, IDN, LDAP and Kerberos libraries it would be a
// large share of the dynamic linking at every start, and a game whose leaderboard address is
// empty never goes online. It is opened with dlopen instead: on a thread of its own at start-up
// when the game will go online (load_in_background), or else by the first request (or address
// check), which waits for a load under way rather than starting a second one.
//
//   curl::load_in_background();                                   // at start-up; returns at once
//   if (const curl::Api* api = curl::ensure_global_init()) api->easy_init();
#include <curl/curl.h>

#include <memory>
#include <thread>

namespace engine::curl {

/// The libcurl functions the engine calls, found in the loaded library.
struct Api {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
};

/// Loads and initialises libcurl once per process; later calls give the same answer. Null
/// (with one warning) when it cannot be loaded or initialised: online features are then off.
/// While a background load is under way, this waits for it.
[[nodiscard]] const Api* ensure_global_init();

/// Starts loading libcurl on a thread of its own (once; later calls do nothing) and returns at
/// once. The thread is joined when the process exits.
void load_in_background();

/// The thread that loaded libcurl; a default id while it is not loaded (or failed to load).
[[nodiscard]] std::thread::id loaded_on_thread();

/// Whether a cancelled transfer may leave its name look-up to finish on its own
/// (CURLOPT_QUICK_EXIT, libcurl 7.87 and later). Without it, removing a transfer from its multi
/// handle waits for libcurl's resolver thread, so cancelled transfers are parked instead and the
/// last ones are handed to a reaper thread. On by default; tests turn it off to run the parking
/// path the older libraries take.
void set_quick_exit_allowed(bool allowed);
[[nodiscard]] bool quick_exit_allowed();

/// The loaded library's functions; only valid once ensure_global_init() has given them (every
/// handle below exists only after that).
const Api& api();

struct EasyDeleter {
    void operator()(CURL* easy) const { api().easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { api().multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { api().slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { api().url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { api().free(text); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;         ///< an easy handle; must leave its multi first
using Multi = std::unique_ptr<CURLM, MultiDeleter>;      ///< a multi handle; outlives its easy handles' membership
using Slist = std::unique_ptr<curl_slist, SlistDeleter>; ///< a header list; outlives the transfer using it
using Url = std::unique_ptr<CURLU, UrlDeleter>;          ///< a parsed address
using Text = std::unique_ptr<char, TextDeleter>;         ///< a string libcurl allocated

}  // namespace engine::curl
