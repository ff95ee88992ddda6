// BQToolTipQuickMenu: the strip of up to three stat lines (an icon and a value each) under the quick menu's
// tooltip texts, laid out from the tooltip settings' "bottom_text"."items".
#pragma once

#include "engine/foundation/Value.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Label;
}

class BQToolTipQuickMenu : public engine::Sprite {
public:
    static constexpr int kLineCount = 3;

    // Null when the node cannot be made.
    static BQToolTipQuickMenu* create();
    ~BQToolTipQuickMenu() override = default;

    // A 200 x 25 node anchored at its corner, with three hidden icons and three hidden labels in the font of
    // the "tooltip_tower" settings' "bottom_text".
    bool init() override;

    // Lines from the settings' "bottom_text"."items" (the first three) with the values (display texts) the
    // icon types name; the node ends visible only when there are items, so the tooltip's layout leaves room
    // for it only then.
    virtual void setContent(const engine::ValueMap& settings, const engine::ValueVector& values);

    // The items with "text"."string", "sprite" and "sprite_offset" written for the known icon types.
    static engine::ValueVector resolveLines(const engine::ValueVector& items, const engine::ValueVector& values);

    engine::Label* getLineLabel(int line) const { return _labels[line]; }
    engine::Sprite* getLineIcon(int line) const { return _icons[line]; }

private:
    BQToolTipQuickMenu() = default;

    // A label of a text-settings map: font, size, colour, translated text and alignment.
    static engine::Label* createLineLabel(const engine::ValueMap& textSettings);
    // Places and shows one line; an entry without its offsets or icon is left hidden.
    void fillLine(int line, const engine::ValueMap& entry);

    engine::Label* _labels[kLineCount] = {nullptr, nullptr, nullptr};
    engine::Sprite* _icons[kLineCount] = {nullptr, nullptr, nullptr};
};
