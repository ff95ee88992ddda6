// BQUIHelp: a room's first-visit help: a dimming cover in the map's interface layer and a few balloons that
// explain the room's controls, closed by a tap or by the room closing.
#pragma once

#include "engine/foundation/Vec2.h"
#include "game/map/BQUIMapMenu.h"

#include <string>

class BQUITooltip;

// Which room's help: 0 tower room, 1 hero room, 2 upgrades screen, 3 items room.
using bqUIHelpType = int;

class BQUIHelp : public BQUIMapMenu {
public:
    // Null for a type outside 0 to 3: its balloons would never come and its cover would never go.
    static BQUIHelp* create(bqUIHelpType type);
    virtual bool init(bqUIHelpType type);

    void onCoverTouch() override;
    void hide() override;

    // The rooms' explanation balloon: the translated body (and title, when the key is not empty) in the
    // rooms' balloon style, with the arrow towards the target and the intro style.
    static BQUITooltip* createBalloon(const engine::Vec2& position, float width, const engine::Vec2& anchor,
                                      const std::string& bodyText, const std::string& titleText,
                                      const engine::Vec2& target, int introStyle);

    bqUIHelpType getType() const { return _type; }
    // True before the balloons came and once closing started: hide does nothing then.
    bool isBusy() const { return _busy; }
    SWCoverLayer* getHelpCover() const { return _helpCover; }

protected:
    BQUIHelp() = default;

private:
    using BQUIMapMenu::init;
    void buildTooltips();

    bqUIHelpType _type = 0;
    bool _busy = true;
    SWCoverLayer* _helpCover = nullptr;
};
