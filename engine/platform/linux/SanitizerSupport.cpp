/*
 * Settles at compile time which sanitizer is in the build, and lets the driver preload act on the
 * answer at run time.
 */
#include "engine/platform/linux/SanitizerSupport.h"

#include <dlfcn.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test is nested because a compiler without __has_feature could not parse it within the
// condition above.
#define ENGINE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define ENGINE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ENGINE_THREAD_SANITIZER 1
#endif
#endif

namespace engine {

bool builtWithAddressSanitizer()
{
#ifdef ENGINE_ADDRESS_SANITIZER
    return true;
#else
    return false;
#endif
}

bool builtWithThreadSanitizer()
{
#ifdef ENGINE_THREAD_SANITIZER
    return true;
#else
    return false;
#endif
}

void keepGLDriverForLeakCheck()
{
    if (!builtWithAddressSanitizer()) return;
    // The result of dlopen is not looked at, so a driver file that is not installed is passed
    // over.
    for (const char* driver : {"swrast_dri.so", "kms_swrast_dri.so"}) {
        const std::string path = std::string("/usr/lib/x86_64-linux-gnu/dri/") + driver;
        // Never closed: RTLD_NODELETE keeps it mapped even if a later dlclose drops the count to zero.
        dlopen(path.c_str(), RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    }
}

} // namespace engine
