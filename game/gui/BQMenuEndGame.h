// BQMenuEndGame: the screens that close a level, a panel with the kind's title over the paused level; the
// victory menus of the three game modes and, beside them, the defeat menu (BQMenuDefeat).
#pragma once

#include "game/gameplay/BQCreateBasicInstance.h"
#include "game/gameplay/BQGameObject.h"

#include <string>

class BQMenuEndGame : public BQGameObject {
public:
    // The panel in the middle of the window with the kind's title.
    bool initEmpty() override;
    // The localised title of the kind.
    virtual std::string getBannerText() const = 0;
};

// The title all three victory kinds share.
class BQMenuEndGameVictory : public BQMenuEndGame {
public:
    std::string getBannerText() const override;
};

class BQMenuEndGameCampaign : public BQMenuEndGameVictory {
public:
    static BQMenuEndGameCampaign* create() { return createEmptyInstance<BQMenuEndGameCampaign>(); }
};

class BQMenuEndGameHeroic : public BQMenuEndGameVictory {
public:
    static BQMenuEndGameHeroic* create() { return createEmptyInstance<BQMenuEndGameHeroic>(); }
};

class BQMenuEndGameIron : public BQMenuEndGameVictory {
public:
    static BQMenuEndGameIron* create() { return createEmptyInstance<BQMenuEndGameIron>(); }
};
