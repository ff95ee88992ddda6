// BQUnitHeroEiskaltFrosty: a hero's rolling frost creature whose rolling sound plays from its making until
// its death, its removal or the start of its "lifetime" skill (which is handed the sound's id).
#pragma once

#include "game/entities/BQUnit.h"

class BQUnitHeroEiskaltFrosty : public BQUnit {
public:
    static constexpr const char* kRollSound = "hero_eiskalt_frosty_roll_loop";

    using BQUnit::init;
    bool init(engine::ValueMap settings, engine::Vec2 position, int level) override;
    void playDeathAnimation() override;
    // Always at once.
    void removeUnit(bool deferred) override;

    // -1 when the sound could not be played.
    int getRollSoundId() const { return _rollSoundId; }

private:
    int _rollSoundId = -1;
};
