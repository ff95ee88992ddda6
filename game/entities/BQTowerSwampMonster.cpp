/*
 * Runs a tower whose first soldier, the monster, is either inside or out on the road, while a unit
 * of the tower, the lurker, is in play only when the monster is inside. The "change_power" action
 * drives the switch through sendMonster: one press brings the monster out, the next sends it back
 * to the base. onMonsterArrived then starts its entry, and onMonsterBackIn completes it after a
 * short wait. Three flags carry the state: out lasts from leaving until the entry is complete,
 * returning covers the walk back, and entering covers the wait. When the tower is replaced,
 * setupSoldiers passes this state to the next one.
 */
#include "game/entities/BQTowerSwampMonster.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkill.h"

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Seconds between the monster's arrival at the base and the lurker's return; quick menu actions
// are blocked meanwhile.
constexpr float kEnteringTime = 0.533f;
const char* const kExplosionFile = "swamp_monster_tower_spawn_explosion_animations.plist";

void setShadowVisible(BQUnit* unit, bool visible)
{
    if (BQGameObject* shadow = unit->getShadow()) shadow->setVisible(visible);
}

// Out of play but still in the level's lists, and out of sight.
void putAway(BQUnit* unit)
{
    unit->deactivate(false);
    unit->setVisible(false);
}

} // namespace

bool BQTowerSwampMonster::init(ValueMap settings, bqTerrainType terrain, Vec2 position, Vec2 rallyPoint)
{
    if (!BQTower::init(std::move(settings), terrain, position, rallyPoint)) return false;
    _monsterOut = false;
    _monsterReturning = false;
    _monsterEntering = false;
    return true;
}

// The monster is whichever soldier is first in the list. It is null while the list is empty, so
// callers test it.
BQUnit* BQTowerSwampMonster::getMonster() const
{
    return _soldiers.empty() ? nullptr : _soldiers.at(0);
}

BQUnit* BQTowerSwampMonster::getLurker() const
{
    return _units.empty() ? nullptr : _units.front();
}

// The decos are made once, hidden, as children of the tower and kept in _decoNodes for switching.
// Position, anchor and z come from the tower's own description, the rest from the resolved
// settings; z is 1 when not given.
void BQTowerSwampMonster::createDecos()
{
    BQGameSettings* settings = BQGameSettings::getInstance();
    for (const auto& entry : BQUtils::getValue(_settings, "decos").asValueMap()) {
        ValueMap description = entry.second.asValueMap();
        const Vec2 position = BQUtils::getVec2(BQUtils::getValue(description, "position").asValueMap());
        const ValueMap config = settings->resolveCommonSettings(description, 1);
        BQCommonObject* node = BQCommonObjectFactory::getInstance()->create(config, position, nullptr, nullptr);
        if (node == nullptr) continue;
        const Value& anchor = BQUtils::getValue(description, "anchor");
        if (anchor.getType() == Value::Type::MAP) node->setAnchorPoint(BQUtils::getVec2(anchor.asValueMap()));
        addChild(node, BQUtils::getInt(description, "z", 1));
        node->setVisible(false);
        _decoNodes.push_back(node);
    }
}

// The decos go with _monsterOut: they stay visible during the walk back and the entry, and hide
// only when the monster is in.
void BQTowerSwampMonster::setDecosVisible(bool visible)
{
    for (engine::Node* node : _decoNodes) node->setVisible(visible);
}

// The monster begins inside: not selectable, out of play and parked at the rally point.
// setupSoldiers repeats these steps for a monster handed over by a replaced tower.
void BQTowerSwampMonster::createContent()
{
    BQTower::createContent();
    BQUnit* monster = getMonster();
    if (monster == nullptr) return;
    monster->setCanBeSelected(false);
    putAway(monster);
    monster->setPosition(_rallyPoint);
}

void BQTowerSwampMonster::playSpawnExplosion()
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    BQGameObject* explosion = BQGameObject::create();
    if (scene == nullptr || explosion == nullptr) return;
    explosion->loadAnimations(kExplosionFile);
    // The anchor lies at 17.5% of the height, so most of the picture rises above the point given
    // below.
    explosion->setAnchorPoint(Vec2(0.5f, 0.175f));
    explosion->setPosition(getBasePosition() + Vec2(0.0f, -10.0f));
    // The explosion belongs to the scene, not to the tower, and removes itself when its "run"
    // animation ends.
    scene->addToEntities(explosion, 0);
    explosion->runAction(engine::Sequence::create(BQUtils::createAnimateStep(explosion, "run", getName()),
                                                  engine::RemoveSelf::create(true), nullptr));
}

// The image follows _monsterOut, so the flag must be set before this is called.
void BQTowerSwampMonster::refreshPowerButton()
{
    refreshChangePowerImage(_monsterOut);
}

void BQTowerSwampMonster::fillQuickMenuTooltip(const std::string& actionType, const std::string& actionKey,
                                               BQQuickMenu* menu, ValueMap& tooltip)
{
    BQTower::fillQuickMenuTooltip(actionType, actionKey, menu, tooltip);
    if (actionType == "change_power") showChangePowerTooltip(menu, tooltip, _monsterOut ? "_TO_HOLDER" : "_TO_ROAD");
}

// The answer is the same for every action: none is available during the entry, nor while the
// monster is out and dead. The walk back does not block the menu, so the player can still call the
// monster round.
bool BQTowerSwampMonster::isQuickMenuActionAvailable(const std::string& /*actionType*/, const std::string& /*actionKey*/)
{
    if (_monsterEntering) return false;
    BQUnit* monster = getMonster();
    return !(_monsterOut && monster != nullptr && monster->isDead());
}

void BQTowerSwampMonster::onQuickMenuAction(const std::string& actionType, const std::string& actionKey, int cost)
{
    BQTower::onQuickMenuAction(actionType, actionKey, cost);
    if (actionType == "change_power") {
        // A press during the walk back cancels it: the monster turns round to the rally point and
        // stays out. Clearing the flag makes onMonsterArrived ignore its next arrival.
        if (_monsterReturning) {
            _monsterReturning = false;
            if (BQUnit* monster = getMonster()) monster->moveToRallyPoint(_rallyPoint, false, false);
            return;
        }
        sendMonster();
        BQGameSoundEngine::getInstance()->playSound("swamp_monster_build_taunt_change");
    } else if (actionType == "upgrade_skill" && actionKey == "rally") {
        reshowRallyRange();
    }
}

// Works as a toggle on _monsterOut. Sending the monster home only starts the walk; the flag,
// button and decos change later, in onMonsterBackIn. Bringing it out changes them all at once.
void BQTowerSwampMonster::sendMonster()
{
    BQUnit* monster = getMonster();
    if (monster == nullptr) return;
    if (_monsterOut) {
        _monsterReturning = true;
        monster->moveToRallyPoint(getBasePosition(), false, false);
        return;
    }
    BQGameSoundEngine::getInstance()->playSound("swamp_monster_out");
    playSpawnExplosion();
    // The lurker leaves play before the monster enters it, so the two are not active together.
    if (BQUnit* lurker = getLurker()) putAway(lurker);
    // The monster was parked elsewhere while hidden, so it is moved to the base before it shows
    // and walks out from there.
    monster->setPosition(getBasePosition());
    monster->setVisible(true);
    monster->setCanBeSelected(true);
    monster->stopAnimations();
    setShadowVisible(monster, true);
    monster->activate();
    // Undoes the hiding done by onMonsterArrived on an earlier return.
    monster->setEffectsHidden(false);
    monster->moveToRallyPoint(_rallyPoint, false, false);
    _monsterOut = true;
    refreshPowerButton();
    setDecosVisible(true);
}

// Returns true only when the arrival ends a walk home and has been handled here. Reaching the
// rally point gives false, as the returning flag is not set then.
bool BQTowerSwampMonster::onMonsterArrived()
{
    if (!_monsterReturning) return false;
    BQUnit* monster = getMonster();
    if (monster == nullptr) return false;
    _monsterReturning = false;
    // Set in the same call that ends the returning state, so the menu is blocked from the moment
    // the monster arrives.
    _monsterEntering = true;
    monster->setEffectsHidden(true);
    monster->onDeselected();
    monster->setCanBeSelected(false);
    monster->deactivate(false);
    monster->stopAnimations();
    setShadowVisible(monster, false);
    // This sequence and the next run side by side on the monster: one plays "out" and hides it,
    // the other times the tower's change of state.
    monster->runAction(engine::Sequence::create(BQUtils::createAnimateStep(monster, "out", getName()),
                                                engine::Hide::create(), nullptr));
    // The monster carries the wait: the tower's own actions stop whenever one of its skills finishes. A monster
    // handed to another tower meanwhile no longer speaks for this one.
    monster->runAction(engine::Sequence::create(engine::DelayTime::create(kEnteringTime),
                                                engine::CallFunc::create([this, monster] {
                                                    if (monster->getTower() == this) onMonsterBackIn();
                                                }),
                                                nullptr));
    return true;
}

void BQTowerSwampMonster::onMonsterBackIn()
{
    BQGameSoundEngine::getInstance()->playSound("swamp_monster_in");
    playSpawnExplosion();
    if (BQUnit* lurker = getLurker()) {
        lurker->setVisible(true);
        lurker->activate();
    }
    // Cleared before the button is refreshed, because the image is chosen from it.
    _monsterOut = false;
    refreshPowerButton();
    _monsterEntering = false;
    setDecosVisible(false);
    // The menu's items were made for the monster out.
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (scene != nullptr && scene->getQuickMenuOwner() == this) scene->hideQuickMenu();
}

// While the monster is inactive the tower itself drives its "regeneration" skill, so it goes on
// recovering inside. An active monster is left alone here, which keeps the skill from being
// advanced by this path as well.
void BQTowerSwampMonster::fixedUpdate(float dt)
{
    BQTower::fixedUpdate(dt);
    BQUnit* monster = getMonster();
    if (monster == nullptr || !monster->isInactive()) return;
    if (BQSkill* regeneration = monster->getSkillByKey("regeneration")) regeneration->update(dt);
}

bool BQTowerSwampMonster::onTouchTargetPosition(int kind, const Vec2& point, const ValueMap& parameters)
{
    // An accepted rally point also calls off a walk home, since the base has just given the
    // soldiers their new orders. A refused one leaves the walk going.
    if (!BQTower::onTouchTargetPosition(kind, point, parameters)) return false;
    _monsterReturning = false;
    return true;
}

// Wraps the base hand-over with the monster's state. A new tower named "holder" counts as a sale
// and gets the base treatment only, as does a tower of another class.
void BQTowerSwampMonster::setupSoldiers(BQTower* newTower)
{
    if (newTower == nullptr) return;
    BQUnit* monster = getMonster();
    const bool sale = newTower->getName() == "holder";
    if (!sale && monster != nullptr && monster->isDead()) {
        // A dead monster forces "run_spawn" on in the new tower's settings, adding the map if
        // there is none. This has to come before the base call, which reads the value when it
        // converts the soldiers.
        Value& soldiers = newTower->editSettings()["soldiers"];
        if (soldiers.getType() != Value::Type::MAP) soldiers = Value(ValueMap());
        soldiers.asValueMap()["run_spawn"] = Value(true);
    }
    // What the monster was doing, read before the base hands it on.
    const bool wasOnItsWayBack = _monsterReturning || (monster != nullptr && monster->isEffectsHidden());
    BQTower::setupSoldiers(newTower);
    auto* next = dynamic_cast<BQTowerSwampMonster*>(newTower);
    if (sale || next == nullptr) return;
    // Looked up after the base call, because only then is the handed-over monster in the new
    // tower's list.
    BQUnit* nextMonster = next->getMonster();
    if (_monsterOut) {
        next->setMonsterOut(true);
        if (BQUnit* lurker = next->getLurker()) putAway(lurker);
        if (nextMonster != nullptr) {
            // The new tower starts with its returning flag off, so a monster caught walking home
            // or entering is sent back to the rally point and counts as out.
            if (wasOnItsWayBack) nextMonster->moveToRallyPoint(_rallyPoint, false, false);
            nextMonster->setCanBeSelected(true);
        }
        next->setDecosVisible(true);
    } else if (nextMonster != nullptr) {
        nextMonster->setCanBeSelected(false);
        putAway(nextMonster);
        nextMonster->setPosition(_rallyPoint);
    }
    // Comes last, once the new tower's out flag is settled.
    next->refreshPowerButton();
}
