/*
 * Defines a set of FreeType's functions under their own names and passes the calls on to the
 * shared library, so callers are written as if they had linked against it. A call enters a
 * generated wrapper, which on its first run asks resolve for the address of the same name; resolve
 * gets the library from handle, which opens it once. The wrapper keeps that address in a static,
 * so later calls cost a null check and an indirect call. When the address is null, the wrapper
 * returns the failure value from its macro line, or does nothing if the function returns void.
 */
#include "engine/ui/FreeTypeLibrary.h"

#include "engine/foundation/SharedLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <mutex>

namespace engine {
namespace freetype_library {

namespace {

// The soname with its major number is what the dynamic loader finds on a system without the
// development package, which supplies the plain .so link.
const char* const kLibraryName = "libfreetype.so.6";

// Runs inside the initialiser of a wrapper's static, so at most once per function. A null result
// is remembered like an address and is not looked up again.
void* resolve(const char* name)
{
    return shared_library::find(handle(), kLibraryName, name);
}

} // namespace

void* handle()
{
    // Both statics have static storage, so the lambda can use the pointer without a capture.
    // Threads that arrive during the first call wait in call_once until the open has finished and
    // then read the final value.
    static void* library = nullptr;
    static std::once_flag once;
    // A null result completes the flag just as a handle does, so a failed open is not tried again.
    std::call_once(once, [] { library = shared_library::open(kLibraryName); });
    return library;
}

} // namespace freetype_library
} // namespace engine

// Each function looked up once, on its first call.
#define ENGINE_FREETYPE_FORWARD(result, name, parameters, arguments, failed)                                         \
    extern "C" result name parameters                                                                                \
    {                                                                                                                \
        using Function = result(*) parameters;                                                                       \
        static const Function function = reinterpret_cast<Function>(engine::freetype_library::resolve(#name));       \
        return function != nullptr ? function arguments : failed;                                                    \
    }

namespace {
// Not zero, so callers that test an FT_Error against 0 take their failure path.
constexpr FT_Error kNoLibrary = FT_Err_Cannot_Open_Resource;
} // namespace

// The second pair of parentheses must repeat the parameter names of the first in the same order. A
// signature that differs from the included FreeType headers does not compile, since C linkage
// allows no overloads. For void functions the last argument is void(), which gives both arms of
// the conditional the same type. Without the library, output parameters are left as they were, so
// callers must test the result before reading them.
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Init_FreeType, (FT_Library * library), (library), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Done_FreeType, (FT_Library library), (library), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_New_Face,
                        (FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face),
                        (library, path, faceIndex, face), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_New_Memory_Face,
                        (FT_Library library, const FT_Byte* base, FT_Long size, FT_Long faceIndex, FT_Face* face),
                        (library, base, size, faceIndex, face), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Done_Face, (FT_Face face), (face), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Select_Charmap, (FT_Face face, FT_Encoding encoding), (face, encoding),
                        kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Set_Char_Size,
                        (FT_Face face, FT_F26Dot6 width, FT_F26Dot6 height, FT_UInt horizontal, FT_UInt vertical),
                        (face, width, height, horizontal, vertical), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Set_Pixel_Sizes, (FT_Face face, FT_UInt width, FT_UInt height),
                        (face, width, height), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_UInt, FT_Get_Char_Index, (FT_Face face, FT_ULong code), (face, code), FT_UInt(0))
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Get_Kerning,
                        (FT_Face face, FT_UInt left, FT_UInt right, FT_UInt mode, FT_Vector* kerning),
                        (face, left, right, mode, kerning), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Load_Char, (FT_Face face, FT_ULong code, FT_Int32 flags), (face, code, flags),
                        kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Load_Glyph, (FT_Face face, FT_UInt index, FT_Int32 flags), (face, index, flags),
                        kNoLibrary)
ENGINE_FREETYPE_FORWARD(void, FT_Bitmap_Init, (FT_Bitmap * bitmap), (bitmap), void())
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Get_Glyph, (FT_GlyphSlot slot, FT_Glyph* glyph), (slot, glyph), kNoLibrary)
ENGINE_FREETYPE_FORWARD(void, FT_Done_Glyph, (FT_Glyph glyph), (glyph), void())
ENGINE_FREETYPE_FORWARD(void, FT_Glyph_Get_CBox, (FT_Glyph glyph, FT_UInt mode, FT_BBox* box), (glyph, mode, box),
                        void())
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Glyph_Stroke, (FT_Glyph * glyph, FT_Stroker stroker, FT_Bool destroy),
                        (glyph, stroker, destroy), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Glyph_StrokeBorder,
                        (FT_Glyph * glyph, FT_Stroker stroker, FT_Bool inside, FT_Bool destroy),
                        (glyph, stroker, inside, destroy), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Glyph_To_Bitmap,
                        (FT_Glyph * glyph, FT_Render_Mode mode, const FT_Vector* origin, FT_Bool destroy),
                        (glyph, mode, origin, destroy), kNoLibrary)
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Outline_Render,
                        (FT_Library library, FT_Outline* outline, FT_Raster_Params* params), (library, outline, params),
                        kNoLibrary)
ENGINE_FREETYPE_FORWARD(void, FT_Outline_Translate, (const FT_Outline* outline, FT_Pos x, FT_Pos y), (outline, x, y),
                        void())
ENGINE_FREETYPE_FORWARD(FT_Error, FT_Stroker_New, (FT_Library library, FT_Stroker* stroker), (library, stroker),
                        kNoLibrary)
ENGINE_FREETYPE_FORWARD(void, FT_Stroker_Set,
                        (FT_Stroker stroker, FT_Fixed radius, FT_Stroker_LineCap cap, FT_Stroker_LineJoin join,
                         FT_Fixed miterLimit),
                        (stroker, radius, cap, join, miterLimit), void())
ENGINE_FREETYPE_FORWARD(void, FT_Stroker_Done, (FT_Stroker stroker), (stroker), void())
