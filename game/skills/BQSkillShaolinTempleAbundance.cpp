/*
 * Turns deaths near the temple into scaled gold, a dropped object and a lion animation. The
 * listener set up in init passes the dying unit to onUnitDeath, which filters by level, army and
 * range before onEnemyKilled does the work. That work reads _levelSettings, so loadLevelData must
 * have resolved "gold_factor" first. _lionRunning links one kill to the next: it is set when a run
 * starts and cleared by the run's last action.
 */
#include "game/skills/BQSkillShaolinTempleAbundance.h"

#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQArmy.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnit.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkillTrace.h"

#include <cmath>

using engine::Value;
using engine::ValueMap;

namespace {

const char* const kLionFile = "shaolin_temple_lvl4_lion_animations.plist";

} // namespace

bool BQSkillShaolinTempleAbundance::init(BQGameObject* owner, ValueMap settings)
{
    if (!BQSkill::init(owner, std::move(settings))) return false;
    setManualOnly();
    _lionRunning = false;
    _lion = nullptr;
    // The skill is manual only, so this event is what drives it; the dying unit travels as the
    // event's user data.
    auto* listener = engine::EventListenerCustom::create(
        "bq_event_unit_death", [this](engine::EventCustom* event) { onUnitDeathEvent(event); });
    _owner->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _owner);
    setEventListener(listener);
    return true;
}

void BQSkillShaolinTempleAbundance::loadLevelData()
{
    BQSkill::loadLevelData();
    // _settings keeps the value as configured, possibly a list per level; the single number for
    // this level goes into _levelSettings, where onEnemyKilled can read it as a plain float.
    _levelSettings["gold_factor"] =
        Value(BQUtils::getFloatForLevel(_level, BQUtils::getValue(_settings, "gold_factor")));
}

void BQSkillShaolinTempleAbundance::levelUp()
{
    BQSkill::levelUp();
    // A lion that exists already is kept, so further level-ups add no second one.
    if (_lion != nullptr || _owner == nullptr) return;
    _lion = BQGameObject::create();
    if (_lion == nullptr) return;
    _lion->loadAnimations(kLionFile);
    _lion->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    _lion->setAnimationFrame("run", 0);
    _owner->addChild(_lion);
}

void BQSkillShaolinTempleAbundance::onUnitDeathEvent(engine::EventCustom* event)
{
    onUnitDeath(static_cast<BQUnit*>(event->getUserData()));
}

void BQSkillShaolinTempleAbundance::onUnitDeath(BQUnit* dead)
{
    // A skill not bought yet (level 0) would scale the gold by an unresolved factor: a list reads as 0.
    if (_owner == nullptr || dead == nullptr || _level == 0) return;
    const int army = BQGameplayScene::getTargetArmy(_owner->getArmyType(), _targetArmy);
    // kBoth skips the comparison; otherwise a death in another army ends here, before the range is
    // measured.
    if (army != BQArmy::kBoth && army != dead->getArmyType()) return;
    if (isValidTarget(dead)) onEnemyKilled(dead);
}

bool BQSkillShaolinTempleAbundance::isValidTarget(BQUnit* unit)
{
    if (_owner == nullptr || !BQSkill::isValidTarget(unit)) return false;
    // The band starts at 0, so there is no blind spot close to the tower.
    return BQUtils::isInRangeBand(unit->getPosition(), _owner->getPosition(), 0.0f, static_cast<float>(getRange()));
}

// Rewrites the gold the unit carries instead of paying anything itself: with a factor of 1.5, a
// unit worth 5 gold becomes worth 7 (7.5 cut).
void BQSkillShaolinTempleAbundance::onEnemyKilled(BQUnit* unit)
{
    const float factor = BQUtils::getValue(_levelSettings, "gold_factor").asFloat();
    // The death is announced before the unit pays, so this is what the kill pays.
    unit->setGold(static_cast<int>(std::trunc(factor * static_cast<float>(unit->getGold()))));
    BQSkillTrace::recordOn(this, "gold " + std::to_string(unit->getGold()), unit);
    dropObject(unit);
    // Before the first level-up there is no lion to run.
    if (_lionRunning || _lion == nullptr) return;
    // Set before the action starts; kills during the run still pay and drop their object but don't
    // restart the animation.
    setLionRunning(true);
    engine::Vector<engine::FiniteTimeAction*> steps;
    if (engine::FiniteTimeAction* run = _lion->createAnimate("run")) steps.pushBack(run);
    // Added even when there is no "run" animation, so the flag is cleared in that case too and
    // later kills aren't locked out.
    steps.pushBack(engine::CallFunc::create(bindCallback([this]() { setLionRunning(false); })));
    _lion->runAction(engine::Sequence::create(steps));
}

void BQSkillShaolinTempleAbundance::dropObject(BQUnit* unit)
{
    ValueMap object = BQUtils::getValue(_levelSettings, "object").asValueMap();
    // A level without an "object" drops nothing; the gold and the lion don't depend on it.
    if (object.empty()) return;
    const ValueMap config = BQGameSettings::getInstance()->resolveCommonSettings(object, _level);
    BQCommonObject* placed = BQCommonObjectFactory::getInstance()->create(config, unit->getHitPosition(), nullptr, nullptr);
    BQCommonObject::placeOrDiscard(placed, BQUtils::getGameplayLayer(BQUtils::getValue(config, "layer").asString()), 0,
                                   "BQSkillShaolinTempleAbundance");
}
