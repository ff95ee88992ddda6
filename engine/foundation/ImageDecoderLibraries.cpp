#include "engine/foundation/ImageDecoderLibraries.h"

#include "engine/foundation/Log.h"

#include <dlfcn.h>

namespace engine {

namespace {

// Takes one function from the library; false (logged) when it has none of that name.
template <typename Pointer>
bool take(void* library, const char* soname, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(dlsym(library, name));
    if (pointer == nullptr) log("ImageDecoderLibraries: %s has no %s", soname, name);
    return pointer != nullptr;
}

#define ENGINE_DECODER_TAKE(name) complete = take(library, soname, #name, functions.name) && complete;
#define ENGINE_DECODER_RESOLVER(Functions, LIST)                                                                 \
    bool resolve(void* library, const char* soname, Functions& functions)                                        \
    {                                                                                                            \
        bool complete = true;                                                                                    \
        LIST(ENGINE_DECODER_TAKE)                                                                                \
        return complete;                                                                                         \
    }
ENGINE_DECODER_RESOLVER(JpegFunctions, ENGINE_JPEG_FUNCTIONS)
ENGINE_DECODER_RESOLVER(TiffFunctions, ENGINE_TIFF_FUNCTIONS)
ENGINE_DECODER_RESOLVER(WebPFunctions, ENGINE_WEBP_FUNCTIONS)
#undef ENGINE_DECODER_RESOLVER
#undef ENGINE_DECODER_TAKE

// Opens the library (never closed: another decode may come at any time) and takes all its functions; null
// (logged) when either fails. Called once per library, from a local static's initialiser: the first caller
// loads, concurrent callers wait for it.
template <typename Functions>
const Functions* load(const char* soname)
{
    static Functions functions;
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        log("ImageDecoderLibraries: cannot load %s: %s", soname, dlerror());
        return nullptr;
    }
    return resolve(library, soname, functions) ? &functions : nullptr;
}

} // namespace

const JpegFunctions* ImageDecoderLibraries::jpeg()
{
    static const JpegFunctions* const loaded = load<JpegFunctions>(ENGINE_LIBJPEG_SONAME);
    return loaded;
}

const TiffFunctions* ImageDecoderLibraries::tiff()
{
    static const TiffFunctions* const loaded = load<TiffFunctions>(ENGINE_LIBTIFF_SONAME);
    return loaded;
}

const WebPFunctions* ImageDecoderLibraries::webp()
{
    static const WebPFunctions* const loaded = load<WebPFunctions>(ENGINE_LIBWEBP_SONAME);
    return loaded;
}

} // namespace engine
