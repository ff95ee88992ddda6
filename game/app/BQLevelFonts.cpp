#include "game/app/BQLevelFonts.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/TimingTrace.h"
#include "engine/ui/FontAtlasCache.h"
#include "engine/ui/Label.h"

BQLevelFonts::~BQLevelFonts()
{
    clear();
}

void BQLevelFonts::prepare(const std::string& fontFile, float size, int outline, const std::string& text)
{
    engine::TimingTrace::Span span("prepare_font", fontFile + " " + std::to_string(static_cast<int>(size)) + " " +
                                                       std::to_string(outline));
    if (engine::Label* held = find(fontFile, size, outline)) {
        held->setString(held->getString() + text);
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
    label->setString(text);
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
