#pragma once

#include <QString>

// Types and constants only: the functions are reached through TApi.
#include <curl/curl.h>

// libcurl is opened when the first request needs it, not by the loader before main: the
// libraries it pulls in cost the start more than anything else the program links.
namespace qel::curl {
// The libcurl functions the HTTP client calls, typed from libcurl's own declarations (the
// variadic setopt keeps its variadic type).
struct TApi
{
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_mime_init) mime_init = nullptr;
    decltype(&curl_mime_free) mime_free = nullptr;
    decltype(&curl_mime_addpart) mime_addpart = nullptr;
    decltype(&curl_mime_name) mime_name = nullptr;
    decltype(&curl_mime_data) mime_data = nullptr;
    decltype(&curl_mime_filedata) mime_filedata = nullptr;
    decltype(&curl_mime_filename) mime_filename = nullptr;
    decltype(&curl_mime_type) mime_type = nullptr;
};

// A library opened for its libcurl functions, or why it could not be used.
struct TLibrary
{
    TApi Api;
    QString Error; // empty when every function was found

    bool IsLoaded() const { return Error.isEmpty(); }
};

// Opens AFileName and looks up every function of TApi. A library that lacks one is closed
// again; a loaded one stays open for the life of the process.
TLibrary LoadFrom(const char *AFileName);

// libcurl itself, opened and globally initialised by the first caller on any thread; every
// later caller gets the same result.
const TLibrary &Library();

// Whether Library() has been called in this process; loads nothing itself.
bool LoadAttempted();
} // namespace qel::curl
