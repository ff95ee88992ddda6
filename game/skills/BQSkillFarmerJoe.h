// BQSkillFarmerJoe: the farmer curses at each of his sheep that dies near him and, when the last one is gone,
// turns into a fighting unit that walks a path.
#pragma once

#include "game/skills/BQSkill.h"

namespace engine {
class Node;
}

class BQSkillFarmerJoe : public BQSkill {
public:
    // The base init, the sheep count, a "bq_event_sheep_death" listener bound to the farmer, "idleStanding" looped.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // A sheep within "sheep_distance" counts: a curse, or for the last one the transformation.
    void onSheepDeath(engine::Node* sheep);
    // Stops him, plays "curse" once, then "idleStanding" looped with the farmer enabled again.
    void playCurse();

    int getDeadSheep() const { return _deadSheep; }
    int getSheepCount() const { return _sheepCount; }

private:
    // "toSayayin" played, then the "unit" at his place and on "datapath", and the farmer removed.
    void transform();
    void becomeUnit();

    int _sheepCount = 0;
    int _deadSheep = 0;
};
