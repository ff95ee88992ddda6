#include "game/skills/BQSkillTowerSimpleAnimationRangeUpgradeable.h"

#include "game/gameplay/BQGameObject.h"

namespace {

const char* const kBasicSkillId = "range_basic";

} // namespace

BQSkillTowerSimpleAnimationRangeUpgradeable::~BQSkillTowerSimpleAnimationRangeUpgradeable() = default;

void BQSkillTowerSimpleAnimationRangeUpgradeable::levelUp()
{
    BQSkillTowerSimpleAnimationRange::levelUp();
    if (_owner == nullptr) return;
    if (_level == 1) {
        // A basic shot under way ends as it would; only its next ones are gone.
        if (BQSkill* basic = _owner->getSkill(kBasicSkillId)) basic->setDummy(true);
    }
    setMain(true);
}
