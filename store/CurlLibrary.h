#pragma once
// libcurl, loaded the first time a transfer or a URL needs it. A start that checks nothing then
// maps neither libcurl nor the TLS, Kerberos, LDAP and SSH libraries it brings along, which
// would make up most of the program's loading time and a good part of its memory.
//
// Loading it at run time rather than moving the transfers into a helper process keeps the
// downloader in the program (its threads, its stop flag, its logging) exactly as it is; only
// the entry points are reached through this table.

#include <curl/curl.h>

struct CurlLibrary {
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_perform) easyPerform;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_free) free;
};

// The library, loaded and initialised on the first call from any thread; null when it cannot
// be loaded (logged once, with the loader's reason): no transfer can then run.
const CurlLibrary* Curl();
