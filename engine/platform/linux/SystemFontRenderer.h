// engine::SystemFontRenderer: lays out a text in an installed font with FreeType and draws it into
// premultiplied RGBA pixels, the way engine::Device renders platform-font text on this machine.
#pragma once

#include "engine/foundation/Data.h"
#include "engine/ui/FontDefinition.h"

#include <string>

namespace engine {

class SystemFontRenderer {
public:
    // The font used when no installed font has the asked name.
    static const char* const SYSTEM_FONT_PATH;

    // The installed font file (user fonts, then system fonts) whose file name without its extension
    // equals the font name's last path component without its extension; "" when there is none.
    static std::string findInstalledFont(const std::string& fontName);

    // Renders the text into width x height RGBA pixels (alpha premultiplied, rows top to bottom).
    // alignCode: vertical position in the high nibble (1 top, 2 bottom, 3 centre), horizontal in the
    // low nibble (1 left, 2 right, 3 centre). False on failure; the out values are then untouched.
    [[nodiscard]] static bool render(const std::string& text, const FontDefinition& definition, int alignCode,
                                     Data& pixels, int& width, int& height);
};

} // namespace engine
