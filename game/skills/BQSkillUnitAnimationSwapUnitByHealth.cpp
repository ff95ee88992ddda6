/*
 * Replaces the owner by another unit once its health has fallen far enough. canExecute already
 * prepares the change by hiding the life bar and making the owner immortal, and finish carries it
 * out or, when no replacement comes, takes the immortality back. A true answer from canExecute is
 * therefore more than a query and has to lead to finish.
 */
#include "game/skills/BQSkillUnitAnimationSwapUnitByHealth.h"

#include "game/app/BQUtils.h"
#include "game/entities/BQHealthBar.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/skills/BQSkillTrace.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

bool BQSkillUnitAnimationSwapUnitByHealth::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkillUnitAnimation::init(owner, std::move(settings))) return false;
    _lifeLimit = BQUtils::getValue(_settings, "life_limit").asFloat();
    return true;
}

bool BQSkillUnitAnimationSwapUnitByHealth::canExecute()
{
    if (!BQSkill::canExecute() || _ownerUnit == nullptr) return false;
    // Without a maximum there is no share to compare.
    if (_ownerUnit->getMaxHealth() <= 0) return false;
    // The casts keep the fraction, and a share equal to the limit passes: with a limit of 0.25, 25
    // of 100 starts the skill and 26 does not.
    const float share = static_cast<float>(_ownerUnit->getHealth()) / static_cast<float>(_ownerUnit->getMaxHealth());
    if (share > _lifeLimit) return false;
    if (BQHealthBar* bar = _ownerUnit->getLifeBar()) bar->hide();
    _ownerUnit->setImmortal(true);
    return true;
}

void BQSkillUnitAnimationSwapUnitByHealth::finish()
{
    if (_ownerUnit == nullptr) return;
    // The owner's removal may let go of the skill before this returns.
    retain();
    BQUnit* owner = _ownerUnit;
    BQSkillTrace::record(this, "finish");
    owner->setCurrentSkill(nullptr);
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQUnit* replacement = owner->swapUnit(BQUtils::getValue(_settings, "unit").asString(), nullptr, true, false);
    if (replacement == nullptr || scene == nullptr) {
        // Nothing to become: the owner stays, mortal again.
        owner->setImmortal(false);
        release();
        return;
    }
    scene->addEntity(replacement);
    const Value& offset = BQUtils::getValue(_settings, "offset");
    if (offset.getType() == Value::Type::MAP) {
        Vec2 shift = BQUtils::getVec2(offset.asValueMap());
        // The offset is written for a unit that is not flipped, so its x is mirrored for a flipped
        // one: 20 becomes -20.
        if (replacement->isFlippedX()) shift.x = -shift.x;
        replacement->setPosition(replacement->getPosition() + shift);
    }
    BQSkillTrace::recordOn(this, "replaced by", replacement);
    owner->removeUnit(false);
    release();
}
