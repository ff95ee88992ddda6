// BQCOPop: a short comic word (a translated text in the display font, outlined) that bounces at a slight
// tilt, waits, fades and removes itself.
#pragma once

#include "game/objects/BQCommonObject.h"

#include <string>

namespace engine {
class Label;
}

class BQLevelFonts;

class BQCOPop : public BQCommonObject {
public:
    // The common init, then the label, the tilt and the 1.05 s performance; never refuses after the common
    // init. A "text" list without entries shows no label (logged).
    bool init(engine::ValueMap settings, engine::Vec2 position, BQTarget* target, BQUnit* owner) override;

    // The label showing the text, or null.
    engine::Label* getLabel() const { return _label; }

    // Prepares the pops' font, plain and outlined, with the letters of every text the pops of the commons
    // settings can show, so that the first pop of a level makes no font and draws no letter (that cost it a step
    // of over 2 ms).
    static void prepareFonts(const engine::ValueMap& commons, BQLevelFonts& fonts);

    static constexpr float kFontSize = 12.0f;
    static constexpr int kOutlineSize = 2;
    static constexpr int kMaxTilt = 21;

private:
    // The text key: "text" itself, or one entry of a "text" list; false for an empty list.
    bool chooseText(std::string& key) const;
    void addLabel(const std::string& text);
    // The outlined label of the text in the pops' font and colours; null when none can be made.
    static engine::Label* makeLabel(const std::string& text, const engine::ValueMap& settings);

    engine::Label* _label = nullptr;
};
