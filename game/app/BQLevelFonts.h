// BQLevelFonts: the fonts a level's labels will ask for, made at the level's load with the letters they will
// draw and held for the level's life, so that a label first shown in play (an end menu, a notification, a pop)
// makes no font, draws no letter and builds no label program in a step.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class Label;
}

class BQLevelFonts {
public:
    BQLevelFonts() = default;
    ~BQLevelFonts();
    BQLevelFonts(const BQLevelFonts&) = delete;
    BQLevelFonts& operator=(const BQLevelFonts&) = delete;

    // The font file (as labels name it) at the size and outline thickness (0: none), with the letters of text
    // drawn into its atlas; a font prepared before only gets the letters it lacks. Logged when the font is missing.
    void prepare(const std::string& fontFile, float size, int outline, const std::string& text);
    // The held label of the font, size and outline, or null.
    engine::Label* find(const std::string& fontFile, float size, int outline) const;
    // Fonts held.
    std::size_t count() const { return _fonts.size(); }
    // Gives every font back.
    void clear();

private:
    struct Prepared {
        std::string fontFile;
        float size;
        int outline;
        engine::Label* label;
    };

    std::vector<Prepared> _fonts;
};
