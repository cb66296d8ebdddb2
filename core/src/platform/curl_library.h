#pragma once
// libcurl: every HTTP request. Opened by the first request (see platform/optional_library.h).

#include <curl/curl.h>

#include "platform/optional_library.h"

// clang-format off
#define KORVEL_CURL_FUNCTIONS(X)                                                                \
    X(curl_easy_cleanup) X(curl_easy_getinfo) X(curl_version_info) X(curl_easy_init)            \
    X(curl_easy_perform) X(curl_easy_setopt) X(curl_easy_strerror) X(curl_free)                 \
    X(curl_global_init) X(curl_multi_add_handle) X(curl_multi_cleanup) X(curl_multi_info_read)  \
    X(curl_multi_init) X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_remove_handle)     \
    X(curl_multi_wakeup) X(curl_slist_append) X(curl_slist_free_all) X(curl_url)                \
    X(curl_url_cleanup) X(curl_url_get) X(curl_url_set)
// clang-format on

namespace korvel::lazy {

struct CurlFunctions {
    KORVEL_LIBRARY_TABLE(KORVEL_CURL_FUNCTIONS)
};

const OptionalLibrary<CurlFunctions>& curl();
// libcurl's functions, once `curl()` has loaded (each null before).
inline const CurlFunctions& http() { return curl().functions(); }

}  // namespace korvel::lazy
