#include "game/app/BQLevelFonts.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/Label.h"

#include <set>

namespace {

// Each letter once, in the order they first come: the atlas needs no more, and a label of thousands of letters
// (every achievement's description) would take milliseconds to lay out again on each text added.
std::string distinctLetters(const std::string& text)
{
    std::set<std::string> seen;
    std::string letters;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = start + 1;
        // UTF-8 continuation bytes belong to the letter before them.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        std::string letter = text.substr(start, end - start);
        if (seen.insert(letter).second) letters += letter;
        start = end;
    }
    return letters;
}

} // namespace

BQLevelFonts::~BQLevelFonts()
{
    clear();
}

void BQLevelFonts::prepare(const std::string& fontFile, float size, int outline, const std::string& text)
{
    engine::TimingTrace::Span span("prepare_font", fontFile + " " + std::to_string(static_cast<int>(size)) + " " +
                                                       std::to_string(outline));
    if (engine::Label* held = find(fontFile, size, outline)) {
        held->setString(distinctLetters(held->getString() + text));
        // Laying the label out draws the letters its atlas lacks.
        held->getContentSize();
        return;
    }
    engine::Label* label = engine::Label::create();
    if (label == nullptr) return;
    engine::TTFConfig config(fontFile, size);
    config.outlineSize = outline;
    if (!label->setTTFConfig(config)) {
        engine::log("ERROR: BQLevelFonts: no font %s", fontFile.c_str());
        return;
    }
    label->setString(distinctLetters(text));
    label->getContentSize();
    label->retain();
    _fonts.push_back({fontFile, size, outline, label});
}

engine::Label* BQLevelFonts::find(const std::string& fontFile, float size, int outline) const
{
    for (const Prepared& font : _fonts) {
        if (font.fontFile == fontFile && font.size == size && font.outline == outline) return font.label;
    }
    return nullptr;
}

void BQLevelFonts::clear()
{
    for (const Prepared& font : _fonts) font.label->release();
    _fonts.clear();
}
