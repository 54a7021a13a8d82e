#pragma once
// Owning wrappers for libcurl's C handles, and the one-time library set-up.
// Internal to engine/net.
#include <curl/curl.h>

#include <memory>

namespace engine::curl {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;         ///< an easy handle; must leave its multi first
using Multi = std::unique_ptr<CURLM, MultiDeleter>;      ///< a multi handle; outlives its easy handles' membership
using Slist = std::unique_ptr<curl_slist, SlistDeleter>; ///< a header list; outlives the transfer using it
using Url = std::unique_ptr<CURLU, UrlDeleter>;          ///< a parsed address
using Text = std::unique_ptr<char, TextDeleter>;         ///< a string libcurl allocated

/// Initialises libcurl once per process; later calls do nothing. False if it failed.
[[nodiscard]] bool ensure_global_init();

}  // namespace engine::curl
