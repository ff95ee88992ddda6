// libcurl, opened when the first transfer needs it instead of linked: a run that makes no request (the game's
// start-up among them) does not load it and its TLS and authentication libraries. Without the library every call
// fails as libcurl's own calls fail: null handles, CURLE_FAILED_INIT, CURLM_INTERNAL_ERROR.
#pragma once

#include <curl/curl.h>

namespace engine {
namespace network {
namespace curl {

struct Functions {
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    const char* (*easyStrerror)(CURLcode);
    CURLM* (*multiInit)();
    CURLMcode (*multiCleanup)(CURLM*);
    CURLMcode (*multiAddHandle)(CURLM*, CURL*);
    CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
    CURLMcode (*multiPerform)(CURLM*, int*);
    CURLMsg* (*multiInfoRead)(CURLM*, int*);
    CURLMcode (*multiPoll)(CURLM*, struct curl_waitfd[], unsigned int, int, int*);
    CURLMcode (*multiWakeup)(CURLM*);
    struct curl_slist* (*slistAppend)(struct curl_slist*, const char*);
    void (*slistFreeAll)(struct curl_slist*);
};

// Opened and globally initialised on the first call, once per process; null when it cannot be opened.
const Functions* library();

inline CURL* easyInit()
{
    const Functions* f = library();
    return f == nullptr ? nullptr : f->easyInit();
}

inline void easyCleanup(CURL* easy)
{
    if (const Functions* f = library()) f->easyCleanup(easy);
}

// The value goes through exactly as the caller typed it, as it would to curl_easy_setopt.
template <typename T>
CURLcode easySetopt(CURL* easy, CURLoption option, T value)
{
    const Functions* f = library();
    return f == nullptr ? CURLE_FAILED_INIT : f->easySetopt(easy, option, value);
}

template <typename T>
CURLcode easyGetinfo(CURL* easy, CURLINFO info, T value)
{
    const Functions* f = library();
    return f == nullptr ? CURLE_FAILED_INIT : f->easyGetinfo(easy, info, value);
}

inline const char* easyStrerror(CURLcode code)
{
    const Functions* f = library();
    return f == nullptr ? "libcurl could not be loaded" : f->easyStrerror(code);
}

inline CURLM* multiInit()
{
    const Functions* f = library();
    return f == nullptr ? nullptr : f->multiInit();
}

inline CURLMcode multiCleanup(CURLM* multi)
{
    const Functions* f = library();
    return f == nullptr ? CURLM_INTERNAL_ERROR : f->multiCleanup(multi);
}

inline CURLMcode multiAddHandle(CURLM* multi, CURL* easy)
{
    const Functions* f = library();
    return f == nullptr ? CURLM_INTERNAL_ERROR : f->multiAddHandle(multi, easy);
}

inline CURLMcode multiRemoveHandle(CURLM* multi, CURL* easy)
{
    const Functions* f = library();
    return f == nullptr ? CURLM_INTERNAL_ERROR : f->multiRemoveHandle(multi, easy);
}

inline CURLMcode multiPerform(CURLM* multi, int* running)
{
    const Functions* f = library();
    return f == nullptr ? CURLM_INTERNAL_ERROR : f->multiPerform(multi, running);
}

inline CURLMsg* multiInfoRead(CURLM* multi, int* left)
{
    const Functions* f = library();
    return f == nullptr ? nullptr : f->multiInfoRead(multi, left);
}

inline CURLMcode multiPoll(CURLM* multi, struct curl_waitfd extra[], unsigned int count, int timeoutMs, int* ready)
{
    const Functions* f = library();
    return f == nullptr ? CURLM_INTERNAL_ERROR : f->multiPoll(multi, extra, count, timeoutMs, ready);
}

inline CURLMcode multiWakeup(CURLM* multi)
{
    const Functions* f = library();
    return f == nullptr ? CURLM_INTERNAL_ERROR : f->multiWakeup(multi);
}

inline struct curl_slist* slistAppend(struct curl_slist* list, const char* text)
{
    const Functions* f = library();
    return f == nullptr ? nullptr : f->slistAppend(list, text);
}

inline void slistFreeAll(struct curl_slist* list)
{
    if (const Functions* f = library()) f->slistFreeAll(list);
}

} // namespace curl
} // namespace network
} // namespace engine
