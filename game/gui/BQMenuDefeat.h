// BQMenuDefeat: the end-of-level menu of a lost level.
#pragma once

#include "game/gui/BQMenuEndGame.h"

class BQMenuDefeat : public BQMenuEndGame {
public:
    static BQMenuDefeat* create() { return createEmptyInstance<BQMenuDefeat>(); }

    std::string getBannerText() const override;
};
