// FreeType, opened when text is first drawn with it instead of linked: a start-up whose first frame shows no such
// text does not load it and the libraries behind it. The font code calls FreeType's functions by their own names;
// this module defines those names and forwards each call to the library, opened on the first call. Without the
// library every call fails as FreeType's own do on a missing file: FT_Err_Cannot_Open_Resource, glyph index 0.
#pragma once

namespace engine {
namespace freetype_library {

// The library's handle, opened on the first call (once per process, logged when it cannot be); null when it
// cannot be opened.
void* handle();

} // namespace freetype_library
} // namespace engine
