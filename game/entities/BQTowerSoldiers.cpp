// BQTower's soldiers: making them and letting them into play, placing them round the rally point, the
// player's rally moves, converting them when the tower is replaced or swapped, and selecting them with it.
#include "game/entities/BQTower.h"

#include "game/app/BQGameSettings.h"
#include "game/app/BQGameSoundEngine.h"
#include "game/app/BQUtils.h"
#include "game/entities/BQUnitFactory.h"
#include "game/gameplay/BQGameplayScene.h"
#include "game/gameplay/BQTouchTarget.h"
#include "game/objects/BQCommonObject.h"
#include "game/objects/BQCommonObjectFactory.h"
#include "game/skills/BQSkill.h"
#include "game/skills/BQSkillTowerDoor.h"
#include "game/skills/BQSkillUnitSpawn.h"

#include <cstdlib>

using engine::Value;
using engine::ValueMap;
using engine::Vec2;

namespace {

// Used only when a tower makes its own soldiers. A conversion in setupSoldiers falls back on the
// replaced tower's width instead.
constexpr int kDefaultDistributeWidth = 50;

// A missing or non-map "soldiers" entry gives the shared empty map, so callers need only test
// empty(). That map is static because the result is a reference and must outlive the call.
const ValueMap& soldiersOf(const ValueMap& settings)
{
    static const ValueMap none;
    const Value& soldiers = BQUtils::getValue(settings, "soldiers");
    return soldiers.getType() == Value::Type::MAP ? soldiers.asValueMap() : none;
}

} // namespace

// A "swap" tower makes no soldiers here: its first ones are converted from those of the tower it
// replaces, in setupSoldiers. With "max" at 0 or below the loop makes none, and the width is still
// stored.
void BQTower::createSoldiers()
{
    const ValueMap& soldiers = soldiersOf(_settings);
    if (soldiers.empty() || BQUtils::getValue(soldiers, "swap").asBool()) return;
    const std::string type = BQUtils::getValue(soldiers, "type").asString();
    for (int i = 0; i < BQUtils::getValue(soldiers, "max").asInt(); ++i) createSoldier(type);
    // The width has to be set before the placement, which reads it to spread the soldiers.
    setDistributeWidth(BQUtils::getInt(soldiers, "distribute_width", kDefaultDistributeWidth));
    placeSoldiersAroundRallyPoint(true);
}

// The unit starts at the tower's position plus the "position" offset, or one unit above the tower
// when the settings give no map. It joins the list last, so a type the factory cannot make returns
// null and leaves the list as it was.
BQUnit* BQTower::createSoldier(const std::string& type)
{
    const Value& offset = BQUtils::getValue(soldiersOf(_settings), "position");
    const Vec2 spawn = getPosition() + (offset.getType() == Value::Type::MAP ? BQUtils::getVec2(offset.asValueMap())
                                                                           : Vec2(0.0f, 1.0f));
    BQUnit* unit = BQUnitFactory::getInstance()->createUnit(type, spawn, this, getArmyType(), 0, 0, 1);
    if (unit == nullptr) return nullptr;
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) scene->addEntity(unit, nullptr);
    unit->enterTower();
    _soldiers.pushBack(unit);
    return unit;
}

// With a "door" skill the door takes the soldier over and nothing else happens here. Without one
// the soldier respawns at once, and its own "spawn" skill, if it has one, is started.
void BQTower::admitSoldier(BQUnit* soldier)
{
    if (soldier == nullptr) return;
    if (auto* door = dynamic_cast<BQSkillTowerDoor*>(getSkillByKey("door"))) {
        door->addUnit(soldier);
        return;
    }
    soldier->respawn();
    if (auto* spawn = dynamic_cast<BQSkillUnitSpawn*>(soldier->getSkillByKey("spawn"))) spawn->start();
}

// One soldier goes to the rally point itself; several are spread on an ellipse around it, sized by
// the distribute width. The flag is handed unchanged to each move.
void BQTower::placeSoldiersAroundRallyPoint(bool flag)
{
    const int count = getSoldiersCount();
    if (count == 0) return;
    if (count == 1) {
        BQUnit* soldier = _soldiers.at(0);
        // Still being brought in by its spawn skill.
        if (!soldier->isEffectsHidden()) soldier->moveToRallyPoint(_rallyPoint, flag, false);
        return;
    }
    // Two or three soldiers stand 120 degrees apart, so two take 0 and 120 rather than opposite
    // sides. Four get 90 and five get 72. The division drops the remainder: seven get 51, the last
    // standing at 306.
    const int step = count <= 3 ? 120 : 360 / count;
    int angle = 0;
    int accepted = 0;
    // The loop runs over a copy, so a move that changes the soldier list cannot upset it.
    const engine::Vector<BQUnit*> soldiers = _soldiers;
    for (BQUnit* soldier : soldiers) {
        const Vec2 target = BQUtils::getPointOnRangeEllipse(angle, getDistributeWidth(), _rallyPoint);
        // The last argument stays true until one soldier accepts its move, so if the first
        // refuses, the second is still asked as the first.
        accepted += soldier->moveToRallyPoint(target, flag, accepted == 0) ? 1 : 0;
        angle += step;
    }
}

// Called on the tower being replaced. The new tower's settings choose the way: "swap" converts
// each soldier into a new unit, "transfer" hands over the same units, and with neither nothing
// moves. "swap" is tested first and wins if both are set.
void BQTower::setupSoldiers(BQTower* newTower)
{
    if (newTower == nullptr) return;
    const ValueMap& next = soldiersOf(newTower->getSettings());
    if (next.empty()) return;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (BQUtils::getValue(next, "swap").asBool()) {
        std::string type = BQUtils::getValue(next, "type").asString();
        const int max = BQUtils::getValue(next, "max").asInt();
        const bool runSpawn = BQUtils::getBool(next, "run_spawn", true);
        const bool ownWidth = BQUtils::hasValue(next, "distribute_width");
        newTower->setDistributeWidth(ownWidth ? BQUtils::getValue(next, "distribute_width").asInt()
                                              : getDistributeWidth());
        const engine::Vector<BQUnit*> soldiers = _soldiers;
        for (BQUnit* old : soldiers) {
            // A keyed soldier sets the type for itself and for the soldiers after it.
            if (!old->getUnitKey().empty()) type = BQUtils::getValue(next, old->getUnitKey()).asString();
            // A soldier that cannot be converted is skipped, and the count correction below makes
            // up for it. The old units stay in this tower's list.
            BQUnit* converted = old->swapUnit(type, newTower, runSpawn, false);
            if (converted == nullptr) continue;
            if (scene != nullptr) scene->addEntity(converted, nullptr);
            newTower->addSoldier(converted);
        }
        // A "max" of -1 accepts however many were converted and sends nobody anywhere.
        if (max == -1) return;
        // With the right number converted, they are placed again only if the new tower brings its
        // own width; otherwise they get no new move order.
        if (max == newTower->getSoldiersCount()) {
            if (ownWidth) newTower->placeSoldiersAroundRallyPoint(false);
            return;
        }
        // The difference is taken once and each pass corrects one soldier. With a max of 3 and 2
        // converted, one is created, of the last type used above; with a max of 2 and 3 converted,
        // the first is removed.
        const int difference = std::abs(max - newTower->getSoldiersCount());
        for (int i = 0; i < difference; ++i) {
            if (newTower->getSoldiersCount() > max) {
                BQUnit* first = newTower->_soldiers.at(0);
                // The extra reference keeps the unit alive after the list lets go of it, until
                // removeUnit has finished.
                first->retain();
                newTower->removeSoldier(first);
                first->removeUnit(false);
                first->release();
            } else {
                newTower->createSoldier(type);
            }
        }
        newTower->placeSoldiersAroundRallyPoint(false);
        return;
    }
    if (BQUtils::getValue(next, "transfer").asBool()) {
        // The soldiers move over: out of this tower's list (its removal would take them) and into the new one's.
        const engine::Vector<BQUnit*> soldiers = _soldiers;
        _soldiers.clear();
        for (BQUnit* soldier : soldiers) {
            soldier->setTower(newTower);
            newTower->addSoldier(soldier);
            soldier->onDeselected();
        }
        // A soldier waiting to walk out to its stand-in is off the list, kept among the spawned objects: it
        // moves over too, and comes back to replace the stand-in in the new tower.
        const engine::Vector<engine::Node*> spawned = getSpawnedObjects();
        for (engine::Node* node : spawned) {
            auto* waiting = dynamic_cast<BQUnit*>(node);
            // Units moved by the loop above already name the new tower, so this test also keeps
            // them from being handed over a second time.
            if (waiting == nullptr || waiting->getTower() != this || waiting->isRemoved()) continue;
            waiting->setTower(newTower);
            newTower->addSpawnedObject(waiting);
        }
    }
}

// Converts soldiers within the same tower. Those already named as the wanted type are skipped, as
// are all but onlySoldier when it is given. New units go to the end of the list, and the loop runs
// over a copy, so they are not visited again.
void BQTower::swapSoldiers(const std::string& type, int maxCount, const engine::ValueVector& skillIds, bool runSpawn,
                           BQUnit* onlySoldier)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    int converted = 0;
    const engine::Vector<BQUnit*> soldiers = _soldiers;
    for (BQUnit* old : soldiers) {
        if (old->getName() == type || (onlySoldier != nullptr && old != onlySoldier)) continue;
        BQUnit* fresh = old->swapUnit(type, this, runSpawn, false);
        if (fresh == nullptr) continue;
        if (scene != nullptr) scene->addEntity(fresh, nullptr);
        _soldiers.pushBack(fresh);
        for (const Value& id : skillIds) {
            BQSkill* before = old->getSkill(id.asString());
            BQSkill* after = fresh->getSkill(id.asString());
            // Only skills known to both units and already learned are carried over. An old level
            // of 3 sets 2 and then levels up to 3; a level of 0 is skipped, as it would start from
            // -1.
            if (before == nullptr || after == nullptr || before->getLevel() == 0) continue;
            // Raised by one level-up so that it ends at the old level with its level-up effects.
            after->setLevel(before->getLevel() - 1);
            after->levelUp();
        }
        old->retain();
        old->removeUnit(false);
        _soldiers.eraseObject(old);
        old->release();
        // Only successful conversions count towards the limit, and a maxCount of 0 or less means
        // no limit.
        if (maxCount > 0 && ++converted >= maxCount) return;
    }
}

void BQTower::onSelected()
{
    for (BQUnit* soldier : _soldiers) {
        if (soldier->selectsFromTower()) soldier->onSelected();
    }
    _selected = true;
}

void BQTower::onDeselected()
{
    // Deselects every soldier, including those that onSelected passed over.
    for (BQUnit* soldier : _soldiers) soldier->onDeselected();
    _selected = false;
}

// --- The rally point ---

void BQTower::startRallyMove(const std::string& key)
{
    // An empty key takes the range from the current skill's unit, a known key from that skill. An
    // unknown key leaves 0.
    int range = 0;
    if (key.empty()) {
        range = findUnitForCurrentSkill();
    } else if (BQSkill* skill = getSkill(key)) {
        range = skill->getRange();
    }
    if (BQGameplayScene* scene = BQUtils::getGameplayScene()) {
        scene->hideIndicators();
        scene->showRallyRange(getBasePosition(), range);
    }
    // The range travels with the touch parameters, so onTouchTargetPosition tests the point
    // against the same range that was shown.
    BQTouchTarget::getInstance()->set(1, this, ValueMap{{"range", Value(range)}});
}

// The range is measured from the base position, where startRallyMove draws it. Without a gameplay
// scene no point is valid.
bool BQTower::isValidRallyPoint(const Vec2& point, int range)
{
    if (!BQUtils::isInRange(point, range, getBasePosition())) return false;
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    return scene != nullptr && scene->isValidPosition(point) && scene->isPositionOnPath(point);
}

// A refused point shows the error mark and leaves the old rally point in force; the false result
// tells an override that nothing changed.
bool BQTower::onTouchTargetPosition(int /*kind*/, const Vec2& point, const ValueMap& parameters)
{
    BQGameplayScene* scene = BQUtils::getGameplayScene();
    if (!isValidRallyPoint(point, BQUtils::getValue(parameters, "range").asInt())) {
        if (scene != nullptr) scene->addCommonObjectToTop(point, "error_feedback");
        return false;
    }
    // Stored before the soldiers are placed, since the placement reads it.
    _rallyPoint = point;
    const ValueMap feedback = BQGameSettings::getInstance()->getCommonSettings("rally_feedback", 1);
    BQCommonObject* object = BQCommonObjectFactory::getInstance()->create(feedback, point, nullptr, nullptr);
    if (object != nullptr && scene != nullptr) scene->addToEntities(object, 0);
    if (scene != nullptr) scene->addCommonObjectToDecals(point, "confirm_feedback");
    placeSoldiersAroundRallyPoint(false);
    playMoveTaunt();
    return true;
}

void BQTower::playMoveTaunt()
{
    const Value& taunt = BQUtils::getValue(_settings, "move_taunt");
    if (taunt.getType() != Value::Type::NONE) BQGameSoundEngine::getInstance()->playSound(taunt.asString());
}
