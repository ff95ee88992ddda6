// BQSkillUltimateHeroOrc ("ultimate_hero_orc"): a squad of "cant" units of the hero's army round the touched
// point, at level + 1.
#pragma once

#include "game/skills/heroes/BQSkillUltimate.h"

class BQSquad;

class BQSkillUltimateHeroOrc : public BQSkillUltimate {
public:
    // Degrees between the members round the point.
    static constexpr int kAngleStep = 120;

    ~BQSkillUltimateHeroOrc() override;
    void startUltimate() override;
    // The kept squad is let go when it leaves the level.
    void onObjectRemoved(BQGameObject* object) override;

    BQSquad* getSquad() const { return _squad; }

private:
    void keepSquad(BQSquad* squad);

    BQSquad* _squad = nullptr;
};
