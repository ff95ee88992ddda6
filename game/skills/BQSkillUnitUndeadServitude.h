// BQSkillUnitUndeadServitude ("undead_servitude"): marks the corpses of the target army as they fall and raises
// one marked corpse in range per cast, keeping at most "max_units" of its raised units alive.
#pragma once

#include "game/skills/BQSkill.h"

#include <string>
#include <vector>

namespace engine {
class EventCustom;
}

class BQSkillUnitUndeadServitude : public BQSkill {
public:
    // The tags the raised units wear, so their deaths free their places.
    static constexpr int kFirstTag = 1337;
    static constexpr int kLastTag = 1447;

    // The base init and a "bq_event_unit_death" listener bound to the owner's node.
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // Fewer raised units than "max_units", the base test and a marked corpse in range.
    bool canExecute() override;
    // Raises the found corpse in its place; the cooldown starts again.
    void start() override;
    // Raisable, within "range" and marked.
    bool isValidTarget(BQUnit* unit) override;
    // The base values, then "max_units" and "unit" at the level.
    void loadLevelData() override;

    // A corpse of the target army takes the mark; a raised unit's death frees its tag.
    void onUnitDeath(BQUnit* dead);
    // The first marked corpse in range of the target army becomes the fixed target.
    bool findCorpses();
    // A free tag drawn from the gameplay stream, kept; -1 when every tag is taken.
    int newRaisedTag();

    const std::vector<int>& getRaisedTags() const { return _raisedTags; }
    int getMaxUnits() const { return _maxUnits; }

private:
    std::vector<int> _raisedTags;
    int _maxUnits = 0;
    std::string _unitKey;
};
