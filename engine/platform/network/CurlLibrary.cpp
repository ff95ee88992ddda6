/*
 * Loads libcurl at run time and fills a table of its functions, which the inline wrappers in the
 * header call through. It is all or nothing: a missing library, a missing function or a failed
 * global initialisation leaves library() returning null for the rest of the process.
 */
#include "engine/platform/network/CurlLibrary.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/SharedLibrary.h"


#include <mutex>

namespace engine {
namespace network {
namespace curl {

namespace {

const char* const kLibraryName = "libcurl.so.4";

// The pointer type comes from the variable being filled and nothing checks it against the library,
// so the declarations in Functions must match curl's own.
template <typename F>
bool resolve(void* handle, const char* name, F& function)
{
    function = reinterpret_cast<F>(shared_library::find(handle, kLibraryName, name));
    return function != nullptr;
}

bool open(Functions& f)
{
    void* handle = shared_library::open(kLibraryName);
    if (handle == nullptr) return false;
    CURLcode (*globalInit)(long) = nullptr;
    // The chain stops at the first missing name and may leave the table partly filled; library()
    // never hands out such a table.
    const bool all = resolve(handle, "curl_global_init", globalInit) &&
                     resolve(handle, "curl_easy_init", f.easyInit) &&
                     resolve(handle, "curl_easy_cleanup", f.easyCleanup) &&
                     resolve(handle, "curl_easy_setopt", f.easySetopt) &&
                     resolve(handle, "curl_easy_getinfo", f.easyGetinfo) &&
                     resolve(handle, "curl_easy_strerror", f.easyStrerror) &&
                     resolve(handle, "curl_multi_init", f.multiInit) &&
                     resolve(handle, "curl_multi_cleanup", f.multiCleanup) &&
                     resolve(handle, "curl_multi_add_handle", f.multiAddHandle) &&
                     resolve(handle, "curl_multi_remove_handle", f.multiRemoveHandle) &&
                     resolve(handle, "curl_multi_perform", f.multiPerform) &&
                     resolve(handle, "curl_multi_info_read", f.multiInfoRead) &&
                     resolve(handle, "curl_multi_poll", f.multiPoll) &&
                     resolve(handle, "curl_multi_wakeup", f.multiWakeup) &&
                     resolve(handle, "curl_slist_append", f.slistAppend) &&
                     resolve(handle, "curl_slist_free_all", f.slistFreeAll);
    return all && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace

const Functions* library()
{
    static Functions functions{};
    static bool opened = false;
    static std::once_flag once;
    // Threads that arrive during the first call wait until it ends, so none sees a half-filled
    // table. A failure is not tried again.
    std::call_once(once, [] { opened = open(functions); });
    return opened ? &functions : nullptr;
}

} // namespace curl
} // namespace network
} // namespace engine
