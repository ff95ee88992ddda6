/*
 * Works in two halves joined by a modifier that serves as a mark. The death listener puts it on
 * fallen units of the target army; canExecute later searches that army's dead for a marked one and
 * stores it as the fixed target, which start replaces with a new unit. Each raised unit carries a
 * tag from a list whose length is held against the limit, and the same listener takes the tag out
 * when that unit dies.
 */
#include "game/skills/BQSkillUnitUndeadServitude.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "game/app/BQArmy.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/modifiers/BQModifierFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <algorithm>

using engine::Value;
using engine::ValueMap;

bool BQSkillUnitUndeadServitude::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    if (_owner == nullptr) return true;
    auto* listener = engine::EventListenerCustom::create("bq_event_unit_death", [this](engine::EventCustom* event) {
        onUnitDeath(static_cast<BQUnit*>(event->getUserData()));
    });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

void BQSkillUnitUndeadServitude::loadLevelData()
{
    BQSkill::loadLevelData();
    // The level settings only tell whether the key is there; the value is worked out from the
    // skill's settings at _level. Without the key the former value stays.
    if (BQUtils::hasValue(_levelSettings, "max_units")) {
        _maxUnits = static_cast<int>(BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "max_units")));
    }
    if (BQUtils::hasValue(_levelSettings, "unit")) {
        _unitKey = BQUtils::getStringForLevel(_level, BQUtils::getValue(_settings, "unit"));
    }
}

bool BQSkillUnitUndeadServitude::canExecute()
{
    // The search comes last because it sets the fixed target: with a limit of 3 and three units
    // raised, no corpse is looked for.
    return static_cast<int>(_raisedTags.size()) < _maxUnits && BQSkill::canExecute() && findCorpses();
}

bool BQSkillUnitUndeadServitude::findCorpses()
{
    // The level's unit searches pass over disabled units, corpses among them: the corpses are walked here.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    // Cleared first, so a search that finds nothing leaves no earlier corpse for start to raise.
    setFixedTarget(nullptr);
    if (scene == nullptr || _owner == nullptr) return false;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    for (BQUnit* unit : scene->getUnits(army)) {
        // The first match in the scene's order is taken, not the nearest one.
        if (!unit->isDead() || unit->isRemoved() || !isValidTarget(unit)) continue;
        setFixedTarget(BQTarget::create(unit));
        return true;
    }
    return false;
}

bool BQSkillUnitUndeadServitude::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit) || !unit->canBeRaised()) return false;
    const float range = static_cast<float>(BQUtils::getValue(_settings, "range").asInt());
    if (!BQUtils::isInRangeBand(unit->getPosition(), _owner->getEffectivePosition(), 0.0f, range)) return false;
    const Value& mark = BQUtils::getValue(_levelSettings, "modifier");
    // Without a modifier map there is no mark to look for, so no corpse qualifies.
    if (mark.getType() != Value::Type::MAP) return false;
    return unit->getModifier(BQUtils::getValue(mark.asValueMap(), "id").asString()) != nullptr;
}

void BQSkillUnitUndeadServitude::onUnitDeath(BQUnit* dead)
{
    if (_owner == nullptr || dead == nullptr) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    if (dead->getArmyType() == army) {
        // Applied at the moment of death, since isValidTarget later accepts only a unit that
        // carries this modifier.
        BQModifierFactory::getInstance()->applyModifiers(dead, BQUtils::getValue(_levelSettings, "modifier"), _level,
                                                         true, BQArmy::kNoSource);
        return;
    }
    // -1 is what newRaisedTag returns for no tag, so it is never in the list.
    if (dead->getTag() == -1) return;
    const auto raised = std::find(_raisedTags.begin(), _raisedTags.end(), dead->getTag());
    if (raised != _raisedTags.end()) _raisedTags.erase(raised);
}

void BQSkillUnitUndeadServitude::start()
{
    // The base start is not used: the raise is immediate, but the cooldown runs again from here.
    resetCooldown();
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQTarget* target = getFixedTarget();
    // The cooldown has already restarted, so a cast that stops here or further down still has to
    // wait it out.
    if (scene == nullptr || _owner == nullptr || target == nullptr) return;
    BQUnit* corpse = target->getUnit();
    const int tag = newRaisedTag();
    if (tag == -1) return;
    BQSkillTrace::record(this, "start");
    BQUnit* raised = scene->spawnUnit(_unitKey, _owner->getArmyType(), target->getFloorPosition(), true, 0, "spawn", 1);
    if (raised == nullptr) {
        // newRaisedTag put the tag at the back of the list; taking it off again keeps a failed
        // spawn from using up a place.
        _raisedTags.pop_back();
        return;
    }
    raised->setTag(tag);
    BQSkillTrace::recordOn(this, "raised", raised);
    // The corpse goes only after the spawn has succeeded, so a failed one leaves it to be raised
    // later.
    if (corpse != nullptr) corpse->removeUnit(false);
    grantExperience();
}

int BQSkillUnitUndeadServitude::newRaisedTag()
{
    // 1447 - 1337 + 1 = 111 tags. With all of them taken the draw below would never find a free
    // one and would loop for ever, hence the early return.
    constexpr std::size_t kTagCount = kLastTag - kFirstTag + 1;
    if (_raisedTags.size() >= kTagCount) return -1;
    int tag = BQUtils::randomInt(kFirstTag, kLastTag);
    while (std::find(_raisedTags.begin(), _raisedTags.end(), tag) != _raisedTags.end()) {
        tag = BQUtils::randomInt(kFirstTag, kLastTag);
    }
    _raisedTags.push_back(tag);
    return tag;
}
