// BQSkillTowerBuild ("build"): a new tower's construction: it loops the build animation, may fill a build
// bar, and after "duration" seconds gives the tower its content and stays behind as a dummy.
#pragma once

#include "game/skills/BQSkill.h"

namespace engine {
class Sprite;
}

class BQSkillTowerBuild : public BQSkill {
public:
    bool init(BQGameObject* owner, engine::ValueMap settings) override;
    // No cooldown, target or owner condition: the building starts at the tower's first skill update, and the
    // tower counts as unbuilt meanwhile.
    bool canExecute() override;
    // The base start, the "animation" looped, the end after "duration", and with "bar" the build bar (from
    // x scale 0 to full in "duration", anchored at its left edge) at "bar"."position" from the anchor.
    void start() override;
    // Once: the skill becomes a dummy, the bar goes, the tower gets its content and is free again.
    void finish() override;

    // The bar's background while it shows (a child of the tower), else null.
    engine::Sprite* getBarBackground() const { return _barBackground; }

private:
    engine::Sprite* _barBackground = nullptr;
};
