// libcurl's functions as the program calls them, each going on to the
// library's own (LateLibrary.h). Without the library each fails as libcurl
// itself says a call failed: CURLE_FAILED_INIT, or no handle and no list.

#include "exchange/LateLibrary.h"

#include "core/Messages.h"
#include "exchange/LateLibraryNames.h"

#include <curl/curl.h>

#include <cstdarg>

namespace exchange {

namespace {

// Every function of libcurl that the program calls; the link names any that
// is missing here.
#define ZB_CURL_FUNCTIONS(F) \
    F(curl_global_init) \
    F(curl_easy_init) \
    F(curl_easy_cleanup) \
    F(curl_easy_setopt) \
    F(curl_easy_getinfo) \
    F(curl_easy_perform) \
    F(curl_easy_send) \
    F(curl_easy_recv) \
    F(curl_easy_strerror) \
    F(curl_slist_append) \
    F(curl_slist_free_all)

struct CurlApi
{
    ZB_CURL_FUNCTIONS(ZB_LATE_MEMBER)
};

// Null when the library cannot be used.
const CurlApi *curlApi()
{
    static const std::optional<CurlApi> loaded = ZB_LATE_OPEN(CurlApi, ZB_CURL_FUNCTIONS, 0, CurlLibraryName);
    return loaded ? &*loaded : nullptr;
}

// Where the options of each type of argument begin and end: libcurl numbers
// each type's options from its CURLOPTTYPE_ on, in blocks of 10000.
constexpr int BlobOptionsEnd = CURLOPTTYPE_BLOB + 10000;

// A callback as its option carries it through the argument list: libcurl
// reads it back as the option's own function type, and a pointer to a
// function converts to another function type and back unchanged.
using AnyCallback = void (*)();

} // namespace

QString CurlLoadError()
{
    return curlApi() ? QString() : msgFormat(MsgId::LibraryNotLoaded, QString::fromUtf8(CurlLibraryName));
}

} // namespace exchange

using exchange::curlApi;

// The names in parentheses: curl.h makes curl_easy_setopt and
// curl_easy_getinfo macros that check the types of their callers' arguments.
extern "C" {

ZB_LATE_FUNCTION CURLcode curl_global_init(long flags)
{
    const auto *api = curlApi();
    return api ? api->curl_global_init(flags) : CURLE_FAILED_INIT;
}

ZB_LATE_FUNCTION CURL *curl_easy_init(void)
{
    const auto *api = curlApi();
    return api ? api->curl_easy_init() : nullptr;
}

ZB_LATE_FUNCTION void curl_easy_cleanup(CURL *curl)
{
    if (const auto *api = curlApi())
        api->curl_easy_cleanup(curl);
}

// The argument is read as the type the option's range gives it, the type
// libcurl reads it as.
ZB_LATE_FUNCTION CURLcode(curl_easy_setopt)(CURL *curl, CURLoption option, ...)
{
    const auto *api = curlApi();
    if (!api)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode code = CURLE_UNKNOWN_OPTION;
    if (option < CURLOPTTYPE_OBJECTPOINT) // the VALUES options too
        code = api->curl_easy_setopt(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT) // the STRINGPOINT, SLISTPOINT and CBPOINT options too
        code = api->curl_easy_setopt(curl, option, va_arg(args, void *));
    else if (option < CURLOPTTYPE_OFF_T)
        code = api->curl_easy_setopt(curl, option, va_arg(args, exchange::AnyCallback));
    else if (option < CURLOPTTYPE_BLOB)
        code = api->curl_easy_setopt(curl, option, va_arg(args, curl_off_t));
    else if (option < exchange::BlobOptionsEnd)
        code = api->curl_easy_setopt(curl, option, va_arg(args, curl_blob *));
    va_end(args);
    return code;
}

// Every kind of information is written through a pointer.
ZB_LATE_FUNCTION CURLcode(curl_easy_getinfo)(CURL *curl, CURLINFO info, ...)
{
    const auto *api = curlApi();
    if (!api)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    void *out = va_arg(args, void *);
    va_end(args);
    return api->curl_easy_getinfo(curl, info, out);
}

ZB_LATE_FUNCTION CURLcode curl_easy_perform(CURL *curl)
{
    const auto *api = curlApi();
    return api ? api->curl_easy_perform(curl) : CURLE_FAILED_INIT;
}

ZB_LATE_FUNCTION CURLcode curl_easy_send(CURL *curl, const void *buffer, size_t length, size_t *sent)
{
    const auto *api = curlApi();
    return api ? api->curl_easy_send(curl, buffer, length, sent) : CURLE_FAILED_INIT;
}

ZB_LATE_FUNCTION CURLcode curl_easy_recv(CURL *curl, void *buffer, size_t length, size_t *received)
{
    const auto *api = curlApi();
    return api ? api->curl_easy_recv(curl, buffer, length, received) : CURLE_FAILED_INIT;
}

ZB_LATE_FUNCTION const char *curl_easy_strerror(CURLcode code)
{
    if (const auto *api = curlApi())
        return api->curl_easy_strerror(code);
    static const QByteArray missing = exchange::CurlLoadError().toUtf8();
    return missing.constData();
}

ZB_LATE_FUNCTION curl_slist *curl_slist_append(curl_slist *list, const char *text)
{
    const auto *api = curlApi();
    return api ? api->curl_slist_append(list, text) : nullptr;
}

ZB_LATE_FUNCTION void curl_slist_free_all(curl_slist *list)
{
    if (const auto *api = curlApi())
        api->curl_slist_free_all(list);
}

} // extern "C"
